#!/bin/bash
# Where the report goes: TMPDIR, else TMP, else TEMP (an empty one counts as unset), with exactly
# one slash before the file name; blanks in the path reach notepad as part of its one argument.
source "$(dirname "$0")/lib.sh"
in_network_namespace "$0" "$@"
tool=$1
make_work_folder

add_veth_pair eth0 00:1a:2b:3c:4d:5e eth1 00:e0:fc:12:ab:34
make_recording_notepad "$E2E_WORK/bin" "$E2E_WORK/notepad.txt"
w=$E2E_WORK

# case name | TMPDIR | TMP | TEMP | folder the report must land in ("-" leaves a variable unset)
cases=(
    "TMPDIR with blanks|$w/temp dir  with blanks|$w/tmp|$w/temp|$w/temp dir  with blanks"
    "TMPDIR ending in a slash|$w/slash end/|$w/tmp|$w/temp|$w/slash end"
    "TMP when TMPDIR is unset|-|$w/t m p|$w/temp|$w/t m p"
    "TEMP when TMPDIR and TMP are empty|||$w/te mp|$w/te mp"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name tmpdir tmp temp folder <<<"$case"
    mkdir -p "$w/tmp" "$w/temp" "$folder"
    report="$folder/$REPORT_NAME"
    rm -f "$E2E_WORK/notepad.txt"
    environment=(env -u TMPDIR -u TMP -u TEMP)
    [ "$tmpdir" = - ] || environment+=("TMPDIR=$tmpdir")
    [ "$tmp" = - ] || environment+=("TMP=$tmp")
    [ "$temp" = - ] || environment+=("TEMP=$temp")
    status=0
    "${environment[@]}" PATH="$E2E_WORK/bin:/usr/bin:/bin" "$tool" >"$E2E_WORK/stdout" || status=$?
    [ "$status" = 0 ] || fail "$name: exit status $status, expected 0"
    same_text '' "$E2E_WORK/stdout" "$name: console output"
    check_report "$report" "$(native_host_name)" 001A2B3C4D5E eth0 00E0FC12AB34 eth1
    wait_for_file "$E2E_WORK/notepad.txt" || fail "$name: notepad was not started"
    same_text "1\n[$report]\n" "$E2E_WORK/notepad.txt" "$name: notepad's arguments"
    rm -f "$report"
    leftover=$(find "$w" -name "$REPORT_NAME")
    [ -z "$leftover" ] || fail "$name: a report also at $leftover"
done
echo "PASS"
