// The network interfaces of this network namespace, read once through the kernel's link table.
#pragma once

#include <string>
#include <vector>

struct linux_interface {
    std::string name;
    int index;                           // the kernel's interface index
    std::vector<unsigned char> address;  // the hardware address, empty when it has none
    bool loopback;
};

// Appends every interface, up or down, in the kernel's order; false (errno set) when the table
// cannot be read.
bool read_linux_interfaces(std::vector<linux_interface>& interfaces);
