// The adapter-address list: any text the service could leave in its buffer, through the entries
// and the lines format_mac_lines makes of it, against a small adapter table.
#include "fuzz/fuzz_checks.h"
#include "src/Korvastelin.h"
#include "tests/tool/fake_win32.h"

#include <algorithm>
#include <cstring>

namespace {

// Descriptions that would be conversions in a format, an adapter without an address and one
// with all eight address bytes.
std::vector<IP_ADAPTER_INFO> adapter_table() {
    return {fake::adapter("Example Wired Adapter", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}),
            fake::adapter("no address %s%n", {}),
            fake::adapter("Wireless 100% %d%%", {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}),
            fake::adapter("eight bytes", {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF})};
}

// The list after the quote rule, upper-cased: what the entries, joined by blanks, must give.
std::string working_text(const std::string& list) {
    std::string working = list;
    if (!working.empty() && working[0] == '"') {
        working = working.size() >= 2 ? working.substr(1, working.size() - 2) : "";
    }
    for (char& c : working) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return working;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // What main hands on: the service's buffer up to its first NUL, at most 4095 characters.
    const char* text = reinterpret_cast<const char*>(data);
    std::string list(text, strnlen(text, std::min<std::size_t>(size, 4095)));

    reset_fakes();
    std::vector<IP_ADAPTER_INFO> table = adapter_table();
    script_adapter_records(table);
    std::string lines = format_mac_lines(list);
    check_fakes_saw_no_misuse();
    FUZZ_CHECK(fake::win32().adapter_answers.empty());

    // One entry per blank and one more, none holding a blank or a lower-case letter, together
    // giving back the list.
    std::vector<std::string> entries = adapter_list_entries(list);
    std::string working = working_text(list);
    FUZZ_CHECK(entries.size() == static_cast<std::size_t>(std::count(working.begin(), working.end(), ' ')) + 1);
    std::string joined;
    for (const std::string& entry : entries) {
        FUZZ_CHECK(entry.find(' ') == std::string::npos);
        FUZZ_CHECK(std::none_of(entry.begin(), entry.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
        joined += (&entry == &entries.front() ? "" : " ") + entry;
    }
    FUZZ_CHECK(joined == working);

    // One line per entry, each with its adapter's description; each entry left in the map.
    std::map<std::string, std::string> descriptions;
    for (const IP_ADAPTER_INFO& record : table) descriptions[expected_key(record)] = expected_description(record);
    check_adapter_lines(lines, entries, descriptions);
    for (const std::string& entry : entries) {
        auto found = descriptions.find(entry);
        FUZZ_CHECK(adapter_descriptions.count(entry) == 1);
        FUZZ_CHECK(adapter_descriptions[entry] == (found != descriptions.end() ? found->second : ""));
    }
    return 0;
}
