#!/bin/sh
# Runs every bench and rewrites the results of bench/README.md (between the BEGIN/END markers)
# from the lines they print: "TABLE|" lines (ours against a peer) and "GOAL|" lines (every goal,
# met or missed). The output of each bench goes to <build>/bench/last-run.txt (stderr to
# last-run.txt.err). Run it on quiet cores, for example: taskset -c 6,7 bench/update-readme.sh build
#   bench/update-readme.sh [build folder, default build] [rounds, default: each bench's own]
set -eu
build=${1:-build}
rounds=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
out="$build/bench/last-run.txt"
: > "$out"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
for b in xml/bench_xml models/bench_model_load pack/bench_pack core/bench_core_hashmap \
         core/bench_core_containers text/bench_text sound/bench_sound graphics/bench_graphics_quads \
         game_sim/bench_game_sim game_stadium/bench_game_stadium game_share/bench_game_share \
         game_loading/bench_game_loading; do
    if [ ! -x "$build/bench/$b" ]; then
        echo "update-readme: $build/bench/$b is not built" >&2
        exit 1
    fi
    echo "== $b" >> "$out"
    case $b in
        core/bench_core_containers|text/bench_text|sound/bench_sound)
            # Google Benchmark programs: a short run each.
            "$build/bench/$b" --benchmark_min_time=0.2 >> "$out" 2>&1 ;;
        *)
            "$build/bench/$b" $rounds >> "$out" 2>> "$out.err" ;;
    esac
done
table=$(mktemp)
{
    echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores (this run on CPUs $(taskset -pc $$ | sed 's/.*: //')), load average $(cut -d' ' -f1-3 /proc/loadavg)."
    echo
    echo "| bench | ours best ms | ours median ms | peer best ms | peer median ms | ratio best | ratio median | goal | met |"
    echo "|---|---|---|---|---|---|---|---|---|"
    grep '^TABLE|' "$out" | sed 's/^TABLE|/|/'
    echo
    echo "Every other goal:"
    echo
    echo "| figure | measured | goal | met |"
    echo "|---|---|---|---|"
    grep '^GOAL|' "$out" | sed 's/^GOAL|/|/'
} > "$table"
awk -v table="$table" '
    /<!-- BEGIN RESULTS -->/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
    /<!-- END RESULTS -->/ { skip = 0 }
    !skip { print }
' "$here/README.md" > "$here/README.md.new"
mv "$here/README.md.new" "$here/README.md"
rm -f "$table"
echo "update-readme: $(grep -c '^TABLE|' "$out") comparisons and $(grep -c '^GOAL|' "$out") goals written to $here/README.md"
