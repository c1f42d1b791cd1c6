// The identification service: derives the composite identifier and lists the adapter addresses
// from what machine.h reads.
#include "vorn.h"

#include "hmac_sha256.h"
#include "machine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// A session reads the machine once, at its first query: every answer of the session comes from
// that one reading.
struct vorn_service {
    std::string application_id;
    unsigned blend;  // selected vorn_blend_attribute bits; 0 until vorn_blend_setup
    bool machine_read;  // the fields below hold the session's reading
    machine_source installation_source;
    std::string installation;  // the canonical identity, when present
    bool adapters_readable;
    std::vector<machine_adapter> adapters;
};

namespace {

const unsigned ADDRESS_BYTES = 6;
const unsigned COMPOSITE_BYTES = 16;
// Changing how the blend is written changes every identifier: bump the tag with it.
const char BLEND_TAG[] = "vorn-blend/1";

// A 6-byte address as a number that orders addresses as their bytes do, first byte first; 0 is
// the all-zero address.
std::uint64_t address_number(const std::vector<unsigned char>& bytes) {
    std::uint64_t number = 0;
    for (unsigned char byte : bytes) number = number << 8 | byte;
    return number;
}

const char UPPER_DIGITS[] = "0123456789ABCDEF";

void append_hex(std::string& text, const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        text += UPPER_DIGITS[bytes[i] >> 4];
        text += UPPER_DIGITS[bytes[i] & 0x0F];
    }
}

// An address number's 12 upper-case hexadecimal digits.
void append_address(std::string& text, std::uint64_t number) {
    for (int shift = 8 * (ADDRESS_BYTES - 1); shift >= 0; shift -= 8) {
        text += UPPER_DIGITS[(number >> (shift + 4)) & 0x0F];
        text += UPPER_DIGITS[(number >> shift) & 0x0F];
    }
}

// Reads both of the machine's sources into the session, unless an earlier query did.
void read_machine(vorn_service& service) {
    if (service.machine_read) return;
    std::string stored;
    machine_source source = machine_installation_identity(stored);
    if (source == MACHINE_SOURCE_PRESENT && !canonical_installation_identity(stored, service.installation))
        source = MACHINE_SOURCE_ABSENT;
    std::vector<machine_adapter> adapters;
    service.adapters_readable = machine_adapters(adapters);
    if (service.adapters_readable) service.adapters.swap(adapters);
    service.installation_source = source;
    service.machine_read = true;
}

// The smallest permanent 6-byte address of a physical adapter: the one attribute that tells apart
// machines cloned from one disk image. An adapter's current address never stands in for it.
machine_source hardware_identity(const vorn_service& service, std::string& identity) {
    if (!service.adapters_readable) return MACHINE_SOURCE_UNREADABLE;
    bool found = false;
    std::uint64_t smallest = 0;
    for (const machine_adapter& adapter : service.adapters) {
        if (!adapter.physical || adapter.loopback || adapter.permanent_address.size() != ADDRESS_BYTES) continue;
        std::uint64_t number = address_number(adapter.permanent_address);
        if (number == 0 || (found && number >= smallest)) continue;
        smallest = number;
        found = true;
    }
    if (!found) return MACHINE_SOURCE_ABSENT;
    identity.clear();
    append_address(identity, smallest);
    return MACHINE_SOURCE_PRESENT;
}

// Adds attribute to present when its source holds it; false when the source cannot be read.
bool take_attribute(machine_source source, unsigned attribute, unsigned& present) {
    if (source == MACHINE_SOURCE_PRESENT) present |= attribute;
    return source != MACHINE_SOURCE_UNREADABLE;
}

// The canonical text of the selected attributes that are present, with the mask of those present,
// so that a missing attribute never looks like another machine's present one. A selected source
// that cannot be read fails the blend rather than leave its attribute out: every reader of one
// machine gets the same identifier or none.
int blend_text(const vorn_service& service, std::string& blend) {
    const unsigned selected = service.blend;
    std::string hardware;
    unsigned present = 0;
    if ((selected & VORN_BLEND_INSTALLATION) &&
        !take_attribute(service.installation_source, VORN_BLEND_INSTALLATION, present))
        return VORN_ERROR_IDENTITY_UNREADABLE;
    if ((selected & VORN_BLEND_HARDWARE) &&
        !take_attribute(hardware_identity(service, hardware), VORN_BLEND_HARDWARE, present))
        return VORN_ERROR_IDENTITY_UNREADABLE;
    if (present == 0) return VORN_ERROR_NO_IDENTITY;
    blend = std::string(BLEND_TAG) + "\npresent=" + std::to_string(present) + "\n";
    if (present & VORN_BLEND_INSTALLATION) blend += "installation=" + service.installation + "\n";
    if (present & VORN_BLEND_HARDWARE) blend += "hardware=" + hardware + "\n";
    return VORN_OK;
}

// "COMPOSITE=" and the first 16 bytes of HMAC-SHA256(key: the blend, message: the application
// identifier): one-way, so the report never shows what the identifier is made of.
int composite_text(vorn_service& service, std::string& text) {
    if (service.blend == 0) return VORN_ERROR_NOT_PREPARED;
    read_machine(service);
    std::string blend;
    int status = blend_text(service, blend);
    if (status != VORN_OK) return status;
    unsigned char digest[HMAC_SHA256_SIZE];
    if (!hmac_sha256(blend, service.application_id, digest)) return VORN_ERROR_CRYPTO;
    text = "COMPOSITE=";
    append_hex(text, digest, COMPOSITE_BYTES);
    return VORN_OK;
}

int adapter_list_text(vorn_service& service, std::string& text) {
    read_machine(service);
    if (!service.adapters_readable) return VORN_ERROR_ADAPTERS_UNREADABLE;
    std::vector<std::uint64_t> addresses;  // made ascending and without duplicates, so runs agree
    addresses.reserve(service.adapters.size());
    for (const machine_adapter& adapter : service.adapters) {
        if (adapter.loopback || adapter.address.size() != ADDRESS_BYTES) continue;
        std::uint64_t number = address_number(adapter.address);
        if (number != 0) addresses.push_back(number);
    }
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    if (addresses.empty()) return VORN_ERROR_NO_ADAPTERS;
    // 315 addresses take 315 * 12 + 314 = 4094 characters; one more would not fit the text buffer.
    // Rather than a list that silently drops adapters, the query fails.
    const std::size_t length = addresses.size() * (ADDRESS_BYTES * 2 + 1) - 1;
    if (length >= VORN_TEXT_SIZE) return VORN_ERROR_ADAPTER_LIST_TOO_LONG;
    text.clear();
    text.reserve(length);
    for (std::uint64_t address : addresses) {
        if (!text.empty()) text += ' ';
        append_address(text, address);
    }
    return VORN_OK;
}

}  // namespace

extern "C" int vorn_attach(const char* application_id, vorn_handle* handle) {
    if (application_id == nullptr || application_id[0] == '\0' || handle == nullptr) return VORN_ERROR_INVALID_ARGUMENT;
    vorn_service* service = new (std::nothrow) vorn_service();  // nothing selected, nothing read yet
    if (service == nullptr) return VORN_ERROR_OUT_OF_MEMORY;
    service->application_id = application_id;
    *handle = service;
    return VORN_OK;
}

extern "C" int vorn_blend_setup(vorn_handle handle, unsigned attributes) {
    if (handle == nullptr || attributes == 0 || (attributes & ~static_cast<unsigned>(VORN_BLEND_ALL)) != 0)
        return VORN_ERROR_INVALID_ARGUMENT;
    handle->blend = attributes;
    return VORN_OK;
}

extern "C" int vorn_query(vorn_handle handle, int query, char* text) {
    if (handle == nullptr || text == nullptr) return VORN_ERROR_INVALID_ARGUMENT;
    std::string answer;
    int status = VORN_ERROR_UNKNOWN_QUERY;
    try {
        if (query == VORN_QUERY_COMPOSITE) status = composite_text(*handle, answer);
        if (query == VORN_QUERY_ADAPTER_LIST) status = adapter_list_text(*handle, answer);
    } catch (const std::bad_alloc&) {
        return VORN_ERROR_OUT_OF_MEMORY;  // a C caller cannot take an exception
    }
    if (status != VORN_OK) return status;
    std::memcpy(text, answer.c_str(), answer.size() + 1);
    return VORN_OK;
}

extern "C" void vorn_release(vorn_handle handle) { delete handle; }
