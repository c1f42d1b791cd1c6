// Whether a stored installation identity is one: the service blends it, and the Linux reader
// falls back to another file when it is not.
#include "machine.h"

#include <algorithm>

namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

// The installation identity as 32 lower-case hexadecimal digits, from a machine-id file's line or
// a GUID: dashes and braces dropped, line end trimmed. False when it is no usable identity:
// malformed, all zeros, or "uninitialized" (a machine-id not yet set on first boot).
bool canonical_installation_identity(const std::string& stored, std::string& identity) {
    identity.clear();
    for (char c : stored) {
        if (c == '-' || c == '{' || c == '}' || c == '\n' || c == '\r') continue;
        identity += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (identity.size() != 32 || !std::all_of(identity.begin(), identity.end(), is_hex_digit)) return false;
    return identity.find_first_not_of('0') != std::string::npos;
}
