#include "linux_interfaces.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

namespace {

// The link type the kernel gives the loopback interface.
const unsigned short LOOPBACK_HARDWARE_TYPE = 772;

}  // namespace

bool read_linux_interfaces(std::vector<linux_interface>& interfaces) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    // Each interface has exactly one packet-family entry, whatever its state and addresses.
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
        const sockaddr_ll* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        std::size_t length = link->sll_halen < sizeof link->sll_addr ? link->sll_halen : sizeof link->sll_addr;
        linux_interface interface;
        interface.name = entry->ifa_name;
        interface.index = link->sll_ifindex;
        interface.address.assign(link->sll_addr, link->sll_addr + length);
        interface.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0 || link->sll_hatype == LOOPBACK_HARDWARE_TYPE;
        interfaces.push_back(interface);
    }
    freeifaddrs(list);
    return true;
}
