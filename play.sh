#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it: in a window where a
# display exists, headless otherwise. Arguments are handed to the game, e.g.
#   bash play.sh --frames 600 --screenshot shot.png
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DTESSAM_BUILD_BENCH=OFF > build.configure.log 2>&1 || { cat build.configure.log; exit 1; }
cmake --build build -j"$(nproc)" --target skarvo
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
  echo "No display: the game runs headless (stop it with Ctrl-C; --frames N and --screenshot FILE show a frame)."
fi
exec build/skarvo "$@"
