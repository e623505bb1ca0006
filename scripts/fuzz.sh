#!/usr/bin/env bash
# Runs every fuzz test longer than CI does: ./scripts/fuzz.sh [mutations per reader] [first seed].
# Each fuzz test's output (the readers' expected refusals among it) goes to $BUILD/fuzz/<test>.log,
# shown only when the test fails, and its temporary files to $BUILD/fuzz/<test>.tmp/. An input that
# crashes a reader, fails a check or is still running after 10 s (VORNK_FUZZ_TIME_LIMIT) is left as
# $BUILD/fuzz/<test>/<reader>.last, and the pass ends with a summary: one line for each reader that
# failed, naming its reproducer. The tests write nothing outside the build tree. Commit a reproducer,
# in hex, as tests/fuzz/corpus/<reader>-<name>.hex (tests/installer/corpus/ for setup's readers) once
# the reader is mended.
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
export VORNK_FUZZ_TIME_LIMIT=${VORNK_FUZZ_TIME_LIMIT:-10}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# An absolute folder: the tests take their temporary folder from it.
case $BUILD in /*) FUZZ=$BUILD/fuzz ;; *) FUZZ=$PWD/$BUILD/fuzz ;; esac
export BUILD FUZZ
rm -rf "$FUZZ"
mkdir -p "$FUZZ"
echo "fuzzing with $VORNK_FUZZ_ITERATIONS mutations per reader, seed $VORNK_FUZZ_SEED," \
    "at most $VORNK_FUZZ_TIME_LIMIT s an input; logs in $FUZZ"

# Runs one program's tests matching a filter, its reproducers in a folder of their own and its temporary
# files in another (a crash leaves them there, not in /tmp); a failure is noted in <test>.failed.
run() {
    local name
    name=$(printf %s "$2" | tr '/*:' '__.')
    mkdir -p "$FUZZ/$name" "$FUZZ/$name.tmp"
    local begun=$SECONDS
    # The braces keep the shell's own notice of a program killed by a signal out of the output.
    if { VORNK_FUZZ_DIR=$FUZZ/$name TMPDIR=$FUZZ/$name.tmp "$BUILD/tests/$1" --gtest_brief=1 --gtest_filter="$2" \
        >"$FUZZ/$name.log" 2>&1; } 2>/dev/null; then
        rmdir "$FUZZ/$name" 2>/dev/null || true
        rm -rf "$FUZZ/$name.tmp"
        echo "passed  $2 ($(( SECONDS - begun )) s)"
    else
        echo "$2" >"$FUZZ/$name.failed"
        echo "FAILED  $2 ($(( SECONDS - begun )) s): $FUZZ/$name.log"
    fi
}
export -f run
list() {
    "$BUILD/tests/$1" --gtest_list_tests |
        awk -v program="$1" '/^[^ ]/ { suite = $1 } /^  [^ ]/ { test = suite $1
            if (test ~ /Fuzz/ && test !~ /DISABLED_/) print program, test }'
}
# One process per fuzz test (one per reader where a test takes a table of them), three at a time. The
# network tests share their host within a process: they run one at a time.
for program in $PROGRAMS; do list "$program"; done | grep -v NetReaderFuzz |
    xargs -P 3 -L 1 bash -c 'run "$@"' run
run test_fuzz '*NetReaderFuzz.*'

# A failed test's log from its first report on.
excerpt() {
    local first
    first=$(grep -n -m1 -E 'ERROR: [A-Za-z]+Sanitizer|runtime error:|: Failure$|^fuzz: ' "$1" | cut -d: -f1 || true)
    if [ -n "$first" ]; then
        tail -n +"$(( first > 5 ? first - 5 : 1 ))" "$1" | head -n 150
    else
        tail -n 60 "$1"
    fi
}
summary=()
shopt -s nullglob
for marker in "$FUZZ"/*.failed; do
    base=${marker%.failed}
    echo "--- $(cat "$marker") ($base.log) ---"
    excerpt "$base.log"
    found=0
    for reproducer in "$base"/*.last; do
        reader=$(basename "$reproducer" .last)
        if grep -qF "fuzz: reader $reader: an input still running" "$base.log"; then
            why="an input still running after $VORNK_FUZZ_TIME_LIMIT s"
        elif grep -qF "fuzz: reader $reader: a sanitizer report" "$base.log"; then
            why="a sanitizer report"
        elif grep -qF "fuzz: reader $reader failed" "$base.log"; then
            why="a check failed"
        else
            why="crashed"
        fi
        summary+=("FAILED reader $reader ($why): reproducer $reproducer")
        found=1
    done
    if [ "$found" -eq 0 ]; then
        summary+=("FAILED $(cat "$marker") (no reproducer): log $base.log")
    fi
done
echo "--- fuzz summary (seed $VORNK_FUZZ_SEED, $VORNK_FUZZ_ITERATIONS mutations per reader) ---"
if [ "${#summary[@]}" -eq 0 ]; then
    echo "every reader passed"
    exit 0
fi
printf '%s\n' "${summary[@]}"
exit 1
