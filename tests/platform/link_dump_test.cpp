// The link dump's parser on replies built byte by byte: whole links taken, anything that does not
// fit refused, other requests' messages passed over, the kernel's errors and end passed on.
#include "platform/linux_interfaces.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> bytes;

const std::uint32_t SEQUENCE = 7;
const std::uint32_t PORT = 4242;

// The kernel's numbers, written out so that the test does not share the parser's headers.
const std::uint16_t TYPE_NOOP = 1, TYPE_ERROR = 2, TYPE_DONE = 3, TYPE_OVERRUN = 4, TYPE_NEWLINK = 16;
const std::uint16_t TYPE_NEWADDR = 20;
const std::uint16_t FLAG_MULTI = 0x2, FLAG_DUMP_INTR = 0x10;
const std::uint16_t ATTRIBUTE_ADDRESS = 1, ATTRIBUTE_NAME = 3, ATTRIBUTE_MTU = 4, ATTRIBUTE_PERM_ADDRESS = 54;
const std::uint16_t ATTRIBUTE_NESTED = 0x8000;
const unsigned FLAG_UP = 0x1, FLAG_LOOPBACK = 0x8;
const std::uint16_t LINK_ETHER = 1, LINK_INFINIBAND = 32, LINK_LOOPBACK = 772;

const bytes CURRENT = {0x02, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
const bytes PERMANENT = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5f};

void put16(bytes& out, std::uint16_t value) { out.insert(out.end(), {std::uint8_t(value), std::uint8_t(value >> 8)}); }

void put32(bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(std::uint8_t(value >> shift));
}

void pad(bytes& out) {
    while (out.size() % 4 != 0) out.push_back(0);
}

// An attribute: its length (header and payload, without padding), type and payload, padded.
bytes attribute(std::uint16_t type, const bytes& payload) {
    bytes out;
    put16(out, std::uint16_t(4 + payload.size()));
    put16(out, type);
    out.insert(out.end(), payload.begin(), payload.end());
    pad(out);
    return out;
}

bytes name_attribute(const std::string& name) {
    bytes payload(name.begin(), name.end());
    payload.push_back(0);
    return attribute(ATTRIBUTE_NAME, payload);
}

// The body of an RTM_NEWLINK message: the link's header, then the attributes.
bytes link_body(int index, std::uint16_t type, unsigned flags, const std::vector<bytes>& attributes) {
    bytes out = {0, 0};  // family, padding
    put16(out, type);
    put32(out, std::uint32_t(index));
    put32(out, flags);
    put32(out, 0);  // change mask
    for (const bytes& a : attributes) out.insert(out.end(), a.begin(), a.end());
    return out;
}

// A message: its header (length given, or the true one) and body, padded.
bytes message(std::uint16_t type, const bytes& body, std::uint16_t flags = FLAG_MULTI,
              std::uint32_t sequence = SEQUENCE, std::uint32_t port = PORT, std::uint32_t length = 0) {
    bytes out;
    put32(out, length != 0 ? length : std::uint32_t(16 + body.size()));
    put16(out, type);
    put16(out, flags);
    put32(out, sequence);
    put32(out, port);
    out.insert(out.end(), body.begin(), body.end());
    pad(out);
    return out;
}

bytes int_body(int value) {
    bytes out;
    put32(out, std::uint32_t(value));
    return out;
}

bytes eth0_body() {
    return link_body(2, LINK_ETHER, FLAG_UP,
                     {name_attribute("eth0"), attribute(ATTRIBUTE_MTU, int_body(1500)),
                      attribute(ATTRIBUTE_ADDRESS, CURRENT), attribute(ATTRIBUTE_PERM_ADDRESS, PERMANENT)});
}

bytes veth_body() {
    return link_body(3, LINK_ETHER, 0, {name_attribute("veth0"), attribute(ATTRIBUTE_ADDRESS, CURRENT)});
}

bytes join(const std::vector<bytes>& parts) {
    bytes out;
    for (const bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

linux_interface link(const std::string& name, int index, std::uint16_t type, unsigned flags, const bytes& address,
                     const bytes& permanent) {
    return {name, index, type, flags, address, permanent, (flags & FLAG_LOOPBACK) != 0 || type == LINK_LOOPBACK};
}

const linux_interface ETH0 = link("eth0", 2, LINK_ETHER, FLAG_UP, CURRENT, PERMANENT);
const linux_interface VETH0 = link("veth0", 3, LINK_ETHER, 0, CURRENT, {});

std::string describe(const linux_interface& l) {
    std::string text = l.name + " #" + std::to_string(l.index) + " type " + std::to_string(l.type) + " flags " +
                       std::to_string(l.flags) + (l.loopback ? " loopback" : "") + " address";
    for (unsigned char b : l.address) text += " " + std::to_string(b);
    text += " permanent";
    for (unsigned char b : l.permanent_address) text += " " + std::to_string(b);
    return text;
}

std::vector<std::string> describe(const std::vector<linux_interface>& links) {
    std::vector<std::string> texts;
    for (const linux_interface& l : links) texts.push_back(describe(l));
    return texts;
}

struct parse_result {
    link_dump_step step;
    int error;
    std::vector<linux_interface> links;
};

// Parses a copy of the datagram that is exactly its size, so that a read past it is caught by
// the sanitizer build.
parse_result parse(const bytes& datagram) {
    parse_result result = {LINK_DUMP_MORE, -1, {}};
    std::unique_ptr<unsigned char[]> copy(new unsigned char[datagram.size() + 1]);
    if (!datagram.empty()) std::memcpy(copy.get(), datagram.data(), datagram.size());
    result.step = parse_link_dump(copy.get(), datagram.size(), SEQUENCE, PORT, result.links, result.error);
    return result;
}

struct parse_case {
    const char* name;
    bytes datagram;
    link_dump_step step;
    int error;
    std::vector<linux_interface> links;
};

TEST(LinkDump, ParsesEachDatagramOfTheReply) {
    bytes cut_attribute = message(TYPE_NEWLINK, eth0_body());
    cut_attribute[16 + 16] = 200;  // the name attribute claims more than its message holds
    bytes unpadded = message(TYPE_NEWLINK, link_body(5, LINK_ETHER, 0, {name_attribute("eth0")}));
    unpadded.resize(16 + 16 + 9);  // the last attribute's (and message's) padding left off
    unpadded[0] = std::uint8_t(unpadded.size());
    const bytes infiniband_address(20, 0xAB);
    bytes no_nul_name = attribute(ATTRIBUTE_NAME, {'w', 'l', 'a', 'n'});

    const parse_case cases[] = {
        {"a link with both addresses", message(TYPE_NEWLINK, eth0_body()), LINK_DUMP_MORE, 0, {ETH0}},
        {"a link without a permanent address", message(TYPE_NEWLINK, veth_body()), LINK_DUMP_MORE, 0, {VETH0}},
        {"two links in one datagram, then the end",
         join({message(TYPE_NEWLINK, eth0_body()), message(TYPE_NEWLINK, veth_body()),
               message(TYPE_DONE, int_body(0))}),
         LINK_DUMP_DONE, 0, {ETH0, VETH0}},
        {"the end alone, with its status", message(TYPE_DONE, int_body(0)), LINK_DUMP_DONE, 0, {}},
        {"the end of an older kernel, without a status", message(TYPE_DONE, {}), LINK_DUMP_DONE, 0, {}},
        {"what follows the end is not read",
         join({message(TYPE_DONE, int_body(0)), message(TYPE_NEWLINK, eth0_body()), bytes{1, 2, 3}}), LINK_DUMP_DONE, 0,
         {}},
        {"the end with an error", join({message(TYPE_NEWLINK, eth0_body()), message(TYPE_DONE, int_body(-EMSGSIZE))}),
         LINK_DUMP_FAILED, EMSGSIZE, {ETH0}},
        {"an error message", message(TYPE_ERROR, join({int_body(-EPERM), bytes(16, 0)})), LINK_DUMP_FAILED, EPERM, {}},
        {"an error message without its error", message(TYPE_ERROR, {0xff, 0xff}), LINK_DUMP_FAILED, EPROTO, {}},
        {"an error message with no errno", message(TYPE_ERROR, int_body(-100000)), LINK_DUMP_FAILED, EPROTO, {}},
        {"an overrun", message(TYPE_OVERRUN, {}), LINK_DUMP_FAILED, ENOBUFS, {}},
        {"a dump the table's change interrupted", message(TYPE_NEWLINK, eth0_body(), FLAG_MULTI | FLAG_DUMP_INTR),
         LINK_DUMP_FAILED, EAGAIN, {}},
        {"an attribute longer than its message", cut_attribute, LINK_DUMP_FAILED, EPROTO, {}},
        {"an attribute shorter than its header",
         message(TYPE_NEWLINK, link_body(2, LINK_ETHER, 0, {bytes{2, 0, 1, 0}})), LINK_DUMP_FAILED, EPROTO, {}},
        {"an attribute header cut short",
         message(TYPE_NEWLINK, join({link_body(2, LINK_ETHER, 0, {}), bytes{8, 0}}), FLAG_MULTI, SEQUENCE, PORT,
                 16 + 16 + 2),
         LINK_DUMP_FAILED, EPROTO, {}},
        {"a message length past the datagram",
         message(TYPE_NEWLINK, eth0_body(), FLAG_MULTI, SEQUENCE, PORT, std::uint32_t(16 + eth0_body().size() + 4)),
         LINK_DUMP_FAILED, EPROTO, {}},
        {"a message length shorter than its header", message(TYPE_NEWLINK, {}, FLAG_MULTI, SEQUENCE, PORT, 12),
         LINK_DUMP_FAILED, EPROTO, {}},
        {"a link message without the link's header", message(TYPE_NEWLINK, bytes(12, 0)), LINK_DUMP_FAILED, EPROTO, {}},
        {"a message header cut short after a whole link", join({message(TYPE_NEWLINK, eth0_body()), bytes(12, 0)}),
         LINK_DUMP_FAILED, EPROTO, {ETH0}},
        {"the last attribute and message without their padding", unpadded, LINK_DUMP_MORE, 0,
         {link("eth0", 5, LINK_ETHER, 0, {}, {})}},
        {"another request's messages, its end and its error passed over",
         join({message(TYPE_NEWLINK, veth_body(), FLAG_MULTI, SEQUENCE + 1),
               message(TYPE_DONE, int_body(0), 0, SEQUENCE + 1),
               message(TYPE_ERROR, int_body(-EPERM), 0, SEQUENCE, PORT + 1), message(TYPE_NEWLINK, eth0_body())}),
         LINK_DUMP_MORE, 0, {ETH0}},
        {"messages a link dump does not use passed over",
         join({message(TYPE_NOOP, {}), message(TYPE_NEWADDR, bytes(8, 0)), message(TYPE_NEWLINK, veth_body())}),
         LINK_DUMP_MORE, 0, {VETH0}},
        {"loopback by its flag or by its type",
         join({message(TYPE_NEWLINK, link_body(1, LINK_ETHER, FLAG_LOOPBACK, {name_attribute("lo")})),
               message(TYPE_NEWLINK, link_body(9, LINK_LOOPBACK, 0, {name_attribute("lo9")}))}),
         LINK_DUMP_MORE, 0,
         {link("lo", 1, LINK_ETHER, FLAG_LOOPBACK, {}, {}), link("lo9", 9, LINK_LOOPBACK, 0, {}, {})}},
        {"a 20-byte address kept whole",
         message(TYPE_NEWLINK, link_body(4, LINK_INFINIBAND, 0,
                                         {name_attribute("ib0"), attribute(ATTRIBUTE_ADDRESS, infiniband_address),
                                          attribute(ATTRIBUTE_PERM_ADDRESS, infiniband_address)})),
         LINK_DUMP_MORE, 0, {link("ib0", 4, LINK_INFINIBAND, 0, infiniband_address, infiniband_address)}},
        {"a later attribute replaces an earlier one; flag bits of the type ignored",
         message(TYPE_NEWLINK,
                 link_body(2, LINK_ETHER, 0,
                           {no_nul_name, attribute(ATTRIBUTE_ADDRESS, PERMANENT), attribute(ATTRIBUTE_ADDRESS, CURRENT),
                            attribute(ATTRIBUTE_PERM_ADDRESS | ATTRIBUTE_NESTED, PERMANENT)})),
         LINK_DUMP_MORE, 0, {link("wlan", 2, LINK_ETHER, 0, CURRENT, PERMANENT)}},
        {"an empty address", message(TYPE_NEWLINK, link_body(6, LINK_ETHER, 0, {attribute(ATTRIBUTE_ADDRESS, {})})),
         LINK_DUMP_MORE, 0, {link("", 6, LINK_ETHER, 0, {}, {})}},
        {"an empty datagram", {}, LINK_DUMP_MORE, 0, {}},
    };
    for (const parse_case& c : cases) {
        SCOPED_TRACE(c.name);
        parse_result result = parse(c.datagram);
        EXPECT_EQ(result.step, c.step);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(describe(result.links), describe(c.links));
    }
}

TEST(LinkDump, ReadsAReplyInSeveralDatagramsToItsEnd) {
    const bytes datagrams[] = {
        join({message(TYPE_NEWLINK, eth0_body()), message(TYPE_NEWLINK, veth_body())}),
        message(TYPE_NEWLINK, link_body(4, LINK_ETHER, 0, {name_attribute("br0")})),
        message(TYPE_DONE, int_body(0)),
    };
    std::vector<linux_interface> links;
    int error = -1;
    EXPECT_EQ(parse_link_dump(datagrams[0].data(), datagrams[0].size(), SEQUENCE, PORT, links, error), LINK_DUMP_MORE);
    EXPECT_EQ(parse_link_dump(datagrams[1].data(), datagrams[1].size(), SEQUENCE, PORT, links, error), LINK_DUMP_MORE);
    EXPECT_EQ(parse_link_dump(datagrams[2].data(), datagrams[2].size(), SEQUENCE, PORT, links, error), LINK_DUMP_DONE);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(describe(links), describe({ETH0, VETH0, link("br0", 4, LINK_ETHER, 0, {}, {})}));
}

TEST(LinkDump, KnowsWhichKernelsReportPermanentAddresses) {
    struct release_case {
        const char* release;
        bool reports;
    };
    const release_case cases[] = {
        {"5.6.0", true},   {"5.6", true},          {"5.10.0-8-amd64", true}, {"6.1.0-18-cloud-amd64", true},
        {"10.0.1", true},  {"5.5.19", false},      {"5.4.0-150-generic", false}, {"4.19.0-21-amd64", false},
        {"3.10.0", false}, {"5", false},           {"5.", false},            {"", false},
        {"linux", false},
    };
    for (const release_case& c : cases) {
        SCOPED_TRACE(c.release);
        EXPECT_EQ(kernel_reports_permanent_address(c.release), c.reports);
    }
}

}  // namespace
