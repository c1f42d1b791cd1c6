#!/bin/bash
# Runs in which no viewer can be started: the report is still written whole, the console shows the
# one failure line, and the exit status is -1. A "notepad" in the current folder, reachable only
# through PATH entries that are empty or relative, must not be started.
source "$(dirname "$0")/lib.sh"
in_network_namespace "$0" "$@"
tool=$1
make_work_folder

add_veth_pair eth0 00:1a:2b:3c:4d:5e eth1 00:e0:fc:12:ab:34
link_up lo eth0 eth1

mkdir -p "$E2E_WORK/tmp" "$E2E_WORK/empty" "$E2E_WORK/cwd"
report="$E2E_WORK/tmp/$REPORT_NAME"
# The current folder holds a notepad, also in a relative "bin" below it.
make_recording_notepad "$E2E_WORK/cwd" "$E2E_WORK/planted-notepad.txt"
make_recording_notepad "$E2E_WORK/cwd/bin" "$E2E_WORK/planted-notepad.txt"

# case name | PATH
cases=(
    "nothing on PATH|$E2E_WORK/empty:$E2E_WORK/missing"
    "empty PATH|"
    "only the current folder|:.:bin:./bin:$E2E_WORK/empty:"
)
for case in "${cases[@]}"; do
    name=${case%%|*}
    rm -f "$report"
    status=0
    (cd "$E2E_WORK/cwd" && TMPDIR="$E2E_WORK/tmp" PATH=${case#*|} exec "$tool") >"$E2E_WORK/stdout" || status=$?
    [ "$status" = 255 ] || fail "$name: exit status $status, expected 255 (-1)"
    same_text 'CreateProcess failed (2).\n' "$E2E_WORK/stdout" "$name: console output"
    check_report "$report" "$(native_host_name)" 001A2B3C4D5E eth0 00E0FC12AB34 eth1
    sleep 0.2
    [ ! -e "$E2E_WORK/planted-notepad.txt" ] || fail "$name: the notepad in the current folder was started"
done
echo "PASS"
