#!/bin/bash
# Temporary folders the report cannot be written into: each run names the path and the reason on
# the console, ends with -2 (254), starts no viewer and leaves an earlier report as it was; a full
# file system, where the new report cannot be written whole, ends with -2 as well. And the longest
# temporary folder the tool takes, 1023 characters with its slash, which works whole.
source "$(dirname "$0")/lib.sh"
in_own_namespaces "$0" "$@"
tool=$1
make_hostile_work_folder
chmod 755 "$E2E_WORK"  # the run as another user must reach its folder
w=$E2E_WORK

add_veth_pair eth0 00:1a:2b:3c:4d:5e eth1 00:e0:fc:12:ab:34
make_recording_notepad "$w/bin" "$w/notepad.txt"

# run_in TMPDIR [COMMAND...]: one run with that TMPDIR, started through COMMAND when given.
run_in() {
    local tmpdir=$1
    shift
    rm -f "$w/notepad.txt"
    STATUS_RUN=0
    env TMPDIR="$tmpdir" PATH="$w/bin:/usr/bin:/bin" "$@" "$tool" >"$w/stdout" 2>"$w/stderr" || STATUS_RUN=$?
}

# refused WHAT CONSOLE: the last run wrote no report, said CONSOLE and started no viewer.
refused() {
    expect_run "$1" 254 "$2"
    sleep 0.2
    [ ! -e "$w/notepad.txt" ] || fail "$1: the viewer was started: $(cat "$w/notepad.txt")"
}

# folder_of_length N: makes a folder whose path has exactly N characters and prints the path.
folder_of_length() {
    local path=$w/long
    while [ $(($1 - ${#path})) -gt 256 ]; do path=$path/$(printf '%0200d' 0); done
    path=$path/$(printf "%0$(($1 - ${#path} - 1))d" 0)
    mkdir -p "$path"
    printf '%s' "$path"
}

# --- The longest temporary folder: 1022 characters and the slash the stand-in adds, or given.
folder=$(folder_of_length 1022)
for tmpdir in "$folder" "$folder/"; do
    run_in "$tmpdir"
    what="temporary folder of 1023 characters (TMPDIR of ${#tmpdir})"
    expect_run "$what" 0 ''
    report=$folder/$REPORT_NAME
    check_report "$report" "$(native_host_name)" 001A2B3C4D5E eth0 00E0FC12AB34 eth1
    wait_for_file "$w/notepad.txt" || fail "$what: notepad was not started"
    same_text "1\n[$report]\n" "$w/notepad.txt" "$what: notepad's arguments"
    rm "$report"
done

# --- One character more does not fit the 1024-character buffer.
folder=$(folder_of_length 1023)
run_in "$folder"
refused "temporary folder of 1024 characters" "The temporary folder's path is longer than 1023 characters.\n"
[ -z "$(ls -A "$folder")" ] || fail "temporary folder of 1024 characters: something was written into it"

# --- Folders that cannot take the report.
missing="$w/missing %s%n"
run_in "$missing"
refused "missing folder" "Cannot write the report ${missing//%/%%}/$REPORT_NAME: No such file or directory.\n"
[ ! -e "$missing" ] || fail "missing folder: it was made"

touch "$w/a-file"
run_in "$w/a-file"
refused "a file in the folder's place" "Cannot write the report $w/a-file/$REPORT_NAME: Not a directory.\n"

mkdir -p "$w/not-writable"
printf 'earlier\n' >"$w/not-writable/$REPORT_NAME"
chmod 555 "$w/not-writable"
chmod 444 "$w/not-writable/$REPORT_NAME"
run_in "$w/not-writable" setpriv --reuid=65534 --regid=65534 --clear-groups
refused "a folder and report the user may not write" \
    "Cannot write the report $w/not-writable/$REPORT_NAME: Permission denied.\n"
same_text 'earlier\n' "$w/not-writable/$REPORT_NAME" "the earlier report in the folder the user may not write"

mkdir -p "$w/read-only"
printf 'earlier\n' >"$w/read-only/$REPORT_NAME"
mount_in_work --bind -o ro "$w/read-only" "$w/read-only"
run_in "$w/read-only"
refused "a read-only file system" "Cannot write the report $w/read-only/$REPORT_NAME: Read-only file system.\n"
same_text 'earlier\n' "$w/read-only/$REPORT_NAME" "the earlier report on the read-only file system"

# --- A full file system: the new report cannot be written whole. The run says so and does not
# claim success; the earlier report stays as it was, and the viewer shows it.
mkdir -p "$w/full"
mount_in_work -t tmpfs -o size=4k tmpfs "$w/full"
printf 'earlier\r\n' >"$w/full/$REPORT_NAME"
head -c 4096 /dev/zero >"$w/full/filler" 2>/dev/null || true
run_in "$w/full"
expect_run "a full file system" 254 "Cannot finish writing the report $w/full/$REPORT_NAME: No space left on device.\n"
same_text 'earlier\r\n' "$w/full/$REPORT_NAME" "the earlier report on the full file system"
folder_holds "a full file system" "$w/full" filler "$REPORT_NAME"
wait_for_file "$w/notepad.txt" || fail "a full file system: notepad was not started"
same_text "1\n[$w/full/$REPORT_NAME]\n" "$w/notepad.txt" "a full file system: notepad's arguments"
echo "PASS"
