#!/bin/bash
# A complete run on a machine with four adapters, one of them down: the whole report, the viewer
# started on it (the first "notepad" on PATH, given the report's path as its one argument), and a
# second run that writes the same report again.
source "$(dirname "$0")/lib.sh"
in_network_namespace "$0" "$@"
tool=$1
make_work_folder

# Made in an order other than the addresses' so that the report's order shows.
add_veth_pair lan0 0a:1b:2c:3d:4e:5f lan1 00:e0:fc:12:ab:34
add_veth_pair wan0 00:1a:2b:3c:4d:5e wan1 02:00:00:00:00:01
link_up lo lan0 lan1 wan0  # wan1 stays down
expected_adapters=(001A2B3C4D5E wan0 00E0FC12AB34 lan1 020000000001 wan1 0A1B2C3D4E5F lan0)

mkdir -p "$E2E_WORK/tmp"
report="$E2E_WORK/tmp/$REPORT_NAME"
# An earlier, longer report is replaced whole.
head -c 5000 /dev/zero | tr '\0' 'x' >"$report"
make_recording_notepad "$E2E_WORK/first" "$E2E_WORK/first-notepad.txt"
make_recording_notepad "$E2E_WORK/second" "$E2E_WORK/second-notepad.txt"

for run in 1 2; do
    rm -f "$E2E_WORK/first-notepad.txt"
    status=0
    TMPDIR="$E2E_WORK/tmp" PATH="$E2E_WORK/first:$E2E_WORK/second:/usr/bin:/bin" "$tool" >"$E2E_WORK/stdout" || status=$?
    [ "$status" = 0 ] || fail "run $run: exit status $status, expected 0"
    same_text '' "$E2E_WORK/stdout" "run $run: console output"
    check_report "$report" "$(native_host_name)" "${expected_adapters[@]}"
    [ "$run" = 1 ] && first_composite=$COMPOSITE
    [ "$COMPOSITE" = "$first_composite" ] || fail "run $run: composite $COMPOSITE, first run gave $first_composite"
    wait_for_file "$E2E_WORK/first-notepad.txt" || fail "run $run: the first notepad on PATH was not started"
    same_text "1\n[$report]\n" "$E2E_WORK/first-notepad.txt" "run $run: notepad's arguments"
done
[ ! -e "$E2E_WORK/second-notepad.txt" ] || fail "a notepad later on PATH was started"
echo "PASS"
