// A machine for the service's tests: the installation identity and the adapter table are what the
// test sets, and either source can be absent or unreadable. fake_machine_reset() gives an empty
// machine.
#pragma once

#include "vorn/machine.h"

#include <string>
#include <vector>

struct fake_machine_state {
    machine_source identity_source;  // what machine_installation_identity answers
    std::string identity;            // what it reads when present, as the operating system stores it
    bool adapters_readable;          // false: machine_adapters fails
    std::vector<machine_adapter> adapters;
    unsigned identity_reads;  // calls of machine_installation_identity since the reset
    unsigned adapter_reads;   // calls of machine_adapters since the reset
};

// The state both seam functions read; tests change it directly.
fake_machine_state& fake_machine();

// No identity, a readable but empty adapter table.
void fake_machine_reset();
