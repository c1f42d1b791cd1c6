#!/bin/bash
# One whole run under valgrind's memcheck, on a machine with six adapters (more than the adapter
# table's first, one-record buffer holds): no memory error, and every block freed by the exit.
source "$(dirname "$0")/lib.sh"
in_own_namespaces "$0" "$@"
tool=$1
command -v valgrind >/dev/null || skip "valgrind is not installed"
make_hostile_work_folder
w=$E2E_WORK

add_adapters 1 6
adapter_pairs 1 6
mkdir -p "$w/tmp"
report=$w/tmp/$REPORT_NAME
make_recording_notepad "$w/bin" "$w/notepad.txt"

STATUS_RUN=0
TMPDIR="$w/tmp" PATH="$w/bin:/usr/bin:/bin" valgrind --tool=memcheck --log-file="$w/memcheck.log" \
    --error-exitcode=99 --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all \
    "$tool" >"$w/stdout" 2>"$w/stderr" || STATUS_RUN=$?
[ "$STATUS_RUN" = 0 ] || { cat "$w/memcheck.log" >&2; fail "exit status $STATUS_RUN under memcheck, expected 0"; }
grep -q 'ERROR SUMMARY: 0 errors from 0 contexts' "$w/memcheck.log" ||
    { cat "$w/memcheck.log" >&2; fail "memcheck found errors"; }
grep -q 'All heap blocks were freed -- no leaks are possible' "$w/memcheck.log" ||
    { cat "$w/memcheck.log" >&2; fail "blocks still held at exit"; }
# A run whose allocations memcheck did not see (a statically linked C library) frees nothing to check.
grep -q 'total heap usage: [1-9][0-9,]* allocs' "$w/memcheck.log" ||
    { cat "$w/memcheck.log" >&2; fail "memcheck saw no allocation"; }
expect_run "the run under memcheck" 0 ''
check_report "$report" "$(native_host_name)" "${ADAPTER_PAIRS[@]}"
wait_for_file "$w/notepad.txt" || fail "notepad was not started"
same_text "1\n[$report]\n" "$w/notepad.txt" "notepad's arguments"
echo "PASS"
