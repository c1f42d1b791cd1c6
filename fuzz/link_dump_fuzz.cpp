// The link dump's parser on any datagram: malformed, cut short, or interleaved with other requests'
// messages. It never reads outside the datagram (AddressSanitizer watches the input's exact
// buffer) and takes exactly the links a separate walk over the same bytes finds: each address
// whole, with the length of its attribute, or, when a message or attribute does not fit, the dump
// refused with the links of the whole messages before it.
#include "fuzz/fuzz_checks.h"
#include "platform/linux_interfaces.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The request the parser is told of; inputs that are to be taken as its reply carry these.
const std::uint32_t SEQUENCE = 1;
const std::uint32_t PORT = 0x4B56;

// Netlink is in the host's byte order; the fuzz builds run on x86-64.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the walk reads little-endian fields");

std::uint16_t u16_at(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }

std::uint32_t u32_at(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::size_t padded(std::size_t length) { return (length + 3) / 4 * 4; }

struct walk_result {
    link_dump_step step;
    int error;
    std::vector<linux_interface> links;
};

walk_result failed(walk_result result, int error) {
    result.step = LINK_DUMP_FAILED;
    result.error = error;
    return result;
}

int errno_of(std::uint32_t field) {
    std::int32_t value = static_cast<std::int32_t>(field);
    return value < 0 && value > -4096 ? -value : EPROTO;
}

// One link message's body (after its 16-byte header): false when an attribute does not fit.
bool walk_link(const std::uint8_t* body, std::size_t length, linux_interface& link) {
    if (length < 16) return false;
    link.type = u16_at(body + 2);
    link.index = static_cast<int>(u32_at(body + 4));
    link.flags = u32_at(body + 8);
    link.loopback = (link.flags & 0x8) != 0 || link.type == 772;
    std::size_t offset = 16;
    while (offset < length) {
        if (length - offset < 4) return false;
        std::size_t attribute_length = u16_at(body + offset);
        if (attribute_length < 4 || attribute_length > length - offset) return false;
        const std::uint8_t* payload = body + offset + 4;
        std::size_t payload_length = attribute_length - 4;
        switch (u16_at(body + offset + 2) & 0x3FFF) {
        case 1:  // IFLA_ADDRESS
            link.address.assign(payload, payload + payload_length);
            break;
        case 3: {  // IFLA_IFNAME
            std::size_t name_length = 0;
            while (name_length < payload_length && payload[name_length] != 0) ++name_length;
            link.name.assign(reinterpret_cast<const char*>(payload), name_length);
            break;
        }
        case 54:  // IFLA_PERM_ADDRESS
            link.permanent_address.assign(payload, payload + payload_length);
            break;
        }
        offset += padded(attribute_length);
    }
    return true;
}

// What the parser must make of the datagram, found by a walk of its own.
walk_result walk(const std::uint8_t* data, std::size_t size) {
    walk_result result = {LINK_DUMP_MORE, 0, {}};
    std::size_t offset = 0;
    while (offset < size) {
        if (size - offset < 16) return failed(result, EPROTO);
        std::size_t length = u32_at(data + offset);
        if (length < 16 || length > size - offset) return failed(result, EPROTO);
        const std::uint16_t type = u16_at(data + offset + 4);
        const std::uint16_t flags = u16_at(data + offset + 6);
        const bool ours = u32_at(data + offset + 8) == SEQUENCE && u32_at(data + offset + 12) == PORT;
        const std::uint8_t* body = data + offset + 16;
        offset += padded(length);
        if (!ours) continue;
        if (flags & 0x10) return failed(result, EAGAIN);  // NLM_F_DUMP_INTR
        if (type == 3) {                                   // NLMSG_DONE
            if (length >= 20 && u32_at(body) != 0) return failed(result, errno_of(u32_at(body)));
            result.step = LINK_DUMP_DONE;
            return result;
        }
        if (type == 2) return failed(result, length >= 20 ? errno_of(u32_at(body)) : EPROTO);  // NLMSG_ERROR
        if (type == 4) return failed(result, ENOBUFS);                                         // NLMSG_OVERRUN
        if (type == 16) {                                                                       // RTM_NEWLINK
            linux_interface link = {};
            if (!walk_link(body, length - 16, link)) return failed(result, EPROTO);
            result.links.push_back(link);
        }
    }
    return result;
}

bool same_link(const linux_interface& a, const linux_interface& b) {
    return a.name == b.name && a.index == b.index && a.type == b.type && a.flags == b.flags && a.address == b.address &&
           a.permanent_address == b.permanent_address && a.loopback == b.loopback;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<linux_interface> links;
    int error = -1;
    link_dump_step step = parse_link_dump(data, size, SEQUENCE, PORT, links, error);
    walk_result expected = walk(data, size);
    FUZZ_CHECK(step == expected.step);
    FUZZ_CHECK(error == expected.error);
    FUZZ_CHECK(links.size() == expected.links.size());
    for (std::size_t i = 0; i < links.size(); ++i) FUZZ_CHECK(same_link(links[i], expected.links[i]));
    return 0;
}
