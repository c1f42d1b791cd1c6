// What the identification service reads from the machine: one source per platform, and a fake
// in the tests.
#pragma once

#include <string>
#include <vector>

struct machine_adapter {
    std::vector<unsigned char> address;  // the current hardware address, any length
    bool loopback;
    bool physical;                       // backed by a hardware device
    std::vector<unsigned char> permanent_address;  // the burnt-in address, empty when unknown
};

// The installation's identity as the operating system stores it (Linux: the machine-id file;
// Windows: the MachineGuid registry value). False when there is none.
bool machine_installation_identity(std::string& identity);

// Appends every network adapter, up or down. False when the table cannot be read.
bool machine_adapters(std::vector<machine_adapter>& adapters);
