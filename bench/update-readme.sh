#!/bin/sh
# Runs every bench and rewrites the results of bench/README.md (between the BEGIN/END markers)
# from the lines they print: "TABLE|" lines (ours against a peer) and "GOAL|" lines (every goal,
# met or missed). The output of each bench goes to <build>/bench/last-run.txt (stderr to
# last-run.txt.err). Run it on quiet cores, for example: taskset -c 6,7 bench/update-readme.sh build
#   bench/update-readme.sh [build folder, default build] [rounds, default: each bench's own]
# With BENCHES set (for example BENCHES="game_share/bench_game_share game_loading/bench_game_loading")
# only those benches run, and only the rows they print are replaced (a row is known by its first
# cell); a line under the date says which benches were measured again, when and under what load.
set -eu
build=${1:-build}
rounds=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
out="$build/bench/last-run.txt"
: > "$out"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
all="xml/bench_xml models/bench_model_load pack/bench_pack core/bench_core_hashmap
     core/bench_core_containers text/bench_text text/bench_fallback_glyphs sound/bench_sound graphics/bench_graphics_quads
     game_sim/bench_game_sim game_stadium/bench_game_stadium game_share/bench_game_share
     game_loading/bench_game_loading"
benches=${BENCHES:-$all}
for b in $benches; do
    if [ ! -x "$build/bench/$b" ]; then
        echo "update-readme: $build/bench/$b is not built" >&2
        exit 1
    fi
    echo "== $b" >> "$out"
    case $b in
        core/bench_core_containers|text/bench_text|text/bench_fallback_glyphs|sound/bench_sound)
            # Google Benchmark programs: a short run each.
            "$build/bench/$b" --benchmark_min_time=0.2 >> "$out" 2>&1 ;;
        *)
            "$build/bench/$b" $rounds >> "$out" 2>> "$out.err" ;;
    esac
done
when="$(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores (this run on CPUs $(taskset -pc $$ | sed 's/.*: //')), load average $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -n "${BENCHES:-}" ]; then
    rows=$(mktemp)
    grep '^TABLE|\|^GOAL|' "$out" | sed 's/^TABLE|/|/; s/^GOAL|/|/' > "$rows"
    awk -v rows="$rows" -v note="Rows of $(echo $benches | sed 's/ /, /g') measured again $when." '
        function key(line) { split(line, cell, "|"); gsub(/^ +| +$/, "", cell[2]); return cell[2] }
        BEGIN { while ((getline line < rows) > 0) { fresh[key(line)] = line; order[++n] = key(line) } }
        /<!-- BEGIN RESULTS -->/ { inside = 1; print; next }
        /<!-- END RESULTS -->/ {
            inside = 0
            for (i = 1; i <= n; ++i)
                if (!(order[i] in used))
                    printf "update-readme: no row \"%s\" to replace\n", order[i] > "/dev/stderr"
        }
        inside && /^Rows of / { next }
        inside && /^Measured / { print; print ""; print note; next }
        inside && /^\|/ && (key($0) in fresh) { print fresh[key($0)]; used[key($0)] = 1; next }
        { print }
    ' "$here/README.md" | awk 'NR > 1 && prev == "" && $0 == "" { next } { print; prev = $0 }' > "$here/README.md.new"
    mv "$here/README.md.new" "$here/README.md"
    rm -f "$rows"
    echo "update-readme: the rows printed by $benches replaced in $here/README.md"
    exit 0
fi
table=$(mktemp)
{
    echo "Measured $when."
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
