// The machine as Linux shows it: the machine-id file, and the kernel's link table.
#include "machine.h"

#include "platform/linux_interfaces.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A machine-id file holds 32 hexadecimal digits and a line end; anything longer is no identity.
const std::size_t IDENTITY_FILE_MOST = 256;

// The first line of an identity file, without its line end. Opened without waiting (a FIFO
// planted there must not hold the run) and read only when it is a regular file.
machine_source read_identity_file(const char* path, std::string& line) {
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return errno == ENOENT || errno == ENOTDIR ? MACHINE_SOURCE_ABSENT : MACHINE_SOURCE_UNREADABLE;
    struct stat status;
    char text[IDENTITY_FILE_MOST];
    ssize_t length = -1;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        do {
            length = read(descriptor, text, sizeof text);
        } while (length < 0 && errno == EINTR);
    }
    close(descriptor);
    if (length < 0) return MACHINE_SOURCE_UNREADABLE;
    line.assign(text, static_cast<std::size_t>(length));
    line.erase(std::min(line.find('\n'), line.size()));
    return MACHINE_SOURCE_PRESENT;
}

// Takes the interface's addresses over: the interface is not used again.
machine_adapter adapter_of(linux_interface& interface) {
    machine_adapter adapter;
    adapter.address.swap(interface.address);
    adapter.loopback = interface.loopback;
    // Only a driver of a device registers a permanent address: veth, bridge, tun, ifb and the
    // like have none, whatever their name, index or current address.
    adapter.physical = !interface.permanent_address.empty();
    adapter.permanent_address.swap(interface.permanent_address);
    return adapter;
}

}  // namespace

// /etc/machine-id, else (absent or no valid identity, as on a first boot's "uninitialized") the
// copy D-Bus keeps. Either one that exists but cannot be read fails the read.
machine_source machine_installation_identity(std::string& identity) {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        machine_source source = read_identity_file(path, identity);
        std::string canonical;
        if (source == MACHINE_SOURCE_UNREADABLE) return source;
        if (source == MACHINE_SOURCE_PRESENT && canonical_installation_identity(identity, canonical)) return source;
    }
    return MACHINE_SOURCE_ABSENT;
}

bool machine_adapters(std::vector<machine_adapter>& adapters) {
    std::vector<linux_interface> interfaces;
    if (!read_linux_interfaces(interfaces)) return false;
    adapters.reserve(adapters.size() + interfaces.size());
    for (linux_interface& interface : interfaces) adapters.push_back(adapter_of(interface));
    return true;
}
