#!/bin/bash
# The report in a temporary folder shared with others, as /tmp is: sticky and world-writable, the
# run as user 1000, the other user 65534. Whatever is found at the report's name (a FIFO, another
# user's file, a hard link, a symbolic link, a folder) is never written into and never waited on:
# it is replaced by a whole report of the runner's own, or, where the folder does not let the
# runner replace it, the run says so and ends with -2 without a viewer. Thirty runs at once show
# their viewers whole reports only, and a file-size limit ends the run with -2, not a signal. No
# run leaves a file of its own behind.
source "$(dirname "$0")/lib.sh"
in_own_namespaces "$0" "$@"
tool=$1
make_hostile_work_folder
chmod 755 "$E2E_WORK"  # the runs as other users must reach their folders
w=$E2E_WORK
runner=1000
other=65534

add_veth_pair eth0 00:1a:2b:3c:4d:5e eth1 00:e0:fc:12:ab:34
adapters=(001A2B3C4D5E eth0 00E0FC12AB34 eth1)
mkdir -m 777 "$w/viewer"
make_recording_notepad "$w/bin" "$w/viewer/notepad.txt"

# as USER COMMAND...: the command as that user, without root's groups.
as() {
    local user=$1
    shift
    setpriv --reuid="$user" --regid="$user" --clear-groups -- "$@"
}

# fingerprint PATH: what PATH is (type, owner, link count, inode, size; a link's target; a file's
# bytes), without following a link at PATH.
fingerprint() {
    stat -c '%F %u %h %i %s' "$1"
    if [ -L "$1" ]; then readlink "$1"; elif [ -f "$1" ]; then od -c "$1"; fi
}

REFUSED_MESSAGE="another user's file has that name and this folder does not let it be replaced."

# --- What another user (or the runner, or root) left at the name, one case a line:
# name | who plants it | how (run as that user in the sticky folder; $target is a file outside it)
# | outcome: "refused" with this reason, or "replaced"
cases=(
    "FIFO of another user|$other|mkfifo -m 666 KorvastelinOutput.txt|refused|$REFUSED_MESSAGE"
    "FIFO of the runner|$runner|mkfifo KorvastelinOutput.txt|replaced|"
    "another user's world-writable file|$other|sh -c 'printf planted >KorvastelinOutput.txt; chmod 666 KorvastelinOutput.txt'|refused|$REFUSED_MESSAGE"
    "hard link to another user's file|$other|ln \"\$target\" KorvastelinOutput.txt|refused|$REFUSED_MESSAGE"
    "hard link to root's file|0|ln \"\$target\" KorvastelinOutput.txt|refused|$REFUSED_MESSAGE"
    "another user's symbolic link|$other|ln -s \"\$target\" KorvastelinOutput.txt|refused|$REFUSED_MESSAGE"
    "the runner's symbolic link to another user's file|$runner|ln -s \"\$target\" KorvastelinOutput.txt|replaced|"
    "another user's folder|$other|mkdir KorvastelinOutput.txt|refused|$REFUSED_MESSAGE"
    "the runner's folder|$runner|mkdir KorvastelinOutput.txt|refused|Is a directory."
)
n=0
for case in "${cases[@]}"; do
    IFS='|' read -r what planter plant outcome reason <<<"$case"
    n=$((n + 1))
    shared=$w/shared-$n
    mkdir -m 1777 "$shared"
    # The file a link points to, owned by whoever plants the link (root for root's file).
    owner=$planter
    [ "$owner" = "$runner" ] && owner=$other
    mkdir -m 755 "$w/target-$n"
    target=$w/target-$n/precious
    printf 'precious\n' >"$target"
    chmod 666 "$target"
    chown "$owner:$owner" "$target" "$w/target-$n"
    (cd "$shared" && target=$target as "$planter" sh -c "$plant")
    planted=$(fingerprint "$shared/$REPORT_NAME")
    target_before=$(fingerprint "$target")

    rm -f "$w/viewer/notepad.txt"
    STATUS_RUN=0
    TMPDIR=$shared PATH="$w/bin:/usr/bin:/bin" timeout 10 setpriv --reuid=$runner --regid=$runner --clear-groups \
        -- "$tool" >"$w/stdout" 2>"$w/stderr" || STATUS_RUN=$?
    [ "$STATUS_RUN" != 124 ] || fail "$what: the run did not end within 10 seconds"
    report=$shared/$REPORT_NAME
    if [ "$outcome" = refused ]; then
        expect_run "$what" 254 "Cannot put the report in place at $report: ${reason//%/%%}\n"
        [ "$(fingerprint "$report")" = "$planted" ] || fail "$what: what was at the name changed"
        sleep 0.2
        [ ! -e "$w/viewer/notepad.txt" ] || fail "$what: the viewer was started on another user's file"
    else
        expect_run "$what" 0 ''
        [ "$(stat -c '%F %u' "$report")" = "regular file $runner" ] ||
            fail "$what: the report is $(stat -c '%F of %u' "$report")"
        check_report "$report" "$(native_host_name)" "${adapters[@]}"
        wait_for_file "$w/viewer/notepad.txt" || fail "$what: the viewer was not started"
        same_text "1\n[$report]\n" "$w/viewer/notepad.txt" "$what: the viewer's arguments"
    fi
    [ "$(fingerprint "$target")" = "$target_before" ] || fail "$what: the file the link points to changed"
    folder_holds "$what" "$shared" "$REPORT_NAME"
done

# --- Thirty runs at once, each with a host name of its own, into one folder: every viewer is
# shown one whole report (its own run's or a later one's), and one whole report is left.
mkdir -m 1777 "$w/together"
mkdir -p "$w/copies" "$w/copying-bin" "$w/runs"
cat >"$w/copying-bin/notepad" <<EOF
#!/bin/sh
cat "\$1" >'$w/copies/.copy.'\$\$ && mv '$w/copies/.copy.'\$\$ '$w/copies/copy.'\$\$
EOF
chmod +x "$w/copying-bin/notepad"
for i in $(seq 1 30); do
    (
        status=0
        HOST=run-$i TMPDIR="$w/together" PATH="$w/copying-bin:/usr/bin:/bin" \
            unshare -u -- sh -c 'printf %s "$HOST" >/proc/sys/kernel/hostname && exec "$0"' "$tool" \
            >"$w/runs/stdout-$i" 2>&1 || status=$?
        echo "$status" >"$w/runs/status-$i"
    ) &
done
wait
for i in $(seq 1 30); do
    [ "$(cat "$w/runs/status-$i")" = 0 ] || fail "run $i of 30: exit status $(cat "$w/runs/status-$i")"
    same_text '' "$w/runs/stdout-$i" "run $i of 30: console output"
done
tries=100
while [ "$(find "$w/copies" -name 'copy.*' | wc -l)" -lt 30 ] && [ $tries -gt 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
done
[ "$(find "$w/copies" -name 'copy.*' | wc -l)" = 30 ] || fail "not every run's viewer made its copy"

# whole_report FILE WHAT: FILE is one of the thirty runs' reports, byte for byte.
whole_report() {
    local host
    host=$(sed -n '1{s/\r$//;s/^Host Name=//;p;q}' "$1")
    [[ $host =~ ^run-([1-9]|[12][0-9]|30)$ ]] || fail "$2: the first line names no run: '$host'"
    check_report "$1" "$host" "${adapters[@]}"
    [ "$COMPOSITE" = "$first_composite" ] || fail "$2: composite $COMPOSITE, not the runs' $first_composite"
}
first_composite=$(sed -n '2{s/\r$//;p;q}' "$w/together/$REPORT_NAME")
for copy in "$w/copies"/copy.*; do whole_report "$copy" "a viewer's copy"; done
whole_report "$w/together/$REPORT_NAME" "the report left by thirty runs"
folder_holds "thirty runs at once" "$w/together" "$REPORT_NAME"

# --- A file-size limit of 0 blocks: the report cannot be written, and the run says so instead of
# being killed by SIGXFSZ. The earlier report stays; the viewer, started as on every path where
# the report was opened, writes nothing and leaves its argument as a link's target.
mkdir -p "$w/limited" "$w/marks" "$w/marking-bin"
printf 'earlier\r\n' >"$w/limited/$REPORT_NAME"
cat >"$w/marking-bin/notepad" <<EOF
#!/bin/sh
ln -s "\$1" '$w/marks/shown'
EOF
chmod +x "$w/marking-bin/notepad"
STATUS_RUN=0
TMPDIR="$w/limited" PATH="$w/marking-bin:/usr/bin:/bin" bash -c 'ulimit -f 0; exec "$0"' "$tool" 2>&1 |
    cat >"$w/stdout"
STATUS_RUN=${PIPESTATUS[0]}
: >"$w/stderr"  # merged into the console: under the limit, only a pipe takes writes
expect_run "a file-size limit of 0" 254 "Cannot finish writing the report $w/limited/$REPORT_NAME: File too large.\n"
same_text 'earlier\r\n' "$w/limited/$REPORT_NAME" "the earlier report under a file-size limit"
folder_holds "a file-size limit of 0" "$w/limited" "$REPORT_NAME"
wait_for_file "$w/marks/shown" || fail "a file-size limit of 0: the viewer was not started"
[ "$(readlink "$w/marks/shown")" = "$w/limited/$REPORT_NAME" ] ||
    fail "a file-size limit of 0: the viewer was shown $(readlink "$w/marks/shown")"
echo "PASS"
