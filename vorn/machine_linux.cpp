// The machine as Linux shows it: the machine-id file, and the link table with sysfs's details.
#include "machine.h"

#include "platform/linux_interfaces.h"

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// The file's first line, without its line end; false when it cannot be read or is empty.
// Plain reads: this runs a few times for every adapter.
bool read_first_line(const std::string& path, std::string& line) {
    int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    char text[256];
    ssize_t length = read(descriptor, text, sizeof text);
    close(descriptor);
    if (length <= 0) return false;
    line.assign(text, static_cast<std::size_t>(length));
    line.erase(std::min(line.find('\n'), line.size()));
    return !line.empty();
}

machine_adapter adapter_of(const linux_interface& interface) {
    machine_adapter adapter;
    adapter.address = interface.address;
    adapter.loopback = interface.loopback;
    adapter.physical = false;
    // A sysfs mounted for another network namespace may hold another interface of the same name.
    std::string folder = "/sys/class/net/" + interface.name + "/";
    std::string index;
    if (!read_first_line(folder + "ifindex", index) || index != std::to_string(interface.index)) return adapter;
    // Only an interface backed by a device has a "device" link; its uevent is always readable.
    std::string device;
    adapter.physical = read_first_line(folder + "device/uevent", device);
    std::string assign_type;
    // 0: the address is the one the hardware came with, not a random or assigned one.
    if (adapter.physical && read_first_line(folder + "addr_assign_type", assign_type) && assign_type == "0")
        adapter.permanent_address = interface.address;
    return adapter;
}

}  // namespace

bool machine_installation_identity(std::string& identity) {
    return read_first_line("/etc/machine-id", identity) || read_first_line("/var/lib/dbus/machine-id", identity);
}

bool machine_adapters(std::vector<machine_adapter>& adapters) {
    std::vector<linux_interface> interfaces;
    if (!read_linux_interfaces(interfaces)) return false;
    for (const linux_interface& interface : interfaces) adapters.push_back(adapter_of(interface));
    return true;
}
