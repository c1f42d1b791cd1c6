#!/bin/bash
# A machine with loopback alone, up or down: the service lists no adapter address, so the report
# says "MAC=N/A" and the run ends with the service's status for it, 108, once the viewer started.
source "$(dirname "$0")/lib.sh"
in_network_namespace "$0" "$@"
tool=$1
make_work_folder

mkdir -p "$E2E_WORK/tmp"
report="$E2E_WORK/tmp/$REPORT_NAME"
make_recording_notepad "$E2E_WORK/bin" "$E2E_WORK/notepad.txt"

for loopback in down up; do
    ip link set lo "$loopback"
    rm -f "$report" "$E2E_WORK/notepad.txt"
    status=0
    TMPDIR="$E2E_WORK/tmp" PATH="$E2E_WORK/bin:/usr/bin:/bin" "$tool" >"$E2E_WORK/stdout" || status=$?
    [ "$status" = 108 ] || fail "loopback $loopback: exit status $status, expected 108"
    same_text '' "$E2E_WORK/stdout" "loopback $loopback: console output"
    check_report "$report" "$(native_host_name)"
    wait_for_file "$E2E_WORK/notepad.txt" || fail "loopback $loopback: notepad was not started"
    same_text "1\n[$report]\n" "$E2E_WORK/notepad.txt" "loopback $loopback: notepad's arguments"
done
echo "PASS"
