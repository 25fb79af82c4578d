#!/bin/sh
# Runs the "ours against a peer" benches and rewrites the results table of bench/README.md
# from the "TABLE|" lines they print (between the BEGIN/END markers). The full output of each
# bench goes to <build>/bench/last-run.txt.
#   bench/update-readme.sh [build folder, default build] [rounds, default: each bench's own]
set -eu
build=${1:-build}
rounds=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
out="$build/bench/last-run.txt"
: > "$out"
for b in xml/bench_xml models/bench_model_load pack/bench_pack core/bench_core_hashmap; do
    if [ ! -x "$build/bench/$b" ]; then
        echo "update-readme: $build/bench/$b is not built" >&2
        exit 1
    fi
    echo "== $b" >> "$out"
    "$build/bench/$b" $rounds >> "$out"
done
table=$(mktemp)
{
    echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)."
    echo
    echo "| bench | ours best ms | ours median ms | peer best ms | peer median ms | ratio best | ratio median | goal |"
    echo "|---|---|---|---|---|---|---|---|"
    grep '^TABLE|' "$out" | sed 's/^TABLE|/|/'
} > "$table"
awk -v table="$table" '
    /<!-- BEGIN RESULTS -->/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
    /<!-- END RESULTS -->/ { skip = 0 }
    !skip { print }
' "$here/README.md" > "$here/README.md.new"
mv "$here/README.md.new" "$here/README.md"
rm -f "$table"
echo "update-readme: $(grep -c '^TABLE|' "$out") rows written to $here/README.md"
