#!/bin/bash
# Under Wine: a notepad.exe left in the current folder or beside the tool is never the one started.
# The system folder's Notepad is, and the run ends with status 0; without it the Windows folder's,
# else the first in PATH's full-path folders, else none (-1), also when PATH names the current
# folder or the tool's by relative entries.
source "$(dirname "$0")/lib.sh"
tool=$1
planted=$2
make_work_folder
start_screen
use_fresh_wine_prefix
start_wine

mkdir -p "$E2E_WORK/app" "$E2E_WORK/cwd"
cp "$tool" "$E2E_WORK/app/Korvastelin.exe"

for place in cwd app; do
    cp "$planted" "$E2E_WORK/$place/notepad.exe"
    status=0
    (cd "$E2E_WORK/cwd" && exec wine "$E2E_WORK/app/Korvastelin.exe") >"$E2E_WORK/stdout" 2>"$E2E_WORK/stderr" ||
        status=$?
    [ "$status" = 0 ] || { cat "$E2E_WORK/stderr" >&2; fail "planted in $place: exit status $status, expected 0"; }
    same_text '' "$E2E_WORK/stdout" "planted in $place: console output"
    started=true program=
    wait_for_wine_notepad || started=false
    $started && program=$(mapped_notepad_program "$NOTEPAD_PID")
    restart_wine
    for folder in cwd app; do
        marker="$E2E_WORK/$folder/planted-notepad-ran.txt"
        [ ! -e "$marker" ] || fail "planted in $place: the notepad.exe in $folder ran, as: $(cat "$marker")"
    done
    $started || fail "planted in $place: Notepad did not start on the report"
    [ -n "$program" ] || fail "planted in $place: process $NOTEPAD_PID runs no notepad.exe"
    case $program in "$E2E_WORK/app/"* | "$E2E_WORK/cwd/"*) fail "planted in $place: $program was started" ;; esac
    rm "$E2E_WORK/$place/notepad.exe"
done

# From here each Notepad is a planted program that records its command line beside itself; Wine
# loads such a program file in place of its built-in Notepad only when told to.
windows_folder=$WINEPREFIX/drive_c/windows
tools=$WINEPREFIX/drive_c/tools
mkdir -p "$tools"
rm "$windows_folder/system32/notepad.exe"
for folder in "$windows_folder" "$tools" "$E2E_WORK/cwd" "$E2E_WORK/app"; do cp "$planted" "$folder/notepad.exe"; done
printf 'notepad %s\r\n' "$WINE_REPORT_PATH" >"$E2E_WORK/expected-command-line"
# The Notepad that starts in turn, as the one before it is taken away; none at the end.
for expected in "$windows_folder" "$tools" none; do
    status=0
    (cd "$E2E_WORK/cwd" && WINEPATH='.;;..\app;app;C:\tools' WINEDLLOVERRIDES=notepad.exe=n \
        exec wine "$E2E_WORK/app/Korvastelin.exe") >"$E2E_WORK/stdout" 2>"$E2E_WORK/stderr" || status=$?
    if [ "$expected" = none ]; then
        [ "$status" = 255 ] || { cat "$E2E_WORK/stderr" >&2; fail "no Notepad: exit status $status, expected 255 (-1)"; }
        same_text 'CreateProcess failed (2).\r\n' "$E2E_WORK/stdout" "no Notepad: console output"
        sleep 0.5
    else
        [ "$status" = 0 ] || { cat "$E2E_WORK/stderr" >&2; fail "Notepad in $expected: exit status $status, expected 0"; }
        same_text '' "$E2E_WORK/stdout" "Notepad in $expected: console output"
        wait_for_file "$expected/planted-notepad-ran.txt" || fail "the Notepad in $expected did not start"
        same_bytes "$E2E_WORK/expected-command-line" "$expected/planted-notepad-ran.txt" "Notepad's command line"
    fi
    for folder in "$windows_folder" "$tools" "$E2E_WORK/cwd" "$E2E_WORK/app"; do
        [ "$folder" = "$expected" ] && continue
        marker="$folder/planted-notepad-ran.txt"
        [ ! -e "$marker" ] || fail "Notepad expected from $expected, the one in $folder ran, as: $(cat "$marker")"
    done
    [ "$expected" = none ] || rm "$expected/notepad.exe" "$expected/planted-notepad-ran.txt"
done
stop_wine

# The planted program does leave its mark when it is started.
(cp "$planted" "$E2E_WORK/cwd/notepad.exe" && wine "$E2E_WORK/cwd/notepad.exe") >/dev/null 2>&1 || true
[ -e "$E2E_WORK/cwd/planted-notepad-ran.txt" ] || fail "the planted program, started directly, left no mark"
echo "PASS"
