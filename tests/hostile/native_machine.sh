#!/bin/bash
# Machines that push the report's inputs: a computer name full of percent signs, which must reach
# the report as it is, and more adapters than the service's 4096-character list holds. 315
# addresses (315 * 12 + 314 blanks = 4094 characters) are listed whole; from 316 on the list query
# fails with 109, the report says "MAC=N/A" and the run ends with 109 after starting the viewer.
source "$(dirname "$0")/lib.sh"
in_own_namespaces "$0" "$@"
tool=$1
make_hostile_work_folder
w=$E2E_WORK

# What a format string would take for conversions, and a lone percent sign at the end.
set_host_name 'pc%s%n%%d%x%'
mkdir -p "$w/tmp"
report=$w/tmp/$REPORT_NAME
make_recording_notepad "$w/bin" "$w/notepad.txt"

# run_with WHAT STATUS [KEY NAME]...: one run, which must end with STATUS and leave the report of
# those adapters, and start the viewer on it.
run_with() {
    local what=$1 status=$2
    shift 2
    rm -f "$w/notepad.txt" "$report"
    STATUS_RUN=0
    TMPDIR="$w/tmp" PATH="$w/bin:/usr/bin:/bin" "$tool" >"$w/stdout" 2>"$w/stderr" || STATUS_RUN=$?
    expect_run "$what" "$status" ''
    check_report "$report" 'pc%s%n%%d%x%' "$@"
    wait_for_file "$w/notepad.txt" || fail "$what: notepad was not started"
    same_text "1\n[$report]\n" "$w/notepad.txt" "$what: notepad's arguments"
}

add_adapters 1 2
adapter_pairs 1 2
run_with "a computer name with percent signs" 0 "${ADAPTER_PAIRS[@]}"

# A bridge is one adapter alone, where veth adapters come in pairs.
add_adapters 3 312
ip link add odd0 address "$(adapter_address 315)" type bridge
adapter_pairs 1 314
run_with "315 adapters" 0 "${ADAPTER_PAIRS[@]}" "$(adapter_key 315)" odd0
[ "$(grep -c '^MAC=' "$report")" = 315 ] || fail "315 adapters: not 315 adapter lines"

ip link add odd1 address "$(adapter_address 316)" type bridge
run_with "316 adapters" 109

add_adapters 317 284
[ "$(ip -o link | grep -vc LOOPBACK)" = 600 ] || fail "600 adapters: $(ip -o link | grep -vc LOOPBACK) made"
run_with "600 adapters" 109
echo "PASS"
