#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it: in a window where a
# display exists, headless otherwise. Arguments are handed to the game.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DTESSAM_BUILD_BENCH=OFF > build.configure.log 2>&1 || { cat build.configure.log; exit 1; }
cmake --build build -j"$(nproc)"
if [ ! -x build/skarvo ]; then
  echo "Built the engine and its tests; the game itself (scenes, menus, rounds, shell) is not written yet, so there is nothing to start."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
fi
exec build/skarvo "$@"
