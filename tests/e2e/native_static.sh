#!/bin/bash
# The native executable as it ships: linked -static-pie, so starting it loads and relocates no shared
# library, and still position-independent, so its address is randomised.
source "$(dirname "$0")/lib.sh"
tool=$1
command -v readelf >/dev/null || skip "readelf is not installed"
header=$(readelf -h "$tool") || fail "readelf cannot read $tool"
grep -Eq '^ *Type: +DYN ' <<<"$header" || fail "not position-independent: $(grep Type: <<<"$header")"
segments=$(readelf -lW "$tool")
! grep -q 'INTERP' <<<"$segments" || fail "it names a program interpreter"
dynamic=$(readelf -dW "$tool")
! grep -q '(NEEDED)' <<<"$dynamic" || fail "it needs shared libraries: $(grep '(NEEDED)' <<<"$dynamic")"
echo "PASS"
