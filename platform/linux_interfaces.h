// The network interfaces of this network namespace, read in one pass over the kernel's link table
// (an rtnetlink RTM_GETLINK dump).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct linux_interface {
    std::string name;
    int index;                           // the kernel's interface index
    unsigned short type;                 // the link type (ARPHRD_*)
    unsigned flags;                      // the interface flags (IFF_*)
    std::vector<unsigned char> address;  // the current hardware address, empty when it has none
    // The address the driver registered for the device, empty when the kernel holds none (veth,
    // bridge, tun, ifb and other software links).
    std::vector<unsigned char> permanent_address;
    bool loopback;
};

// Appends every interface, up or down, in the kernel's order; false (errno set) when the table
// cannot be read.
bool read_linux_interfaces(std::vector<linux_interface>& interfaces);

// What one datagram of the link dump's reply means for the dump.
enum link_dump_step {
    LINK_DUMP_MORE,    // its links are taken; the dump goes on in the next datagram
    LINK_DUMP_DONE,    // the dump ended (NLMSG_DONE) without an error
    LINK_DUMP_FAILED   // error tells why; links may hold part of the table
};

// Parses one datagram of the reply to the dump request numbered sequence, sent from port, and
// appends its links. Every message and attribute must lie whole inside its container, or the
// datagram is refused (EPROTO): an address is taken whole, with the length of its attribute, or
// not at all. Messages of another sequence or port are skipped, as are message types a link dump
// does not use. NLMSG_ERROR fails with its error; a dump the kernel marks as interrupted by a
// change of the table fails with EAGAIN; NLMSG_DONE ends the datagram, what follows it is ignored.
link_dump_step parse_link_dump(const unsigned char* data, std::size_t size, std::uint32_t sequence,
                               std::uint32_t port, std::vector<linux_interface>& links, int& error);

// True when a kernel of this release (uname's "5.10.0-8-amd64") reports permanent addresses in its
// link dump; older ones are asked link by link.
bool kernel_reports_permanent_address(const char* release);

// The permanent address of the named link through the SIOCETHTOOL request the kernel answers for
// any user; empty when the kernel holds none. False (errno set) when the request fails otherwise.
bool read_permanent_address_by_ethtool(int socket_descriptor, const std::string& name,
                                       std::vector<unsigned char>& address);
