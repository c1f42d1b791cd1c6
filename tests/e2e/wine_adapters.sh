#!/bin/bash
# Under Wine, on a machine with four adapters, more than the adapter table's first, one-record
# buffer holds: each listed address has its line with the interface's name as description.
source "$(dirname "$0")/lib.sh"
in_network_namespace "$0" "$@"
tool=$1
make_work_folder
use_fresh_wine_prefix
unset DISPLAY WAYLAND_DISPLAY

add_veth_pair lan0 0a:1b:2c:3d:4e:5f lan1 00:e0:fc:12:ab:34
add_veth_pair wan0 00:1a:2b:3c:4d:5e wan1 02:00:00:00:00:01
link_up lan0 lan1 wan0  # loopback and wan1 stay down
start_wine

status=0
wine "$tool" >"$E2E_WORK/stdout" 2>"$E2E_WORK/stderr" || status=$?
[ "$status" = 0 ] || { cat "$E2E_WORK/stderr" >&2; fail "exit status $status, expected 0"; }
same_text '' "$E2E_WORK/stdout" "console output"
check_report "$WINE_TEMP/$REPORT_NAME" "$(wine_host_name)" \
    001A2B3C4D5E wan0 00E0FC12AB34 lan1 020000000001 wan1 0A1B2C3D4E5F lan0
echo "PASS"
