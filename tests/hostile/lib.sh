# Helpers of the hostile end-to-end scripts, on top of the end-to-end ones; sourced, not run.
# Each script takes the built Korvastelin executable as its first argument. Exit status: 0 passed,
# 1 failed, 77 skipped.

source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"

# Runs the calling script again, from the start, in network, host-name and mount namespaces of its
# own: it may then make adapters, rename the machine and mount file systems without touching the
# machine it runs on. Call it first, as: in_own_namespaces "$0" "$@".
in_own_namespaces() {
    [ -n "${HOSTILE_IN_NAMESPACES:-}" ] && return 0
    [ "$(id -u)" = 0 ] || skip "namespaces of its own need root"
    HOSTILE_IN_NAMESPACES=1 exec unshare -n -u -m -- bash "$@"
}

# make_hostile_work_folder: make_work_folder, whose clean-up also takes down what mount_in_work
# mounted, so that the folder can be removed.
make_hostile_work_folder() {
    make_work_folder
    HOSTILE_MOUNTS=()
    trap 'unmount_work_mounts; cleanup' EXIT
}

# mount_in_work MOUNT-ARGUMENTS... TARGET: mount(8), undone when the test ends.
mount_in_work() {
    mount "$@"
    HOSTILE_MOUNTS=("${@: -1}" "${HOSTILE_MOUNTS[@]}")
}

unmount_work_mounts() {
    local target
    for target in "${HOSTILE_MOUNTS[@]}"; do umount "$target" || true; done
}

# set_host_name NAME: the kernel's host name, whatever characters it holds (hostname(1) refuses some).
set_host_name() {
    printf '%s' "$1" >/proc/sys/kernel/hostname
}

# The hardware address, as ip writes it, and the address key of the nth test adapter (n from 1).
adapter_address() {
    printf '02:00:00:00:%02x:%02x' $(($1 / 256)) $(($1 % 256))
}
adapter_key() {
    printf '02000000%02X%02X' $(($1 / 256)) $(($1 % 256))
}

# add_adapters FIRST COUNT: the veth pairs hN (adapter FIRST, FIRST+2, ...) and pN (the next one
# each), COUNT adapters in all, made in one batch: a few hundred take well under a second.
add_adapters() {
    local n=$1 last=$(($1 + $2 - 1)) batch
    batch=$(mktemp -p "$E2E_WORK")
    while [ "$n" -lt "$last" ]; do
        printf 'link add h%d address 02:00:00:00:%02x:%02x type veth peer name p%d address 02:00:00:00:%02x:%02x\n' \
            "$n" $((n / 256)) $((n % 256)) "$n" $(((n + 1) / 256)) $(((n + 1) % 256))
        n=$((n + 2))
    done >"$batch"
    ip -batch "$batch"
}

# adapter_pairs FIRST COUNT: the KEY NAME pairs check_report expects for those adapters, in
# ADAPTER_PAIRS.
adapter_pairs() {
    local n=$1 last=$(($1 + $2 - 1)) key peer_key
    ADAPTER_PAIRS=()
    while [ "$n" -lt "$last" ]; do
        printf -v key '02000000%02X%02X' $((n / 256)) $((n % 256))
        printf -v peer_key '02000000%02X%02X' $(((n + 1) / 256)) $(((n + 1) % 256))
        ADAPTER_PAIRS+=("$key" "h$n" "$peer_key" "p$n")
        n=$((n + 2))
    done
}

# expect_run WHAT STATUS CONSOLE: the last run (STATUS_RUN, E2E_WORK/stdout and stderr) ended with
# STATUS and printed exactly CONSOLE (printf form) and nothing on standard error, which is where a
# sanitizer would report.
expect_run() {
    [ "$STATUS_RUN" = "$2" ] || { cat "$E2E_WORK/stderr" >&2; fail "$1: exit status $STATUS_RUN, expected $2"; }
    same_text "$3" "$E2E_WORK/stdout" "$1: console output"
    same_text '' "$E2E_WORK/stderr" "$1: standard error"
}

# folder_holds WHAT FOLDER [NAME]...: FOLDER holds exactly those names, nothing a run left behind.
folder_holds() {
    local what=$1 folder=$2 expected actual
    shift 2
    expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
    actual=$(ls -A "$folder" | LC_ALL=C sort)
    [ "$actual" = "$expected" ] || fail "$what: $folder holds: $(printf '[%s] ' $actual)"
}
