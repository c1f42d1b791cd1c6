// The machine as Linux shows it: the machine-id file, and the link table with sysfs's details.
#include "machine.h"

#include "platform/linux_interfaces.h"

#include <fstream>
#include <string>

namespace {

bool read_first_line(const std::string& path, std::string& line) {
    std::ifstream file(path);
    return std::getline(file, line) && !line.empty();
}

// The interface's sysfs attribute, when sysfs shows this network namespace's interface of that
// name: a sysfs mounted for another namespace may hold an interface of the same name.
bool read_sysfs_attribute(const linux_interface& interface, const char* attribute, std::string& value) {
    std::string folder = "/sys/class/net/" + interface.name + "/";
    std::string index;
    return read_first_line(folder + "ifindex", index) && index == std::to_string(interface.index) &&
           read_first_line(folder + attribute, value);
}

machine_adapter adapter_of(const linux_interface& interface) {
    machine_adapter adapter;
    adapter.address = interface.address;
    adapter.loopback = interface.loopback;
    std::string device_type;
    // Only an interface backed by a device has a "device" link; its uevent is always readable.
    adapter.physical = read_sysfs_attribute(interface, "device/uevent", device_type);
    std::string assign_type;
    // 0: the address is the one the hardware came with, not a random or assigned one.
    if (read_sysfs_attribute(interface, "addr_assign_type", assign_type) && assign_type == "0")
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
