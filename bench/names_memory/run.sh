#!/bin/bash
# The game's own memory on the friends page with 100 friends in ten scripts (Latin with accents,
# Greek, Cyrillic, kanji, hangul, Hebrew, Arabic, Devanagari, Thai, kana), scrolled to the end,
# as a player's run gives it: `skarvo --headless --fixed-step --stats` over the touches of
# friends-to-the-end-<window>.taps, in a fresh data folder holding friends-ten-scripts.json as its
# social.json, at 640x960 and at 1280x720. --stats reports the peak RSS less the peak of a bare
# context of the same window (the game's own memory; goal <= 50 MB). Each size is run `runs`
# times (other work on the machine moves the figure a little) and the median is printed with
# the lowest and highest; the last frame of the first run is kept as a picture to look at.
# Usage: bench/names_memory/run.sh [build folder, default build] [runs, default 3]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for window in 640x960 1280x720; do
    figures=()
    for ((run = 1; run <= runs; run++)); do
        data="$work/$window-$run"
        mkdir -p "$data"
        cp "$here/friends-ten-scripts.json" "$data/social.json"
        shot=()
        [ "$run" = 1 ] && shot=(--screenshot "$work/friends-end-$window.png")
        SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$build/skarvo" --headless --fixed-step --seed 11 \
            --window "$window" --frames 2100 --taps "$here/friends-to-the-end-$window.taps" --stats "${shot[@]}" \
            --data-dir "$data" > "$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
        own=$(sed -n "s/^stats: game's own memory *\([0-9.]*\) MB.*/\1/p" "$work/log")
        [ -n "$own" ] || { echo "no figure of the game's own memory:" >&2; cat "$work/log" >&2; exit 1; }
        figures+=("$own")
    done
    sorted=($(printf '%s\n' "${figures[@]}" | sort -n))
    median=${sorted[$((runs / 2))]}
    verdict=$(awk -v m="$median" 'BEGIN { print (m <= 50.0) ? "met" : "missed" }')
    echo "friends page, 100 names in ten scripts, scrolled to the end, $window: game's own memory" \
        "$median MB median of $runs (${sorted[0]}-${sorted[$((runs - 1))]}); goal <= 50 MB: $verdict"
    cp "$work/friends-end-$window.png" "${TMPDIR:-/tmp}/friends-end-$window.png"
done
echo "last frames: ${TMPDIR:-/tmp}/friends-end-640x960.png ${TMPDIR:-/tmp}/friends-end-1280x720.png"
