#!/bin/bash
# Under Wine: a notepad.exe left in the current folder or beside the tool is not the one started;
# the system's Notepad is, and the run ends with status 0.
source "$(dirname "$0")/lib.sh"
under_xvfb "$0" "$@"
tool=$1
planted=$2
make_work_folder
use_fresh_wine_prefix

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
    stop_wine
    for folder in cwd app; do
        marker="$E2E_WORK/$folder/planted-notepad-ran.txt"
        [ ! -e "$marker" ] || fail "planted in $place: the notepad.exe in $folder ran, as: $(cat "$marker")"
    done
    $started || fail "planted in $place: Notepad did not start on the report"
    [ -n "$program" ] || fail "planted in $place: process $NOTEPAD_PID runs no notepad.exe"
    case $program in "$E2E_WORK/app/"* | "$E2E_WORK/cwd/"*) fail "planted in $place: $program was started" ;; esac
    rm "$E2E_WORK/$place/notepad.exe"
done

# The planted program does leave its mark when it is started.
(cp "$planted" "$E2E_WORK/cwd/notepad.exe" && wine "$E2E_WORK/cwd/notepad.exe") >/dev/null 2>&1 || true
[ -e "$E2E_WORK/cwd/planted-notepad-ran.txt" ] || fail "the planted program, started directly, left no mark"
echo "PASS"
