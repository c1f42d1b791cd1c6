#!/bin/bash
# A plain run under Wine, in a fresh prefix, on this machine's own adapters: the report lands in
# Wine's temporary folder, and a second run writes the same report again.
source "$(dirname "$0")/lib.sh"
tool=$1
make_work_folder
use_fresh_wine_prefix
unset DISPLAY WAYLAND_DISPLAY  # Notepad is started all the same, and ends for want of a screen
start_wine
report="$WINE_TEMP/$REPORT_NAME"

# The adapter lines Wine's view of this machine gives: one per distinct hardware address, ascending,
# loopback and all-zero ones left out; each names an interface that has that address.
adapter_keys=$(for interface in /sys/class/net/*; do
    [ "$(cat "$interface/type")" = 772 ] && continue
    address=$(tr -d ':\n' <"$interface/address" | tr '[:lower:]' '[:upper:]')
    [[ $address =~ ^[0-9A-F]{12}$ ]] && [ "$address" != 000000000000 ] && echo "$address"
done | LC_ALL=C sort -u)
[ -n "$adapter_keys" ] || skip "this machine has no network adapter with a hardware address"

for run in 1 2; do
    status=0
    wine "$tool" >"$E2E_WORK/stdout" 2>"$E2E_WORK/stderr" || status=$?
    [ "$status" = 0 ] || { cat "$E2E_WORK/stderr" >&2; fail "run $run: exit status $status, expected 0"; }
    same_text '' "$E2E_WORK/stdout" "run $run: console output"
    [ -f "$report" ] || fail "run $run: no report at $report"

    COMPOSITE=$(sed -n '2{s/\r$//;p;q}' "$report")
    [[ $COMPOSITE =~ ^COMPOSITE=[0-9A-F]{32}$ ]] || fail "run $run: second line is not a composite line: '$COMPOSITE'"
    [ "$run" = 1 ] && first_composite=$COMPOSITE
    [ "$COMPOSITE" = "$first_composite" ] || fail "run $run: composite $COMPOSITE, first run gave $first_composite"

    # Each listed address with the name of an interface that has it, as the report says.
    pairs=()
    while read -r key; do
        line=$(grep -a "^MAC=$key$ADAPTER_GAP=> " "$report" | head -n 1 | tr -d '\r')
        name=${line#"MAC=$key$ADAPTER_GAP=> "}
        [ -n "$line" ] && [ -e "/sys/class/net/$name" ] || fail "run $run: no adapter line for $key naming an interface"
        [ "$(tr -d ':\n' <"/sys/class/net/$name/address" | tr '[:lower:]' '[:upper:]')" = "$key" ] ||
            fail "run $run: $name has not the address $key"
        pairs+=("$key" "$name")
    done <<<"$adapter_keys"
    check_report "$report" "$(wine_host_name)" "${pairs[@]}"
done
echo "PASS"
