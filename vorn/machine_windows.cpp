// The machine as Windows shows it: the installation's MachineGuid and the interface table.
#include "machine.h"

// The interface table's declarations need the socket headers first.
#include <winsock2.h>
#include <ws2ipdef.h>
#include <windows.h>
#include <iphlpapi.h>

namespace {

std::vector<unsigned char> bytes_of(const UCHAR* address, ULONG length) {
    if (length > IF_MAX_PHYS_ADDRESS_LENGTH) length = IF_MAX_PHYS_ADDRESS_LENGTH;
    return std::vector<unsigned char>(address, address + length);
}

}  // namespace

// A key or value that is not there is absent; one that denies access, or fails otherwise, is
// unreadable. A value too long for a GUID, or not a string, is there but no identity.
machine_source machine_installation_identity(std::string& identity) {
    HKEY key = nullptr;
    // The 64-bit view: a 32-bit build would otherwise read a redirected key.
    LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Cryptography", 0,
                                KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key);
    if (result == ERROR_FILE_NOT_FOUND) return MACHINE_SOURCE_ABSENT;
    if (result != ERROR_SUCCESS) return MACHINE_SOURCE_UNREADABLE;
    char value[128] = {};
    DWORD type = 0;
    DWORD size = sizeof value - 1;  // room for a NUL the registry may not have stored
    result = RegQueryValueExA(key, "MachineGuid", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (result == ERROR_FILE_NOT_FOUND || result == ERROR_MORE_DATA) return MACHINE_SOURCE_ABSENT;
    if (result != ERROR_SUCCESS) return MACHINE_SOURCE_UNREADABLE;
    if (type != REG_SZ) return MACHINE_SOURCE_ABSENT;
    identity.assign(value, strnlen(value, sizeof value));
    return MACHINE_SOURCE_PRESENT;
}

bool machine_adapters(std::vector<machine_adapter>& adapters) {
    MIB_IF_TABLE2* table = nullptr;
    if (GetIfTable2(&table) != NO_ERROR) return false;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IF_ROW2& row = table->Table[i];
        machine_adapter adapter;
        adapter.address = bytes_of(row.PhysicalAddress, row.PhysicalAddressLength);
        adapter.loopback = row.Type == IF_TYPE_SOFTWARE_LOOPBACK;
        adapter.physical = row.InterfaceAndOperStatusFlags.HardwareInterface;
        adapter.permanent_address = bytes_of(row.PermanentPhysicalAddress, row.PhysicalAddressLength);
        adapters.push_back(adapter);
    }
    FreeMibTable(table);
    return true;
}
