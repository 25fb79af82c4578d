#!/bin/bash
# Makes the README's pictures of every screen again: each docs/screenshots/<name>.png is the
# last frame of the game played headless on the fixed step from docs/screenshots/<name>.taps,
# in a fresh data folder, at 640 x 960 unless the table names another window size; shots marked
# "social" get the friends of docs/screenshots/social.json.
# Usage: tools/screenshots.sh [build folder, default build] [names...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
shots=docs/screenshots
# name, the frame the picture is taken at, and whether the social network is there ("social")
# or the window's size (WxH)
table="menu-first 200
round 450
round-wide 450 1280x720
round-tall 450 640x1387
summary 820
share 990
summary-wide 820 1280x720
summary-tall 820 640x1387
menu-after 1000
reward 1090
reward-video 1260
skins 1120
highscores 1090
statistics 1180
friends 1200 social
leaderboard 1200 social"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
while read -r name frames social; do
    if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then
        continue
    fi
    data="$work/$name"
    mkdir -p "$data"
    window=640x960
    if [ "$social" = social ]; then
        cp "$shots/social.json" "$data/"
    elif [ -n "$social" ]; then
        window=$social
    fi
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$build/skarvo" --headless --fixed-step --seed 11 \
        --window "$window" --frames "$frames" --taps "$shots/$name.taps" --screenshot "$shots/$name.png" \
        --data-dir "$data" > "$work/$name.log" 2>&1 || { echo "$name: failed" >&2; cat "$work/$name.log" >&2; exit 1; }
    echo "$shots/$name.png"
done <<< "$table"
