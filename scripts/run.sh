#!/usr/bin/env bash
# Builds the game and its sample data kit, then runs the game on the kit.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
BUILD=${VORNK_BUILD:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD"
if [ ! -x "$BUILD/app/vornk" ]; then
  echo "Everything is built; the game's start-up is not there yet, so there is nothing to run."
  exit 0
fi
exec "$BUILD/app/vornk"
