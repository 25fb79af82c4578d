#!/bin/bash
# The game's frame rate under a real compositor whose swap waits, against the least program that
# swaps in a window under the same compositor. Headless: a private X server (Xvfb, on a display
# number it picks free itself) and weston in a window on it (the X11 backend, pixman drawing),
# with its own runtime folder and socket. Both programs go through SDL's Wayland driver with a
# 320x480 window and swap interval 1, so weston's frame callbacks pace them: the game's window is
# the game's own (its `--stats` "run" figure: frame to frame, every frame after the first), the
# other is BareSwap.cpp (an OpenGL ES 1.1 context made as the game makes its own, cleared and
# swapped; the same figure over the same frames). Runs them in turn, bare then game, `runs` times
# (fresh data folder each game run) and prints the medians, the game's as a share of the bare
# program's (goal >= 0.95) and the game's own line on what paced its frames.
# The bare program is taken from the game's build folder (bench/pacing/bench_pacing_bare_swap),
# or, where that folder has not built it, compiled here with g++ and pkg-config.
# Usage: bench/pacing/run.sh [game binary, default build/skarvo] [frames, default 600] [runs, default 3]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
game=${1:-build/skarvo}
frames=${2:-600}
runs=${3:-3}
window=320x480
# weston's output: room for the window and desktop-shell's panel, with the game's window fitting
# in 90% of it unshrunk.
output_width=640
output_height=720
goal=0.95
# Longest wait for Xvfb or weston to come up, and for one run of a program.
up_seconds=20
run_seconds=300

die() {
    echo "pacing: $*" >&2
    exit 1
}
[ -x "$game" ] || die "no game binary at $game"
[[ "$frames" =~ ^[0-9]+$ && "$frames" -ge 2 ]] || die "frames must be a number, at least 2"
[[ "$runs" =~ ^[0-9]+$ && "$runs" -ge 1 ]] || die "runs must be a number, at least 1"
for tool in Xvfb weston; do
    command -v "$tool" > /dev/null || die "$tool is missing (tools/install-deps.sh installs it)"
done

work=$(mktemp -d)
pids=()  # what this script started, killed on the way out, last started first
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2> /dev/null || true
    done
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        wait "${pids[i]}" 2> /dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# Runs "$@" in the background (so that the trap can end it) and waits for it.
run_child() {
    "$@" &
    pids+=($!)
    local rc=0
    wait $! || rc=$?
    unset 'pids[${#pids[@]}-1]'
    return $rc
}

# Waits until the test "$2..." holds, while the process $1 lives, for at most up_seconds.
await() {
    local pid=$1
    shift
    local deadline=$((SECONDS + up_seconds))
    until "$@"; do
        kill -0 "$pid" 2> /dev/null || return 1
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

bare=$(dirname "$game")/bench/pacing/bench_pacing_bare_swap
if [ ! -x "$bare" ]; then
    bare="$work/bare_swap"
    command -v g++ > /dev/null || die "no bare program built beside the game, and no g++ to build it"
    flags=$(pkg-config --cflags --libs sdl2 glesv1_cm egl) || die "pkg-config does not find SDL2 and OpenGL ES 1.1"
    read -ra flags <<< "$flags"
    g++ -std=c++20 -O2 -Wall -Wextra "$here/BareSwap.cpp" "${flags[@]}" -o "$bare" ||
        die "could not compile $here/BareSwap.cpp"
fi

# The X server picks a free display and writes its number once it takes connections.
Xvfb -displayfd 3 -screen 0 1024x1024x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
pids+=($!)
await "${pids[-1]}" grep -q '^[0-9]' "$work/display" || { cat "$work/xvfb.log" >&2; die "Xvfb did not come up"; }
display=:$(head -n 1 "$work/display")

runtime="$work/runtime"
mkdir -m 0700 "$runtime"
socket=skarvo-pacing-$$
# No idle time: desktop-shell's lock screen would stop the frames.
DISPLAY=$display XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --use-pixman --no-config --idle-time=0 \
    --width=$output_width --height=$output_height --socket="$socket" > "$work/weston.log" 2>&1 &
pids+=($!)
await "${pids[-1]}" test -S "$runtime/$socket" || { cat "$work/weston.log" >&2; die "weston did not come up"; }

under=(env SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$runtime" SDL_AUDIODRIVER=dummy
    timeout "$run_seconds")
bare_fps=()
game_fps=()
for ((run = 1; run <= runs; run++)); do
    log="$work/bare-$run.log"
    run_child "${under[@]}" "$bare" "$window" "$frames" > "$log" 2>&1 || { cat "$log" >&2; die "the bare program failed"; }
    fps=$(sed -n 's/^bare: run *\([0-9.]*\) fps.*/\1/p' "$log")
    [ -n "$fps" ] || { cat "$log" >&2; die "no frame rate from the bare program"; }
    bare_fps+=("$fps")

    log="$work/game-$run.log"
    mkdir "$work/data-$run"
    run_child "${under[@]}" "$game" --window "$window" --frames "$frames" --stats --data-dir "$work/data-$run" \
        > "$log" 2>&1 || { cat "$log" >&2; die "the game failed"; }
    fps=$(sed -n 's/^stats: run *\([0-9.]*\) fps.*/\1/p' "$log")
    [ -n "$fps" ] || { cat "$log" >&2; die "no frame rate from the game"; }
    game_fps+=("$fps $run")
done

mapfile -t bare_sorted < <(printf '%s\n' "${bare_fps[@]}" | sort -n)
bare_median=${bare_sorted[$((runs / 2))]}
game_middle=$(printf '%s\n' "${game_fps[@]}" | sort -n | sed -n "$((runs / 2 + 1))p")
game_median=${game_middle% *}
game_run=${game_middle#* }
game_all=$(printf '%s\n' "${game_fps[@]}" | cut -d' ' -f1 | tr '\n' ' ')
read -r ratio verdict < <(awk -v g="$game_median" -v b="$bare_median" -v goal="$goal" \
    'BEGIN { r = g / b; printf "%.3f %s\n", r, (r >= goal) ? "met" : "missed" }')

echo "weston (x11 backend, pixman) on Xvfb, ${window} window, $frames frames, median of $runs:" \
    "bare SDL program $bare_median fps, game $game_median fps: $ratio of it; goal >= $goal: $verdict"
echo "runs: bare ${bare_fps[*]} fps; game ${game_all% } fps"
echo "game's median run (run $game_run):"
grep '^stats: [0-9]* frames drawn at\|^stats: run ' "$work/game-$game_run.log"
echo "GOAL| game's frame rate / bare SDL program's, under weston (its swap waits) | $ratio | >= $goal | $verdict |"
