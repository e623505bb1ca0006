#!/usr/bin/env bash
# Runs one test program. LeakSanitizer's tracer can crash at exit, after the tests have run ("Tracer
# caught signal", "LeakSanitizer has encountered a fatal error"): it walks the dynamic thread-local
# blocks, and those of a GL driver unloaded before exit may be stale. The leak check never happened,
# so such a run is made again without scanning thread-local storage (use_tls=0): pointers held only
# there would then count as leaks, so the check is stricter, not weaker. Any other result stands.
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
    echo "run_test.sh: LeakSanitizer's tracer failed; running the program again without scanning thread-local storage"
    export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}use_tls=0"
done
exit "$rc"
