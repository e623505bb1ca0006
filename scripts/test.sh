#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
BUILD=${VORNK_TEST_BUILD:-build-test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNK_SANITIZE=ON >/dev/null
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The whole-program tests mostly wait on the game's clock and are the longest: they start as soon as
# the game, its kit and their test program are built, and run while the rest is built.
cmake --build "$BUILD" --target vornk kit kit_config test_app
PROGRAM_LOG="$BUILD/program-tests.log"
# They mostly wait: at least four run at once, even on a machine of fewer cores.
cores=$(nproc)
setsid ctest --test-dir "$BUILD/tests/app" --output-on-failure -j "$(( cores < 4 ? 4 : cores ))" >"$PROGRAM_LOG" 2>&1 &
programs=$!
stop_programs() { kill -TERM -- "-$programs" 2>/dev/null || true; }
trap stop_programs EXIT

# The rest of the build and the other tests run at a lower priority: the whole-program tests follow
# the game's clock and time out when a busy machine starves them.
if ! nice -n 10 cmake --build "$BUILD"; then
    echo "test.sh: the build failed" >&2
    exit 1
fi
# The benchmarks are only compiled and linked here: they are made while the other tests run.
unit_rc=0
nice -n 10 ctest --test-dir "$BUILD" --output-on-failure -j "$cores" -LE program >"$BUILD/unit-tests.log" 2>&1 &
units=$!
bench_rc=0
nice -n 15 cmake --build "$BUILD" --target benchmarks || bench_rc=$?
wait "$units" || unit_rc=$?
cat "$BUILD/unit-tests.log"
program_rc=0
wait "$programs" || program_rc=$?
trap - EXIT
echo "--- whole-program tests ($PROGRAM_LOG) ---"
cat "$PROGRAM_LOG"
if [ "$bench_rc" -ne 0 ]; then echo "test.sh: the benchmarks failed to build" >&2; fi
[ "$unit_rc" -eq 0 ] && [ "$program_rc" -eq 0 ] && [ "$bench_rc" -eq 0 ]
