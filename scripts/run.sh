#!/usr/bin/env bash
# Builds the game and its sample data kit, then runs the game on the kit: in a window on the
# display, or under a virtual X server when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
BUILD=${VORNK_BUILD:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNK_TESTS=OFF -DVORNK_BENCH=OFF >/dev/null
cmake --build "$BUILD"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$BUILD/app/vornk"
fi
echo "No display: running under xvfb-run (a virtual X server)."
exec xvfb-run -a -s '-screen 0 1024x768x24' "$BUILD/app/vornk"
