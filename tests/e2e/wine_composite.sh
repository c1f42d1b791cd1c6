#!/bin/bash
# Under Wine, the composite identifier worked out here from the prefix's MachineGuid and the
# smallest adapter address (Wine's interface table gives each adapter its current address as the
# permanent one), and again with the value, then the whole key, gone: an absent identity leaves
# the hardware alone in the blend.
source "$(dirname "$0")/lib.sh"
in_network_namespace "$0" "$@"
tool=$1
command -v openssl >/dev/null || skip "openssl is not installed"
make_work_folder
use_fresh_wine_prefix
unset DISPLAY WAYLAND_DISPLAY
report="$WINE_TEMP/$REPORT_NAME"

add_veth_pair lan0 0a:1b:2c:3d:4e:5f lan1 00:e0:fc:12:ab:34
key='HKLM\SOFTWARE\Microsoft\Cryptography'
# The prefix whole, its MachineGuid written, before the registry is read.
wineboot --init >/dev/null 2>&1
wineserver -w

# run_and_expect WHAT COMPOSITE: one run, which must end with 0 and write that composite line.
run_and_expect() {
    local status=0 line
    wine "$tool" >"$E2E_WORK/stdout" 2>"$E2E_WORK/stderr" || status=$?
    [ "$status" = 0 ] || { cat "$E2E_WORK/stderr" >&2; fail "$1: exit status $status, expected 0"; }
    line=$(sed -n '2{s/\r$//;p;q}' "$report")
    [ "$line" = "$2" ] || { cat "$report" "$E2E_WORK/stderr" >&2; fail "$1: '$line', expected '$2'"; }
}

guid=$(wine reg query "$key" /v MachineGuid 2>&1 | tr -d '\r' | sed -n 's/^ *MachineGuid *REG_SZ *//p')
[[ $guid =~ ^[0-9a-fA-F-]{36}$ ]] || fail "no MachineGuid in the fresh prefix: '$guid'"
identity=$(printf '%s' "$guid" | tr -d '-' | tr 'A-F' 'a-f')
run_and_expect "the prefix's MachineGuid" "$(composite_of "$identity" 00E0FC12AB34)"

wine reg delete "$key" /v MachineGuid /f >/dev/null 2>&1 || fail "could not delete the MachineGuid value"
run_and_expect "no MachineGuid value" "$(composite_of "" 00E0FC12AB34)"
wine reg delete "$key" /f >/dev/null 2>&1 || fail "could not delete the Cryptography key"
run_and_expect "no Cryptography key" "$(composite_of "" 00E0FC12AB34)"
echo "PASS"
