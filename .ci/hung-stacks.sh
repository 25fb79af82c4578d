#!/usr/bin/env bash
# Watches the test programs of this checkout (and the games they start) while CI runs: a program
# still running after AGE seconds gets every thread's stack written to OUT/<pid>.txt (once), so a
# test that ctest ends as hung shows where it stood. Does nothing without gdb.
#   hung-stacks.sh OUT AGE
set -u
out=$1
age=$2
command -v gdb > /dev/null || exit 0
root=$(cd "$(dirname "$0")/.." && pwd -P)
mkdir -p "$out"
while :; do
  for pid in $(pgrep -f "/build[^ /]*/(tests/|skarvo)"); do
    [ -e "$out/$pid.txt" ] && continue
    exe=$(readlink -f "/proc/$pid/exe" 2> /dev/null) || continue
    [[ $exe == "$root"/build*/tests/* || $exe == "$root"/build*/skarvo ]] || continue
    et=$(ps -o etimes= -p "$pid" 2> /dev/null | tr -d ' ')
    [ -n "$et" ] && [ "$et" -gt "$age" ] || continue
    {
      echo "== $(tr '\0' ' ' < "/proc/$pid/cmdline" 2> /dev/null) (running for $et s)"
      DEBUGINFOD_URLS= timeout 120 gdb -batch -nx -p "$pid" -ex "set debuginfod enabled off" \
        -ex "thread apply all bt 25" 2>&1 | grep -E '^(Thread|#)'
    } > "$out/$pid.txt"
  done
  sleep 10
done
