#!/bin/bash
# Under Wine with a screen: the run ends with status 0 while Wine's own Notepad stays up on the
# report, started with the command line "notepad <the report's Windows path>".
source "$(dirname "$0")/lib.sh"
tool=$1
make_work_folder
start_screen
use_fresh_wine_prefix
start_wine

status=0
wine "$tool" >"$E2E_WORK/stdout" 2>"$E2E_WORK/stderr" || status=$?
[ "$status" = 0 ] || { cat "$E2E_WORK/stderr" >&2; fail "exit status $status, expected 0"; }
same_text '' "$E2E_WORK/stdout" "console output"
[ -f "$WINE_TEMP/$REPORT_NAME" ] || fail "no report at $WINE_TEMP/$REPORT_NAME"

wait_for_wine_notepad || fail "Notepad did not start on the report"
program=$(mapped_notepad_program "$NOTEPAD_PID")
[ -n "$program" ] || fail "process $NOTEPAD_PID runs no notepad.exe"
sleep 1
kill -0 "$NOTEPAD_PID" 2>/dev/null || fail "Notepad ($program) ended on its own"
echo "PASS: Notepad $program runs as process $NOTEPAD_PID"
