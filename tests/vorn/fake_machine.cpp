#include "fake_machine.h"

namespace {

fake_machine_state state;

}  // namespace

fake_machine_state& fake_machine() { return state; }

void fake_machine_reset() {
    state.identity_source = MACHINE_SOURCE_ABSENT;
    state.identity.clear();
    state.adapters_readable = true;
    state.adapters.clear();
    state.identity_reads = 0;
    state.adapter_reads = 0;
}

machine_source machine_installation_identity(std::string& identity) {
    ++state.identity_reads;
    if (state.identity_source == MACHINE_SOURCE_PRESENT) identity = state.identity;
    return state.identity_source;
}

bool machine_adapters(std::vector<machine_adapter>& adapters) {
    ++state.adapter_reads;
    if (!state.adapters_readable) return false;
    adapters.insert(adapters.end(), state.adapters.begin(), state.adapters.end());
    return true;
}
