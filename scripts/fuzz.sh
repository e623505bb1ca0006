#!/usr/bin/env bash
# Runs every fuzz test longer than CI does: ./scripts/fuzz.sh [mutations per reader] [first seed].
# An input that crashes a reader is left in $TMPDIR as vornk-fuzz-<reader>.last; commit it, in hex, as
# tests/fuzz/corpus/<reader>-<name>.hex (tests/installer/corpus/ for setup's readers) once the reader
# is mended.
# ./scripts/fuzz.sh --write-corpus writes the saved whole games of tests/fuzz/corpus/wholegame-*.hex and
# the saved-game seeds savegame-*.hex again (needed when the save format changes).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${VORNK_TEST_BUILD:-build-test}
# The test programs that hold fuzz tests (tests whose suite or name holds "Fuzz").
PROGRAMS="test_fuzz test_installer"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNK_SANITIZE=ON >/dev/null
# The kit readers and the whole-save test play on the built kit.
cmake --build "$BUILD" --target $PROGRAMS kit -j3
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
# One process per fuzz test (one per reader where a test takes a table of them), three at a time;
# no time limit. The network tests share their host within a process: they run one at a time.
list() {
    "$BUILD/tests/$1" --gtest_list_tests |
        awk -v program="$1" '/^[^ ]/ { suite = $1 } /^  [^ ]/ { test = suite $1
            if (test ~ /Fuzz/ && test !~ /DISABLED_/) print program, test }'
}
failed=0
for program in $PROGRAMS; do list "$program"; done | grep -v NetReaderFuzz |
    xargs -P 3 -L 1 sh -c '"$0/tests/$1" --gtest_brief=1 --gtest_filter="$2"' "$BUILD" || failed=1
"$BUILD/tests/test_fuzz" --gtest_brief=1 --gtest_filter='*NetReaderFuzz.*' || failed=1
exit $failed
