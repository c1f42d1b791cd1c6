#include "linux_interfaces.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <net/if.h>
#include <net/if_arp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>
// After net/if.h, which the kernel's headers then leave its definitions.
#include <linux/ethtool.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sockios.h>

namespace {

// Netlink messages and their attributes start on 4-byte boundaries.
std::size_t aligned(std::size_t length) { return (length + 3) & ~static_cast<std::size_t>(3); }

// Reads a header from any position: a datagram's bytes need not be aligned for it.
template <typename T>
T read_at(const unsigned char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The errno an error field of the kernel's reply stands for: its negation, when it is one.
int errno_of(int kernel_error) { return kernel_error < 0 && kernel_error > -4096 ? -kernel_error : EPROTO; }

// Takes one attribute of a link message into link.
void take_link_attribute(unsigned short type, const unsigned char* payload, std::size_t size, linux_interface& link) {
    switch (type) {
    case IFLA_IFNAME:  // NUL-terminated
        link.name.assign(reinterpret_cast<const char*>(payload),
                         std::find(payload, payload + size, '\0') - payload);
        break;
    case IFLA_ADDRESS:
        link.address.assign(payload, payload + size);
        break;
    case IFLA_PERM_ADDRESS:
        link.permanent_address.assign(payload, payload + size);
        break;
    default:
        break;
    }
}

// The attributes take_link_attribute uses, as bits by type: a link's message carries some forty,
// and the others are only stepped over.
const std::uint64_t USED_ATTRIBUTES =
    std::uint64_t(1) << IFLA_IFNAME | std::uint64_t(1) << IFLA_ADDRESS | std::uint64_t(1) << IFLA_PERM_ADDRESS;
static_assert(IFLA_IFNAME < 64 && IFLA_ADDRESS < 64 && IFLA_PERM_ADDRESS < 64, "the used types fit the bits");

bool is_used_attribute(unsigned short type) { return type < 64 && ((USED_ATTRIBUTES >> type) & 1) != 0; }

// The longest hardware address the kernel holds (its MAX_ADDR_LEN; glibc's <net/if_arp.h> gives
// that name another value).
const std::uint32_t LONGEST_ADDRESS = 32;

// One RTM_NEWLINK message's body: the link's header and its attributes, each lying whole inside
// the body or the message is refused. A later attribute of the same type replaces an earlier one.
bool parse_link_message(const unsigned char* body, std::size_t size, linux_interface& link) {
    if (size < sizeof(ifinfomsg)) return false;
    const ifinfomsg header = read_at<ifinfomsg>(body);
    link.index = header.ifi_index;
    link.type = header.ifi_type;
    link.flags = header.ifi_flags;
    link.loopback = (header.ifi_flags & IFF_LOOPBACK) != 0 || header.ifi_type == ARPHRD_LOOPBACK;
    std::size_t at = aligned(sizeof(ifinfomsg));
    // The last attribute's padding may be missing, so at may step past size by up to 3 bytes.
    while (at < size) {
        if (size - at < sizeof(rtattr)) return false;
        const rtattr attribute = read_at<rtattr>(body + at);
        if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > size - at) return false;
        const unsigned short type = attribute.rta_type & NLA_TYPE_MASK;
        if (is_used_attribute(type))
            take_link_attribute(type, body + at + sizeof(rtattr), attribute.rta_len - sizeof(rtattr), link);
        at += aligned(attribute.rta_len);
    }
    return true;
}

// The dump request: every link, asking for nothing beyond its own attributes. The mask's
// RTEXT_FILTER_SKIP_STATS leaves out the address families' statistics (about a quarter of each
// link's message here); the link's own counters come whatever is asked.
struct link_dump_request {
    nlmsghdr header;
    ifinfomsg link;
    rtattr mask_attribute;
    std::uint32_t mask;
};

const std::uint32_t DUMP_SEQUENCE = 1;
// The kernel fills a dump's datagrams up to 32 KiB (less when the reader's buffer is smaller), and
// never splits a link's message: a link whose message alone is larger arrives cut short.
const std::size_t RECEIVE_SIZE = 32768;
// A dump the table's changes interrupted is made again, this many times in all.
const int DUMP_ATTEMPTS = 3;

bool send_link_dump_request(int socket_descriptor) {
    link_dump_request request;
    std::memset(&request, 0, sizeof request);
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = DUMP_SEQUENCE;
    request.link.ifi_family = AF_UNSPEC;
    request.mask_attribute.rta_len = sizeof request.mask_attribute + sizeof request.mask;
    request.mask_attribute.rta_type = IFLA_EXT_MASK;
    request.mask = RTEXT_FILTER_SKIP_STATS;
    sockaddr_nl kernel;
    std::memset(&kernel, 0, sizeof kernel);
    kernel.nl_family = AF_NETLINK;
    ssize_t sent;
    do {
        sent = sendto(socket_descriptor, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
                      sizeof kernel);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) return false;
    if (sent == static_cast<ssize_t>(sizeof request)) return true;
    errno = EIO;  // a netlink datagram goes whole or not at all
    return false;
}

// The port the kernel bound the socket to when it sent the request: its replies are addressed there.
bool socket_port(int socket_descriptor, std::uint32_t& port) {
    sockaddr_nl local;
    socklen_t size = sizeof local;
    if (getsockname(socket_descriptor, reinterpret_cast<sockaddr*>(&local), &size) != 0) return false;
    port = local.nl_pid;
    return true;
}

// Reads the dump's reply to its end. 0, or the errno that ended it.
int receive_link_dump(int socket_descriptor, std::uint32_t port, std::vector<linux_interface>& links) {
    // Not cleared: only what arrives is read.
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[RECEIVE_SIZE]);
    for (;;) {
        sockaddr_nl sender;
        std::memset(&sender, 0, sizeof sender);
        iovec part = {buffer.get(), RECEIVE_SIZE};
        msghdr message;
        std::memset(&message, 0, sizeof message);
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        ssize_t received = recvmsg(socket_descriptor, &message, 0);
        if (received < 0 && errno == EINTR) continue;
        if (received < 0) return errno;
        if ((message.msg_flags & MSG_TRUNC) != 0) return EMSGSIZE;  // a lost part of the table
        if (sender.nl_pid != 0) continue;  // not from the kernel: no part of the dump
        int error = 0;
        link_dump_step step =
            parse_link_dump(buffer.get(), static_cast<std::size_t>(received), DUMP_SEQUENCE, port, links, error);
        if (step == LINK_DUMP_DONE) return 0;
        if (step == LINK_DUMP_FAILED) return error;
    }
}

// Fills in the permanent addresses a kernel too old to report them in the dump holds.
int ask_permanent_addresses(int socket_descriptor, std::vector<linux_interface>& links) {
    for (linux_interface& link : links) {
        if (!link.permanent_address.empty()) continue;
        if (!read_permanent_address_by_ethtool(socket_descriptor, link.name, link.permanent_address)) return errno;
    }
    return 0;
}

// One dump of the link table. 0, or the errno that ended it.
int dump_link_table(bool ask_ethtool, std::vector<linux_interface>& links) {
    int socket_descriptor = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (socket_descriptor < 0) return errno;
    std::uint32_t port = 0;
    int error = 0;
    if (!send_link_dump_request(socket_descriptor) || !socket_port(socket_descriptor, port)) error = errno;
    if (error == 0) error = receive_link_dump(socket_descriptor, port, links);
    if (error == 0 && ask_ethtool) error = ask_permanent_addresses(socket_descriptor, links);
    close(socket_descriptor);
    return error;
}

}  // namespace

link_dump_step parse_link_dump(const unsigned char* data, std::size_t size, std::uint32_t sequence,
                               std::uint32_t port, std::vector<linux_interface>& links, int& error) {
    error = EPROTO;
    std::size_t at = 0;
    while (at < size) {
        if (size - at < sizeof(nlmsghdr)) return LINK_DUMP_FAILED;
        const nlmsghdr header = read_at<nlmsghdr>(data + at);
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > size - at) return LINK_DUMP_FAILED;
        const unsigned char* body = data + at + sizeof(nlmsghdr);
        const std::size_t body_size = header.nlmsg_len - sizeof(nlmsghdr);
        at += aligned(header.nlmsg_len);  // the last message's padding may be missing
        if (header.nlmsg_seq != sequence || header.nlmsg_pid != port) continue;  // another request's
        if ((header.nlmsg_flags & NLM_F_DUMP_INTR) != 0) {
            error = EAGAIN;
            return LINK_DUMP_FAILED;
        }
        switch (header.nlmsg_type) {
        case NLMSG_DONE:  // since Linux 4.x its body is the dump's own status
            if (body_size >= sizeof(int) && read_at<int>(body) != 0) {
                error = errno_of(read_at<int>(body));
                return LINK_DUMP_FAILED;
            }
            error = 0;
            return LINK_DUMP_DONE;
        case NLMSG_ERROR:
            if (body_size >= sizeof(int)) error = errno_of(read_at<int>(body));
            return LINK_DUMP_FAILED;
        case NLMSG_OVERRUN:
            error = ENOBUFS;
            return LINK_DUMP_FAILED;
        case RTM_NEWLINK:  // parsed in its place: a link refused is taken out again
            links.emplace_back();
            if (!parse_link_message(body, body_size, links.back())) {
                links.pop_back();
                return LINK_DUMP_FAILED;
            }
            break;
        default:  // NLMSG_NOOP, or a type the link dump does not use
            break;
        }
    }
    error = 0;
    return LINK_DUMP_MORE;
}

bool kernel_reports_permanent_address(const char* release) {
    // IFLA_PERM_ADDRESS came with Linux 5.6.
    char* end = nullptr;
    unsigned long major = std::strtoul(release, &end, 10);
    if (end == release || *end != '.') return false;
    const char* minor_text = end + 1;
    unsigned long minor = std::strtoul(minor_text, &end, 10);
    if (end == minor_text) return false;
    return major > 5 || (major == 5 && minor >= 6);
}

bool read_permanent_address_by_ethtool(int socket_descriptor, const std::string& name,
                                       std::vector<unsigned char>& address) {
    address.clear();
    // struct ethtool_perm_addr: the command, the room for the address, then the address.
    static_assert(offsetof(ethtool_perm_addr, data) == 2 * sizeof(std::uint32_t), "ethtool_perm_addr's layout");
    std::uint32_t request[2 + LONGEST_ADDRESS / sizeof(std::uint32_t)] = {ETHTOOL_GPERMADDR, LONGEST_ADDRESS};
    ifreq interface;
    std::memset(&interface, 0, sizeof interface);
    if (name.empty() || name.size() >= sizeof interface.ifr_name) {
        errno = ENODEV;
        return false;
    }
    std::memcpy(interface.ifr_name, name.c_str(), name.size());
    interface.ifr_data = reinterpret_cast<char*>(request);
    if (ioctl(socket_descriptor, SIOCETHTOOL, &interface) != 0)
        return errno == EOPNOTSUPP || errno == ENODEV;  // a link without ethtool, or gone since the dump
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(request + 2);
    std::size_t length = std::min(request[1], LONGEST_ADDRESS);
    // The kernel answers with zeros for a link whose driver registered no address.
    if (std::any_of(bytes, bytes + length, [](unsigned char byte) { return byte != 0; }))
        address.assign(bytes, bytes + length);
    return true;
}

bool read_linux_interfaces(std::vector<linux_interface>& interfaces) {
    // The kernel's release does not change while the process runs: asked once.
    static const bool ask_ethtool = [] {
        utsname system;
        return uname(&system) != 0 || !kernel_reports_permanent_address(system.release);
    }();
    int error = 0;
    for (int attempt = 0; attempt < DUMP_ATTEMPTS; ++attempt) {
        std::vector<linux_interface> links;
        error = dump_link_table(ask_ethtool, links);
        if (error == 0) {
            if (interfaces.empty()) {
                interfaces.swap(links);
            } else {
                interfaces.insert(interfaces.end(), std::make_move_iterator(links.begin()),
                                  std::make_move_iterator(links.end()));
            }
            return true;
        }
        if (error != EAGAIN) break;
    }
    errno = error;
    return false;
}
