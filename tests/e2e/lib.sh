# Helpers shared by the end-to-end scripts, which source this file; it is not run on its own.
# Every script takes the built Korvastelin executable as its first argument, runs it as a user
# would, and compares what it leaves behind with what the script expects. Exit status: 0 passed,
# 1 failed, 77 skipped (the machine cannot run the test).

set -eu
# A command that ends a script through set -e names itself, as the scripts' own checks do.
trap 'printf "FAIL: %s line %s: %s\n" "$0" "$LINENO" "$BASH_COMMAND" >&2' ERR

E2E_LIB_FOLDER=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

REPORT_NAME=KorvastelinOutput.txt
VERSION_LINE='Version=9.0 64-bit'
ADAPTER_GAP='       '

fail() {
    printf 'FAIL: %s\n' "$*" >&2
    exit 1
}

skip() {
    printf 'SKIP: %s\n' "$*" >&2
    exit 77
}

# Runs the calling script again, from the start, under unshare -n: the body then sees only the
# network interfaces it makes itself. Call it first, as: in_network_namespace "$0" "$@".
in_network_namespace() {
    [ -n "${E2E_IN_NETNS:-}" ] && return 0
    [ "$(id -u)" = 0 ] || skip "a network namespace of its own needs root"
    E2E_IN_NETNS=1 exec unshare -n -- bash "$@"
}

# Starts a virtual screen of the test's own and points DISPLAY at it, so that Notepad finds a screen
# and stays up; it ends with the test. Xvfb picks a free display number itself, so tests running
# side by side, in this test run or another, never pick the same. Call it after make_work_folder.
start_screen() {
    command -v Xvfb >/dev/null || skip "Xvfb is not installed"
    local display_file=$E2E_WORK/display tries=600
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$display_file" >/dev/null 2>&1 &
    SCREEN_PID=$!
    # The number arrives once the screen takes clients.
    while [ ! -s "$display_file" ] && [ $tries -gt 0 ] && kill -0 "$SCREEN_PID" 2>/dev/null; do
        sleep 0.1
        tries=$((tries - 1))
    done
    [ -s "$display_file" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$display_file")"
}

# Makes the test's own folder, E2E_WORK, removed on exit together with everything the test started
# in its Wine prefix.
make_work_folder() {
    E2E_WORK=$(mktemp -d -t korvastelin-e2e.XXXXXX)
    trap cleanup EXIT
    trap 'exit 1' INT TERM HUP
}

cleanup() {
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then stop_wine; fi
    if [ -n "${SCREEN_PID:-}" ]; then
        kill "$SCREEN_PID" 2>/dev/null || true
        wait "$SCREEN_PID" 2>/dev/null || true
    fi
    rm -rf "$E2E_WORK"
}

# Ends every process of the test's Wine prefix, and its server; nothing to do when none runs.
stop_wine() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
}

# Makes the fresh prefix use_fresh_wine_prefix named and starts its one server with the prefix's
# services, all waited for before the test's first run. Wine reads the computer name and the
# network adapters when the server starts: set them first.
start_wine() {
    "$E2E_LIB_FOLDER/../wine/make-prefix"
}

# Ends every process of the test's prefix and starts its server afresh, as start_wine does.
restart_wine() {
    stop_wine
    "$E2E_LIB_FOLDER/../wine/start-server"
}

# add_veth_pair NAME ADDRESS PEER PEER_ADDRESS: a veth pair with the given hardware addresses, down.
add_veth_pair() {
    ip link add "$1" type veth peer name "$3"
    ip link set "$1" address "$2"
    ip link set "$3" address "$4"
}

link_up() {
    local name
    for name in "$@"; do ip link set "$name" up; done
}

# write_report FILE HOST [KEY NAME]...: the report of a run in which every step succeeds, with the
# composite line from COMPOSITE (set by check_report), one adapter line per KEY NAME pair in the
# given order, or "MAC=N/A" when no pair is given.
write_report() {
    local file=$1 host=$2
    shift 2
    {
        printf 'Host Name=%s\r\n' "$host"
        printf '%s\r\n' "$COMPOSITE"
        [ $# -eq 0 ] && printf 'MAC=N/A\r\n'
        while [ $# -gt 0 ]; do
            printf 'MAC=%s%s=> %s\r\r\n' "$1" "$ADAPTER_GAP" "$2"
            shift 2
        done
        printf '%s\r\n' "$VERSION_LINE"
    } >"$file"
}

# same_bytes EXPECTED ACTUAL WHAT: fails, showing both, unless the two files are byte for byte equal.
same_bytes() {
    if ! cmp -s "$1" "$2"; then
        printf -- '--- expected %s:\n' "$3" >&2
        od -c "$1" >&2
        printf -- '--- actual %s:\n' "$3" >&2
        od -c "$2" >&2 || true
        fail "$3 differs from what was expected"
    fi
}

# same_text EXPECTED_TEXT FILE WHAT: like same_bytes, against a text given as printf would write it.
same_text() {
    local expected
    expected=$(mktemp -p "$E2E_WORK")
    # shellcheck disable=SC2059  # the expected text is itself a printf format
    printf "$1" >"$expected"
    same_bytes "$expected" "$2" "$3"
}

# check_report REPORT HOST [KEY NAME]...: the whole report, byte for byte, as write_report makes it.
# The composite identifier differs between machines: its line must have the identifier's form,
# and it is then taken into the expected report. Leaves the line in COMPOSITE.
check_report() {
    local report=$1
    [ -f "$report" ] || fail "no report at $report"
    COMPOSITE=$(sed -n '2{s/\r$//;p;q}' "$report")
    [[ $COMPOSITE =~ ^COMPOSITE=[0-9A-F]{32}$ ]] || fail "second line of $report is not a composite line: '$COMPOSITE'"
    write_report "$E2E_WORK/expected-report" "${@:2}"
    same_bytes "$E2E_WORK/expected-report" "$report" "report $report"
}

# composite_of INSTALLATION HARDWARE: the report's composite line for these attributes (either may
# be empty), worked out apart from the service: "COMPOSITE=" and the first 16 bytes of HMAC-SHA256
# keyed by the blend text, over the application identifier; "COMPOSITE=N/A" when neither is present.
composite_of() {
    local present=0 blend key digest
    [ -n "$1" ] && present=$((present | 1))
    [ -n "$2" ] && present=$((present | 2))
    [ "$present" = 0 ] && { echo "COMPOSITE=N/A"; return; }
    blend="vorn-blend/1\npresent=$present\n"
    [ -n "$1" ] && blend+="installation=$1\n"
    [ -n "$2" ] && blend+="hardware=$2\n"
    # shellcheck disable=SC2059  # the blend's line ends are printf escapes
    key=$(printf "$blend" | od -An -v -tx1 | tr -d ' \n')
    digest=$(printf 'Korvastelin' | openssl dgst -sha256 -mac HMAC -macopt "hexkey:$key" | sed 's/^.*= //')
    echo "COMPOSITE=$(printf '%s' "${digest:0:32}" | tr 'a-f' 'A-F')"
}

# wait_for_file FILE: waits up to a minute for FILE to appear, which on a busy machine takes longer.
wait_for_file() {
    local tries=600
    while [ ! -e "$1" ] && [ $tries -gt 0 ]; do
        sleep 0.1
        tries=$((tries - 1))
    done
    [ -e "$1" ]
}

# make_recording_notepad FOLDER RECORD: an executable "notepad" in FOLDER that writes into RECORD
# its argument count and then each argument in brackets, one a line; RECORD appears whole.
make_recording_notepad() {
    mkdir -p "$1"
    cat >"$1/notepad" <<EOF
#!/bin/sh
PATH=/usr/bin:/bin
{ printf '%s\n' "\$#"; printf '[%s]\n' "\$@"; } >'$2.partial'
mv '$2.partial' '$2'
EOF
    chmod +x "$1/notepad"
}

# The host line's name natively: the kernel's host name, unchanged.
native_host_name() {
    uname -n
}

# Names a fresh Wine prefix in the test's folder, which start_wine makes. Without a screen Notepad
# still starts, and ends soon after.
use_fresh_wine_prefix() {
    command -v wine >/dev/null || skip "wine is not installed"
    export WINEPREFIX="$E2E_WORK/wine-prefix" WINEDEBUG=-all
    WINE_USER=${USER:-$(id -un)}
    WINE_TEMP="$WINEPREFIX/drive_c/users/$WINE_USER/Temp"
    WINE_REPORT_PATH="C:\\users\\$WINE_USER\\Temp\\$REPORT_NAME"
}

# The host line's name under Wine: the NetBIOS form of the host name, that is its first label, at
# most 15 characters, upper case.
wine_host_name() {
    uname -n | cut -d. -f1 | cut -c1-15 | tr '[:lower:]' '[:upper:]'
}

# Process ids of this prefix's processes whose command line (as ps shows it) is exactly $1.
wine_processes_with_args() {
    local pid args
    ps -eo pid=,args= | while read -r pid args; do
        [ "$args" = "$1" ] || continue
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
    done
    return 0
}

# wait_for_wine_notepad: waits up to a minute for a process of this prefix started as Notepad on
# the report, and leaves its process id in NOTEPAD_PID; false, showing what runs, when none came.
wait_for_wine_notepad() {
    local tries=600
    NOTEPAD_PID=
    while [ -z "$NOTEPAD_PID" ] && [ $tries -gt 0 ]; do
        NOTEPAD_PID=$(wine_processes_with_args "notepad $WINE_REPORT_PATH" | head -n 1)
        [ -n "$NOTEPAD_PID" ] || sleep 0.1
        tries=$((tries - 1))
    done
    [ -n "$NOTEPAD_PID" ] && return 0
    echo "no process 'notepad $WINE_REPORT_PATH' of this prefix; processes named notepad:" >&2
    ps -eo pid,args | grep -i '[n]otepad' >&2 || true
    return 1
}

# The file mapped as the program notepad.exe into process $1; nothing when the process has ended.
mapped_notepad_program() {
    awk 'tolower($NF) ~ /\/notepad\.exe$/ { print $NF; exit }' "/proc/$1/maps" 2>/dev/null || true
}
