// What the identification service reads from the machine: one source per platform, and a fake
// in the tests.
#pragma once

#include <string>
#include <vector>

struct machine_adapter {
    std::vector<unsigned char> address;  // the current hardware address, any length
    bool loopback;
    // Hardware: on Linux an adapter whose driver registered a permanent address with the kernel,
    // on Windows a hardware interface.
    bool physical;
    std::vector<unsigned char> permanent_address;  // the burnt-in address, empty when there is none
};

// What reading one identity source found. A source that exists but cannot be read is not taken
// for an absent one: that would give this reader another identifier than one who can read it.
enum machine_source {
    MACHINE_SOURCE_PRESENT,
    MACHINE_SOURCE_ABSENT,      // not there, or holding no valid identity
    MACHINE_SOURCE_UNREADABLE   // there, but this process may not or cannot read it
};

// The installation's identity as the operating system stores it (Linux: the machine-id file;
// Windows: the MachineGuid registry value), set when present.
machine_source machine_installation_identity(std::string& identity);

// Appends every network adapter, up or down. False when the table cannot be read.
bool machine_adapters(std::vector<machine_adapter>& adapters);

// The test of a stored identity (identity.cpp) that the service and the readers share: sets it to
// its 32 lower-case hexadecimal digits (dashes, braces and line ends dropped); false when it is no
// valid identity (malformed, all zeros, or "uninitialized").
bool canonical_installation_identity(const std::string& stored, std::string& identity);
