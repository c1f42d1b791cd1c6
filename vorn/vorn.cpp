// The identification service: derives the composite identifier and lists the adapter addresses
// from what machine.h reads.
#include "vorn.h"

#include "hmac_sha256.h"
#include "machine.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

struct vorn_service {
    std::string application_id;
    unsigned blend;  // selected vorn_blend_attribute bits; 0 until vorn_blend_setup
};

namespace {

const unsigned ADDRESS_BYTES = 6;
const unsigned COMPOSITE_BYTES = 16;
// Changing how the blend is written changes every identifier: bump the tag with it.
const char BLEND_TAG[] = "vorn-blend/1";

typedef std::vector<unsigned char> address_bytes;

std::string hex_text(const unsigned char* bytes, std::size_t count, const char* digits) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

std::string upper_hex(const address_bytes& bytes) { return hex_text(bytes.data(), bytes.size(), "0123456789ABCDEF"); }

bool all_zero(const address_bytes& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](unsigned char byte) { return byte == 0; });
}

machine_source installation_identity(std::string& identity) {
    std::string stored;
    machine_source source = machine_installation_identity(stored);
    if (source == MACHINE_SOURCE_PRESENT && !canonical_installation_identity(stored, identity))
        return MACHINE_SOURCE_ABSENT;
    return source;
}

// The smallest permanent 6-byte address of a physical adapter: the one attribute that tells apart
// machines cloned from one disk image. An adapter's current address never stands in for it.
machine_source hardware_identity(std::string& identity) {
    std::vector<machine_adapter> adapters;
    if (!machine_adapters(adapters)) return MACHINE_SOURCE_UNREADABLE;
    std::set<address_bytes> permanent;
    for (const machine_adapter& adapter : adapters) {
        const address_bytes& address = adapter.permanent_address;
        if (adapter.physical && !adapter.loopback && address.size() == ADDRESS_BYTES && !all_zero(address))
            permanent.insert(address);
    }
    if (permanent.empty()) return MACHINE_SOURCE_ABSENT;
    identity = upper_hex(*permanent.begin());
    return MACHINE_SOURCE_PRESENT;
}

// Adds attribute to present when its source holds it; false when the source cannot be read.
bool read_attribute(machine_source (*read)(std::string&), unsigned attribute, std::string& value, unsigned& present) {
    machine_source source = read(value);
    if (source == MACHINE_SOURCE_PRESENT) present |= attribute;
    return source != MACHINE_SOURCE_UNREADABLE;
}

// The canonical text of the selected attributes that are present, with the mask of those present,
// so that a missing attribute never looks like another machine's present one. A selected source
// that cannot be read fails the blend rather than leave its attribute out: every reader of one
// machine gets the same identifier or none.
int blend_text(unsigned selected, std::string& blend) {
    std::string installation;
    std::string hardware;
    unsigned present = 0;
    if ((selected & VORN_BLEND_INSTALLATION) &&
        !read_attribute(installation_identity, VORN_BLEND_INSTALLATION, installation, present))
        return VORN_ERROR_IDENTITY_UNREADABLE;
    if ((selected & VORN_BLEND_HARDWARE) && !read_attribute(hardware_identity, VORN_BLEND_HARDWARE, hardware, present))
        return VORN_ERROR_IDENTITY_UNREADABLE;
    if (present == 0) return VORN_ERROR_NO_IDENTITY;
    blend = std::string(BLEND_TAG) + "\npresent=" + std::to_string(present) + "\n";
    if (present & VORN_BLEND_INSTALLATION) blend += "installation=" + installation + "\n";
    if (present & VORN_BLEND_HARDWARE) blend += "hardware=" + hardware + "\n";
    return VORN_OK;
}

// "COMPOSITE=" and the first 16 bytes of HMAC-SHA256(key: the blend, message: the application
// identifier): one-way, so the report never shows what the identifier is made of.
int composite_text(const vorn_service& service, std::string& text) {
    if (service.blend == 0) return VORN_ERROR_NOT_PREPARED;
    std::string blend;
    int status = blend_text(service.blend, blend);
    if (status != VORN_OK) return status;
    unsigned char digest[HMAC_SHA256_SIZE];
    if (!hmac_sha256(blend, service.application_id, digest)) return VORN_ERROR_CRYPTO;
    text = "COMPOSITE=" + hex_text(digest, COMPOSITE_BYTES, "0123456789ABCDEF");
    return VORN_OK;
}

int adapter_list_text(std::string& text) {
    std::vector<machine_adapter> adapters;
    if (!machine_adapters(adapters)) return VORN_ERROR_ADAPTERS_UNREADABLE;
    std::set<address_bytes> addresses;  // ascending and without duplicates, so runs agree
    for (const machine_adapter& adapter : adapters) {
        if (!adapter.loopback && adapter.address.size() == ADDRESS_BYTES && !all_zero(adapter.address))
            addresses.insert(adapter.address);
    }
    if (addresses.empty()) return VORN_ERROR_NO_ADAPTERS;
    // 315 addresses take 315 * 12 + 314 = 4094 characters; one more would not fit the text buffer.
    // Rather than a list that silently drops adapters, the query fails.
    if (addresses.size() * (ADDRESS_BYTES * 2 + 1) - 1 >= VORN_TEXT_SIZE) return VORN_ERROR_ADAPTER_LIST_TOO_LONG;
    text.clear();
    for (const address_bytes& address : addresses) {
        if (!text.empty()) text += ' ';
        text += upper_hex(address);
    }
    return VORN_OK;
}

}  // namespace

extern "C" int vorn_attach(const char* application_id, vorn_handle* handle) {
    if (application_id == nullptr || application_id[0] == '\0' || handle == nullptr) return VORN_ERROR_INVALID_ARGUMENT;
    vorn_service* service = new (std::nothrow) vorn_service;
    if (service == nullptr) return VORN_ERROR_OUT_OF_MEMORY;
    service->application_id = application_id;
    service->blend = 0;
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
        if (query == VORN_QUERY_ADAPTER_LIST) status = adapter_list_text(answer);
    } catch (const std::bad_alloc&) {
        return VORN_ERROR_OUT_OF_MEMORY;  // a C caller cannot take an exception
    }
    if (status != VORN_OK) return status;
    std::memcpy(text, answer.c_str(), answer.size() + 1);
    return VORN_OK;
}

extern "C" void vorn_release(vorn_handle handle) { delete handle; }
