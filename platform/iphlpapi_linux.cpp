// IP Helper stand-in: the adapter table as a chain of records in the caller's buffer.
#include "linux_interfaces.h"
#include "standin.h"

#include <algorithm>
#include <cstring>

ULONG GetAdaptersInfo(IP_ADAPTER_INFO* buffer, ULONG* size) {
    if (size == nullptr) return ERROR_INVALID_PARAMETER;
    std::vector<linux_interface> interfaces;
    if (!read_linux_interfaces(interfaces)) return ERROR_NOT_SUPPORTED;
    interfaces.erase(std::remove_if(interfaces.begin(), interfaces.end(),
                                    [](const linux_interface& interface) { return interface.loopback; }),
                     interfaces.end());
    if (interfaces.empty()) return ERROR_NO_DATA;
    ULONG needed = static_cast<ULONG>(interfaces.size() * sizeof(IP_ADAPTER_INFO));
    if (buffer == nullptr || *size < needed) {
        *size = needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memset(buffer, 0, needed);
    for (std::size_t i = 0; i < interfaces.size(); ++i) {
        IP_ADAPTER_INFO& record = buffer[i];
        record.Next = i + 1 < interfaces.size() ? &buffer[i + 1] : nullptr;
        std::strncpy(record.Description, interfaces[i].name.c_str(), sizeof record.Description - 1);
        record.AddressLength = static_cast<UINT>(std::min(interfaces[i].address.size(), sizeof record.Address));
        std::memcpy(record.Address, interfaces[i].address.data(), record.AddressLength);
    }
    return NO_ERROR;
}
