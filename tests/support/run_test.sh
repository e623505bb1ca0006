#!/usr/bin/env bash
# Runs one test program in a new empty working folder, with a new empty temporary folder (TMPDIR), and
# fails the run when the program left anything in either: every test writes into a temporary folder of
# its own, never where it was started, and removes what it wrote there. A failed run's temporary folder
# is kept for a look.
# LeakSanitizer's tracer can crash at exit, after the tests have run ("Tracer caught signal",
# "LeakSanitizer has encountered a fatal error"): it walks the dynamic thread-local blocks, and those
# of a GL driver unloaded before exit may be stale. The leak check never happened, so such a run is
# made again without scanning thread-local storage (use_tls=0): pointers held only there would then
# count as leaks, so the check is stricter, not weaker. Any other result stands.
out=$(mktemp)
work=$(mktemp -d "${TMPDIR:-/tmp}/vornk-cwd-XXXXXX")
temp=$(mktemp -d "${TMPDIR:-/tmp}/vornk-tmp-XXXXXX")
trap 'rm -f "$out"; rm -rf "$work"; [ -n "$temp" ] && rm -rf "$temp"' EXIT
program=$1
shift
case "$program" in /*) ;; *) program=$PWD/$program ;; esac
cd "$work" || exit 1
for attempt in 1 2 3; do
    TMPDIR=$temp "$program" "$@" >"$out" 2>&1
    rc=$?
    cat "$out"
    if [ "$rc" -eq 0 ] || ! grep -q "LeakSanitizer has encountered a fatal error" "$out" ||
        grep -q "ERROR: LeakSanitizer: detected memory leaks" "$out"; then
        break
    fi
    echo "run_test.sh: LeakSanitizer's tracer failed; running the program again without scanning thread-local storage"
    export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}use_tls=0"
done
left=$(ls -A "$work")
if [ -n "$left" ]; then
    echo "run_test.sh: the tests left files in their working folder (a test writes into a temporary folder of its own):"
    ls -lA "$work"
    [ "$rc" -ne 0 ] || rc=1
fi
left=$(ls -A "$temp")
if [ -n "$left" ]; then
    if [ "$rc" -eq 0 ]; then
        echo "run_test.sh: the tests left files in the temporary folder (a test removes what it wrote there):"
        ls -lAR "$temp" | head -n 40
        rc=1
    else
        echo "run_test.sh: the failed run's temporary folder is kept for a look: $temp"
        temp=
    fi
fi
exit "$rc"
