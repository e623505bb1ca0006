#!/usr/bin/env bash
# Runs one test program. Under heavy load LeakSanitizer's tracer can crash at exit, after the tests
# have run ("Tracer caught signal", "LeakSanitizer has encountered a fatal error"): the leak check
# never happened, so such a run is made again, at most twice more. Any other result stands.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for attempt in 1 2 3; do
    "$@" >"$out" 2>&1
    rc=$?
    cat "$out"
    if [ "$rc" -eq 0 ] || ! grep -q "LeakSanitizer has encountered a fatal error" "$out" ||
        grep -q "ERROR: LeakSanitizer: detected memory leaks" "$out"; then
        exit "$rc"
    fi
    echo "run_test.sh: LeakSanitizer's tracer failed; running the program again"
done
exit "$rc"
