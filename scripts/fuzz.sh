#!/usr/bin/env bash
# Runs the reader fuzz tests longer than CI does: ./scripts/fuzz.sh [mutations per reader] [first seed].
# An input that crashes a reader is left in $TMPDIR as vornk-fuzz-<reader>.last; commit it, in hex, as
# tests/fuzz/corpus/<reader>-<name>.hex once the reader is mended.
# ./scripts/fuzz.sh --write-corpus writes the saved whole games of tests/fuzz/corpus/wholegame-*.hex and
# the saved-game seeds savegame-*.hex again (needed when the save format changes).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${VORNK_TEST_BUILD:-build-test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNK_SANITIZE=ON >/dev/null
# The whole-save test plays on the built kit.
cmake --build "$BUILD" --target test_fuzz kit -j3
if [ "${1:-}" = "--write-corpus" ]; then
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$BUILD/tests/test_fuzz" --gtest_also_run_disabled_tests \
        --gtest_filter='WholeSaveFuzz.DISABLED_WriteCorpus:ReaderFuzz.DISABLED_WriteSaveGameSeeds'
    exit
fi
export VORNK_FUZZ_ITERATIONS=${1:-20000}
export VORNK_FUZZ_SEED=${2:-$(date +%s)}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
echo "fuzzing with $VORNK_FUZZ_ITERATIONS mutations per reader, seed $VORNK_FUZZ_SEED"
# One process per reader, three at a time; no time limit.
"$BUILD/tests/test_fuzz" --gtest_list_tests | sed -n 's|^  [A-Za-z]*/\([a-z0-9]*\).*|\1|p' |
    xargs -P 3 -I{} "$BUILD/tests/test_fuzz" --gtest_brief=1 --gtest_filter='*/ReaderFuzz.*/{}'
# The network readers, and the whole saved game of a kit random game.
"$BUILD/tests/test_fuzz" --gtest_brief=1 --gtest_filter='*NetReaderFuzz.*:WholeSaveFuzz.*'
