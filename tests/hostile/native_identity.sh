#!/bin/bash
# The composite identifier of the machine the test runs on, worked out here from /etc/machine-id
# (else the D-Bus copy) and the permanent addresses ethtool reads, and the tool's runs that must
# give it: as root, as another user, with /sys hidden. A veth named and numbered like the
# machine's card is no hardware; an identity file no valid identity falls back to the D-Bus copy;
# one that exists but cannot be read (a root-only copy, a FIFO) gives "COMPOSITE=N/A" at once.
# Each case changes the machine only inside mount and network namespaces of its own.
source "$(dirname "$0")/lib.sh"
[ "$(id -u)" = 0 ] || skip "namespaces and another user's runs need root"
for command in ethtool openssl setpriv; do
    command -v "$command" >/dev/null || skip "$command is not installed"
done
OTHER_USER=1000
getent passwd "$OTHER_USER" >/dev/null || skip "no user $OTHER_USER to run the tool as"
make_work_folder
W=$E2E_WORK
# The other user runs a copy of the tool, in a folder it may enter.
chmod 755 "$W"
cp "$1" "$W/Korvastelin"
mkdir "$W/bin"
printf '#!/bin/sh\nexit 0\n' >"$W/bin/notepad"
chmod 755 "$W/Korvastelin" "$W/bin/notepad"
export W OTHER_USER

# ---- what the composite must be, worked out apart from the service ----

# canonical_identity FILE: the identity the service takes from a machine-id file: its first line's
# hexadecimal digits in lower case, dashes and braces dropped; nothing, and false, when that is not
# 32 digits or is all zeros.
canonical_identity() {
    local text
    text=$(head -n 1 "$1" 2>/dev/null | tr -d '{}\r-' | tr 'A-F' 'a-f') || true
    [[ $text =~ ^[0-9a-f]{32}$ && $text =~ [1-9a-f] ]] || return 1
    printf '%s' "$text"
}

# The permanent addresses of this namespace's links that are not loopback, as "NAME INDEX ADDRESS"
# lines (address in upper-case digits), ascending by address: 6 bytes, not all zero.
permanent_addresses() {
    local index name rest address
    ip -o link show | while IFS=': ' read -r index name rest; do
        [[ $rest == *link/loopback* ]] && continue
        name=${name%@*}
        address=$(ethtool -P "$name" 2>/dev/null | sed -n 's/^Permanent address: //p')
        [[ $address =~ ^([0-9a-f]{2}:){5}[0-9a-f]{2}$ && $address != 00:00:00:00:00:00 ]] || continue
        printf '%s %s %s\n' "$name" "$index" "$(printf '%s' "$address" | tr -d : | tr 'a-f' 'A-F')"
    done | LC_ALL=C sort -k 3
}

installation=$(canonical_identity /etc/machine-id || canonical_identity /var/lib/dbus/machine-id || true)
read -r card_name card_index hardware < <(permanent_addresses | head -n 1) || true
machine_composite=$(composite_of "$installation" "$hardware")
installation_only=$(composite_of "$installation" "")
echo "this machine: installation '${installation:-none}', hardware '${hardware:-none}' (${card_name:-no card})" >&2

# ---- the runs ----

# run_tool AS: one run of the tool as root or as the other user ("user"), with a temporary folder
# of its own, ended after 20 seconds if it has not ended by then. Leaves its exit status in
# $W/status-AS, its console output in $W/console-AS, its report in $W/tmp-AS.
run_tool() {
    local folder="$W/tmp-$1" status=0
    rm -rf "$folder"
    mkdir "$folder"
    local as_user=()
    if [ "$1" = user ]; then
        chown "$OTHER_USER:$OTHER_USER" "$folder"
        as_user=(setpriv --reuid="$OTHER_USER" --regid="$OTHER_USER" --clear-groups)
    fi
    timeout 20 "${as_user[@]}" env TMPDIR="$folder" PATH="$W/bin" "$W/Korvastelin" >"$W/console-$1" 2>&1 ||
        status=$?
    echo "$status" >"$W/status-$1"
}
export -f run_tool

# expect_composite WHAT AS EXPECTED: the last run as AS ended by itself, printed nothing, and its
# report's composite line is EXPECTED.
expect_composite() {
    local status line
    status=$(cat "$W/status-$2")
    [ "$status" != 124 ] || fail "$1: the run did not end within 20 seconds"
    same_text '' "$W/console-$2" "$1: console output"
    line=$(sed -n '2{s/\r$//;p;q}' "$W/tmp-$2/$REPORT_NAME")
    [ "$line" = "$3" ] || fail "$1: '$line', expected '$3'"
}

# in_namespaces UNSHARE-OPTIONS SCRIPT: SCRIPT (bash, stopping at the first failure) in a mount
# namespace of its own and any others UNSHARE-OPTIONS name; its mounts end with it.
in_namespaces() {
    unshare -m $1 -- bash -c "set -eu; $2" || fail "the set-up '$2' failed"
}

in_namespaces "" "run_tool root; run_tool user"
expect_composite "this machine, as root" root "$machine_composite"
expect_composite "this machine, as another user" user "$machine_composite"

in_namespaces "" "mount -t tmpfs none /sys; run_tool root"
expect_composite "/sys hidden" root "$machine_composite"

# A veth with the card's name, index and current address, in a network namespace that still sees
# the machine's /sys, where that name has that index.
name=${card_name:-eth0}
index=${card_index:-2}
current=$( (ip -o link show "$name" 2>/dev/null || true) | sed -n 's|.*link/ether \([0-9a-f:]*\) .*|\1|p')
in_namespaces "-n" "ip link add '$name' index '$index' type veth peer name p0
    [ -z '$current' ] || ip link set '$name' address '$current'
    [ -z '$card_name' ] || [ \"\$(cat /sys/class/net/$name/ifindex)\" = '$index' ]
    run_tool root"
expect_composite "a veth named and numbered like the card" root "$installation_only"

# Identity files planted over the machine's in the mount namespace. The D-Bus copy lives in a
# tmpfs over /var/lib, where it may be left out.
[ -e /etc/machine-id ] || skip "no /etc/machine-id to plant files over"
VALID=8f14e45fceea167a5a36dedd4bea2543
DBUS=c9f0f895fb98ab9159f51fd0297e236d
# etc-text | D-Bus text ("-": no file) | the identity the composite must blend
cases=(
    "uninitialized|$DBUS|$DBUS"
    "00000000000000000000000000000000|$DBUS|$DBUS"
    "not an identity at all|$DBUS|$DBUS"
    "|$DBUS|$DBUS"
    "uninitialized|-|"
    "uninitialized|garbage|"
    "$VALID|$DBUS|$VALID"
    "${VALID^^}|-|$VALID"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r etc_text dbus_text identity <<<"$entry"
    printf '%s\n' "$etc_text" >"$W/etc-machine-id"
    in_namespaces "" "mount --bind '$W/etc-machine-id' /etc/machine-id
        mount -t tmpfs none /var/lib
        [ '$dbus_text' = - ] || { mkdir /var/lib/dbus; printf '%s\n' '$dbus_text' >/var/lib/dbus/machine-id; }
        run_tool root"
    expect_composite "machine-id '$etc_text', D-Bus copy '$dbus_text'" root "$(composite_of "$identity" "$hardware")"
done

# Readable by root only: root's run blends it, the other user's fails rather than leave it out;
# so too when /etc/machine-id holds no identity and the D-Bus copy is root's only.
install -m 600 -o root -g root /etc/machine-id "$W/root-only"
in_namespaces "" "mount --bind '$W/root-only' /etc/machine-id; run_tool root; run_tool user"
expect_composite "a root-only machine-id, as root" root "$machine_composite"
expect_composite "a root-only machine-id, as another user" user "COMPOSITE=N/A"
printf 'uninitialized\n' >"$W/etc-machine-id"
chmod 644 "$W/etc-machine-id"
in_namespaces "" "mount --bind '$W/etc-machine-id' /etc/machine-id
    mount -t tmpfs none /var/lib
    mkdir /var/lib/dbus
    install -m 600 /dev/null /var/lib/dbus/machine-id
    printf '%s\n' '$DBUS' >/var/lib/dbus/machine-id
    run_tool root; run_tool user"
expect_composite "a root-only D-Bus copy, as root" root "$(composite_of "$DBUS" "$hardware")"
expect_composite "a root-only D-Bus copy, as another user" user "COMPOSITE=N/A"

# A FIFO no one writes to: the run neither waits for it nor leaves the identity out.
mkfifo "$W/fifo"
in_namespaces "" "mount --bind '$W/fifo' /etc/machine-id; run_tool root"
expect_composite "a FIFO at /etc/machine-id" root "COMPOSITE=N/A"
echo "PASS"
