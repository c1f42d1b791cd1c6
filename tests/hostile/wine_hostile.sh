#!/bin/bash
# The hostile set-ups where Windows' own calls decide, under Wine in a fresh prefix: temporary
# folders with blanks, too long, missing, full, or holding a report another program or run has
# open; a computer name with percent signs; no adapters; more adapters than the service's list holds.
# Arguments: Korvastelin.exe, a notepad.exe that records its command line beside itself, and
# hold_report.exe.
source "$(dirname "$0")/lib.sh"
in_own_namespaces "$0" "$@"
tool=$1
recording_notepad=$2
holder=$3
make_hostile_work_folder
use_fresh_wine_prefix
unset DISPLAY WAYLAND_DISPLAY

# Wine takes the computer name from the kernel's when the prefix starts.
set_host_name 'pc%s%n%%d%x%'
add_adapters 1 2
adapter_pairs 1 2
start_wine
# The system's Notepad records each start; Wine loads its own built-in Notepad unless told to load
# the program file.
system_folder=$WINEPREFIX/drive_c/windows/system32
cp "$recording_notepad" "$system_folder/notepad.exe"
viewer_record=$system_folder/planted-notepad-ran.txt

# unix_path WINDOWS-PATH: where a C: path of the prefix is on Linux.
unix_path() {
    local relative=${1#C:\\}
    printf '%s/drive_c/%s' "$WINEPREFIX" "${relative//\\//}"
}

# use_temp_folder WINDOWS-PATH: the folder GetTempPathA gives from the next run on.
use_temp_folder() {
    local value=${1//\\/\\\\}
    printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Environment]\r\n"TMP"="%s"\r\n"TEMP"="%s"\r\n' "$value" "$value" \
        >"$E2E_WORK/temp-folder.reg"
    wine reg import "$(winepath -w "$E2E_WORK/temp-folder.reg")" >/dev/null 2>&1
}

run_tool() {
    rm -f "$viewer_record"
    STATUS_RUN=0
    WINEDLLOVERRIDES=notepad.exe=n wine "$tool" >"$E2E_WORK/stdout" 2>"$E2E_WORK/stderr" || STATUS_RUN=$?
}

# console_line TEXT: TEXT and the line end of the tool's console, which is in text mode, as a
# printf format.
console_line() {
    local text=${1//\\/\\\\}
    text=${text//%/%%}
    printf '%s\\r\\n' "$text"
}

# viewer_started WHAT REPORT: the last run started the system's Notepad on the Windows path REPORT.
viewer_started() {
    wait_for_file "$viewer_record" || fail "$1: Notepad was not started"
    printf 'notepad %s\r\n' "$2" >"$E2E_WORK/expected-command-line"
    same_bytes "$E2E_WORK/expected-command-line" "$viewer_record" "$1: Notepad's command line"
}

# refused WHAT CONSOLE: the last run said CONSOLE, ended with -2 (254) and started no viewer.
refused() {
    expect_run "$1" 254 "$(console_line "$2")"
    sleep 0.5
    [ ! -e "$viewer_record" ] || fail "$1: Notepad was started: $(cat "$viewer_record")"
}

# --- Blanks in the temporary folder, a computer name with percent signs: the command line holds
# the path unquoted, as it is; the host line holds the name Wine gives, unchanged.
blanks='C:\temp with  blanks'
mkdir -p "$(unix_path "$blanks")"
use_temp_folder "$blanks"
run_tool
expect_run "blanks and percent signs" 0 ''
check_report "$(unix_path "$blanks")/$REPORT_NAME" "$(wine_host_name)" "${ADAPTER_PAIRS[@]}"
[ "$(wine_host_name)" = 'PC%S%N%%D%X%' ] || fail "Wine gives the host name $(wine_host_name)"
viewer_started "blanks and percent signs" "$blanks\\$REPORT_NAME"

# --- Windows' temporary folder is at most MAX_PATH - 1 characters with its backslash: the longest
# works, a 1023-character one is refused by GetTempPathA itself (ERROR_FILENAME_EXCED_RANGE).
for length in 258 1022; do
    folder='C:\long'
    while [ $((length - ${#folder})) -gt 256 ]; do folder="$folder\\$(printf '%0200d' 0)"; done
    folder="$folder\\$(printf "%0$((length - ${#folder} - 1))d" 0)"
    mkdir -p "$(unix_path "$folder")"
    use_temp_folder "$folder"
    run_tool
    if [ "$length" = 258 ]; then
        expect_run "temporary folder of 259 characters" 0 ''
        check_report "$(unix_path "$folder")/$REPORT_NAME" "$(wine_host_name)" "${ADAPTER_PAIRS[@]}"
        viewer_started "temporary folder of 259 characters" "$folder\\$REPORT_NAME"
    else
        refused "temporary folder of 1023 characters" "Cannot find the temporary folder (206)."
        [ -z "$(ls -A "$(unix_path "$folder")")" ] || fail "temporary folder of 1023 characters: something was written"
    fi
done

missing='C:\missing %s%n'
use_temp_folder "$missing"
run_tool
refused "missing folder" "Cannot write the report $missing\\$REPORT_NAME: No such file or directory."
[ ! -e "$(unix_path "$missing")" ] || fail "missing folder: it was made"

# A full disk: the report opens, but its lines never reach it. The run says so and ends with -2;
# Notepad shows what there is.
full='C:\full'
mkdir -p "$(unix_path "$full")"
mount_in_work -t tmpfs -o size=4k tmpfs "$(unix_path "$full")"
head -c 4096 /dev/zero >"$(unix_path "$full")/filler" 2>/dev/null || true
use_temp_folder "$full"
run_tool
expect_run "a full disk" 254 \
    "$(console_line "Cannot finish writing the report $full\\$REPORT_NAME: No space left on device.")"
viewer_started "a full disk" "$full\\$REPORT_NAME"

# --- Another program holds the report open without sharing, as a run does while it writes it: the
# run cannot open it, says it is in use, and leaves it as it was.
use_temp_folder "$blanks"
report=$(unix_path "$blanks")/$REPORT_NAME
printf 'earlier\n' >"$report"
wine "$holder" "$blanks\\$REPORT_NAME" 'C:\held' 'C:\let-go' &
holder_pid=$!
wait_for_file "$(unix_path 'C:\held')" || fail "the report could not be held open"
run_tool
touch "$(unix_path 'C:\let-go')"
wait "$holder_pid" || fail "hold_report failed"
refused "a report another program holds open" "Cannot write the report $blanks\\$REPORT_NAME: it is in use by another run."
same_text 'earlier\n' "$report" "the report another program held open"

# --- Adapters: none; exactly as many as the list holds (315, a bridge being one adapter alone);
# one more; several hundred. Wine reads the interfaces when its server starts: it is started afresh
# after each change.
ip link delete h1
restart_wine
run_tool
expect_run "no adapters" 108 ''
check_report "$report" "$(wine_host_name)"
viewer_started "no adapters" "$blanks\\$REPORT_NAME"

add_adapters 1 314
ip link add odd0 address "$(adapter_address 315)" type bridge
adapter_pairs 1 314
restart_wine
run_tool
expect_run "315 adapters" 0 ''
check_report "$report" "$(wine_host_name)" "${ADAPTER_PAIRS[@]}" "$(adapter_key 315)" odd0
viewer_started "315 adapters" "$blanks\\$REPORT_NAME"

# --- Two runs at once: while one run writes the report, a second one cannot open it (Wine's own
# fopen_s would share it, and their bytes would mix). With this many adapters a run has the report
# open for a few hundred milliseconds; the first is stopped there, the second runs and is refused,
# and the first then finishes a whole report.

# holds_report PID: the process has the report open.
holds_report() {
    local descriptor
    for descriptor in /proc/"$1"/fd/*; do
        [ "$(readlink "$descriptor" 2>/dev/null)" = "$report" ] && return 0
    done
    return 1
}
first_stopped=false
for attempt in 1 2 3 4 5; do
    rm -f "$viewer_record"
    WINEDLLOVERRIDES=notepad.exe=n wine "$tool" >"$E2E_WORK/first-stdout" 2>"$E2E_WORK/first-stderr" &
    first=$!
    while kill -0 "$first" 2>/dev/null && ! holds_report "$first"; do :; done
    kill -STOP "$first" 2>/dev/null || true
    # Stopped before it let go of the report: the second run meets it open.
    if holds_report "$first"; then
        first_stopped=true
        break
    fi
    kill -CONT "$first" 2>/dev/null || true
    wait "$first" || true
done
$first_stopped || fail "two runs at once: the first run was never caught holding the report"
run_tool
refused "a second run while the first writes the report" \
    "Cannot write the report $blanks\\$REPORT_NAME: it is in use by another run."
kill -CONT "$first"
status=0
wait "$first" || status=$?
[ "$status" = 0 ] || { cat "$E2E_WORK/first-stderr" >&2; fail "two runs at once: the first ended with $status"; }
same_text '' "$E2E_WORK/first-stdout" "two runs at once: the first run's console"
check_report "$report" "$(wine_host_name)" "${ADAPTER_PAIRS[@]}" "$(adapter_key 315)" odd0
viewer_started "two runs at once: the first run" "$blanks\\$REPORT_NAME"

ip link add odd1 address "$(adapter_address 316)" type bridge
restart_wine
run_tool
expect_run "316 adapters" 109 ''
check_report "$report" "$(wine_host_name)"

add_adapters 317 284
restart_wine
run_tool
expect_run "600 adapters" 109 ''
check_report "$report" "$(wine_host_name)"
viewer_started "600 adapters" "$blanks\\$REPORT_NAME"
echo "PASS"
