// The identification service on any machine: any adapters (any address length, loopback or not,
// hundreds of them) and any stored installation identity, present, absent or unreadable. The
// adapter list never passes 4095 characters, never holds part of an address and names exactly the
// machine's distinct 6-byte addresses, or the query fails and leaves the buffer alone; the
// composite identifier has its form, or the query fails with the status the machine calls for.
// The list then goes through format_mac_lines with the same machine's adapter table.
#include "fuzz/fuzz_checks.h"
#include "src/Korvastelin.h"
#include "tests/tool/fake_win32.h"
#include "tests/vorn/fake_machine.h"
#include "vorn/vorn.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

namespace {

const std::size_t MOST_ADAPTERS = 5000;
const std::size_t MOST_LISTED = 315;  // 315 * 12 + 314 blanks = 4094 characters
const unsigned char UNTOUCHED = 0xA5;

typedef std::vector<unsigned char> bytes;

bytes to_bytes(const std::string& text) { return bytes(text.begin(), text.end()); }

// Adapters from the input. A kind byte with its top bit set makes a run of 1 to 256 adapters
// whose 6-byte addresses count up from a base address in their last two bytes (wrapping round);
// otherwise it makes one adapter with an address of 0 to 16 bytes and a permanent address of 0
// to 8. The kind's low bits: loopback, physical, and for a run, permanent address as current.
std::vector<machine_adapter> read_adapters(InputReader& input) {
    std::vector<machine_adapter> adapters;
    while (!input.empty() && adapters.size() < MOST_ADAPTERS) {
        std::uint8_t kind = input.byte();
        machine_adapter adapter;
        adapter.loopback = (kind & 1) != 0;
        adapter.physical = (kind & 2) != 0;
        if ((kind & 0x80) == 0) {
            adapter.address = to_bytes(input.bytes(input.byte() % 17));
            adapter.permanent_address = to_bytes(input.bytes(input.byte() % 9));
            adapters.push_back(adapter);
            continue;
        }
        std::size_t count = input.byte() + 1u;
        bytes base = to_bytes(input.bytes(6));
        base.resize(6, 0);
        for (std::size_t i = 0; i < count && adapters.size() < MOST_ADAPTERS; ++i) {
            unsigned serial = ((base[4] << 8) | base[5]) + static_cast<unsigned>(i);
            adapter.address = base;
            adapter.address[4] = static_cast<unsigned char>(serial >> 8);
            adapter.address[5] = static_cast<unsigned char>(serial);
            adapter.permanent_address = (kind & 4) != 0 ? adapter.address : bytes();
            adapters.push_back(adapter);
        }
    }
    return adapters;
}

// The addresses the list must name: 6 bytes, not all zero, not loopback; ascending, each once.
std::vector<std::string> listed_addresses(const std::vector<machine_adapter>& adapters) {
    std::set<std::string> keys;
    for (const machine_adapter& adapter : adapters) {
        if (adapter.loopback || adapter.address.size() != 6) continue;
        if (adapter.address == bytes(6, 0)) continue;
        IP_ADAPTER_INFO record = fake::adapter("", adapter.address);
        keys.insert(expected_key(record));
    }
    return std::vector<std::string>(keys.begin(), keys.end());
}

// A stored identity the composite identifier must accept: 32 hexadecimal digits, not all zero,
// once dashes, braces and line ends are dropped.
bool usable_identity(const std::string& stored) {
    std::string digits;
    for (char c : stored) {
        if (c != '-' && c != '{' && c != '}' && c != '\r' && c != '\n') digits += c;
    }
    return digits.size() == 32 && digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos &&
           digits.find_first_not_of('0') != std::string::npos;
}

bool untouched(const char* buffer) {
    return std::all_of(buffer, buffer + VORN_TEXT_SIZE,
                       [](char c) { return static_cast<unsigned char>(c) == UNTOUCHED; });
}

// A heap buffer of exactly the service's size, so that a write past it is caught.
std::unique_ptr<char[]> service_buffer() {
    std::unique_ptr<char[]> buffer(new char[VORN_TEXT_SIZE]);
    std::memset(buffer.get(), UNTOUCHED, VORN_TEXT_SIZE);
    return buffer;
}

// Whether any adapter holds what the composite's hardware part takes: a physical, not loopback
// adapter's permanent address of 6 bytes, not all zero.
bool has_hardware_identity(const std::vector<machine_adapter>& adapters) {
    for (const machine_adapter& adapter : adapters) {
        if (adapter.physical && !adapter.loopback && adapter.permanent_address.size() == 6 &&
            adapter.permanent_address != bytes(6, 0))
            return true;
    }
    return false;
}

// The composite query's status on the fake machine: a source that cannot be read fails it, even
// when the other holds its attribute.
int expected_composite_status() {
    const fake_machine_state& machine = fake_machine();
    if (machine.identity_source == MACHINE_SOURCE_UNREADABLE || !machine.adapters_readable)
        return VORN_ERROR_IDENTITY_UNREADABLE;
    if (machine.identity_source == MACHINE_SOURCE_PRESENT && usable_identity(machine.identity)) return VORN_OK;
    return has_hardware_identity(machine.adapters) ? VORN_OK : VORN_ERROR_NO_IDENTITY;
}

void check_composite(vorn_handle service) {
    std::unique_ptr<char[]> first = service_buffer();
    int status = vorn_query(service, VORN_QUERY_COMPOSITE, first.get());
    FUZZ_CHECK(status == expected_composite_status());
    if (status != VORN_OK) {
        FUZZ_CHECK(untouched(first.get()));
        return;
    }
    FUZZ_CHECK(std::memchr(first.get(), '\0', VORN_TEXT_SIZE) != nullptr);
    std::string text = first.get();
    FUZZ_CHECK(text.size() == 42 && text.compare(0, 10, "COMPOSITE=") == 0 && upper_hex(text.substr(10)));
    std::unique_ptr<char[]> second = service_buffer();
    FUZZ_CHECK(vorn_query(service, VORN_QUERY_COMPOSITE, second.get()) == VORN_OK && text == second.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    reset_fakes();
    InputReader input(data, size);
    std::uint8_t readable = input.byte();
    // Bit 0: the identity is present (else absent); bit 2: its source is unreadable; bit 1: the
    // adapter table is readable.
    fake_machine().identity_source = (readable & 4) != 0   ? MACHINE_SOURCE_UNREADABLE
                                     : (readable & 1) != 0 ? MACHINE_SOURCE_PRESENT
                                                           : MACHINE_SOURCE_ABSENT;
    fake_machine().adapters_readable = (readable & 2) != 0;
    fake_machine().identity = input.bytes(input.byte() % 64);
    fake_machine().adapters = read_adapters(input);
    const std::vector<machine_adapter>& adapters = fake_machine().adapters;

    vorn_handle service = nullptr;
    FUZZ_CHECK(vorn_attach("Korvastelin", &service) == VORN_OK);
    FUZZ_CHECK(vorn_blend_setup(service, VORN_BLEND_ALL) == VORN_OK);
    check_composite(service);

    std::unique_ptr<char[]> buffer = service_buffer();
    int status = vorn_query(service, VORN_QUERY_ADAPTER_LIST, buffer.get());
    vorn_release(service);
    std::vector<std::string> expected = listed_addresses(adapters);
    int expected_status = !fake_machine().adapters_readable ? VORN_ERROR_ADAPTERS_UNREADABLE
                          : expected.empty()                 ? VORN_ERROR_NO_ADAPTERS
                          : expected.size() > MOST_LISTED    ? VORN_ERROR_ADAPTER_LIST_TOO_LONG
                                                             : VORN_OK;
    FUZZ_CHECK(status == expected_status);
    if (status != VORN_OK) {
        FUZZ_CHECK(untouched(buffer.get()));
        return 0;
    }

    // At most 4095 characters and their NUL; whole addresses of 12 digits between single blanks.
    FUZZ_CHECK(std::memchr(buffer.get(), '\0', VORN_TEXT_SIZE) != nullptr);
    std::string list = buffer.get();
    FUZZ_CHECK(list.size() <= VORN_TEXT_SIZE - 1);
    std::vector<std::string> listed;
    for (std::size_t start = 0;;) {
        std::size_t blank = list.find(' ', start);
        listed.push_back(list.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos) break;
        start = blank + 1;
    }
    for (const std::string& address : listed) FUZZ_CHECK(address.size() == 12 && upper_hex(address));
    FUZZ_CHECK(listed == expected);

    // Through the tool: one line per address, with the description of the last adapter the
    // table lists with that address (the table leaves loopback out, as GetAdaptersInfo does).
    std::vector<IP_ADAPTER_INFO> records;
    std::map<std::string, std::string> descriptions;
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        if (adapters[i].loopback) continue;
        records.push_back(fake::adapter("adapter %s " + std::to_string(i), adapters[i].address));
        descriptions[expected_key(records.back())] = expected_description(records.back());
    }
    script_adapter_records(records);
    std::string lines = format_mac_lines(list);
    check_fakes_saw_no_misuse();
    check_adapter_lines(lines, listed, descriptions);
    return 0;
}
