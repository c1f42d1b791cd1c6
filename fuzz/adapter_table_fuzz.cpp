// The adapter table: any chain of records (any AddressLength, any address and description bytes,
// a description without its NUL) and any outcome of the two GetAdaptersInfo calls, through
// adapter_descriptions and the lines of a list that names every record's address.
#include "fuzz/fuzz_checks.h"
#include "src/Korvastelin.h"
#include "tests/tool/fake_win32.h"

#include <cstring>

namespace {

const std::size_t MOST_RECORDS = 2000;

// A record from the input: a length byte that, with its top bit set, is followed by any 32-bit
// AddressLength; eight address bytes; a description length, where 132 and more fill the whole
// field with no NUL; the description, and filler after its NUL that must not be read.
IP_ADAPTER_INFO read_record(InputReader& input) {
    IP_ADAPTER_INFO record;
    std::memset(&record, 0, sizeof record);
    std::uint8_t length = input.byte();
    record.AddressLength = (length & 0x80) != 0 ? input.u32() : length & 0x0F;
    for (BYTE& b : record.Address) b = input.byte();
    std::size_t description_length = std::min<std::size_t>(input.byte(), sizeof record.Description);
    std::string description = input.bytes(description_length);
    std::memset(record.Description, '#', sizeof record.Description);
    std::memcpy(record.Description, description.data(), description.size());
    if (description.size() < sizeof record.Description) record.Description[description.size()] = '\0';
    return record;
}

// Whatever a call can answer, made consistent with the buffer the tool holds at that call: records
// only with NO_ERROR, never more than the buffer takes.
void script_calls(std::uint8_t outcome, const std::vector<IP_ADAPTER_INFO>& records) {
    const ULONG first_results[] = {NO_ERROR, ERROR_BUFFER_OVERFLOW, ERROR_NO_DATA, ERROR_INVALID_PARAMETER};
    const ULONG second_results[] = {NO_ERROR, ERROR_BUFFER_OVERFLOW, ERROR_NO_DATA};
    // The size asked for may exceed what the records take; it is never 0, which would leave it to
    // malloc whether the tool gets a buffer at all.
    ULONG needed = static_cast<ULONG>(records.size() * sizeof(IP_ADAPTER_INFO)) + 8 * (outcome >> 5);
    if (needed == 0) needed = 1;
    ULONG first = first_results[outcome & 3];
    ULONG second = second_results[(outcome >> 2) % 3];
    if (records.empty()) {
        if (first == NO_ERROR) first = ERROR_NO_DATA;
        if (second == NO_ERROR) second = ERROR_NO_DATA;
    }
    if (first == NO_ERROR && records.size() > 1) first = ERROR_BUFFER_OVERFLOW;
    if (second == NO_ERROR && first != ERROR_BUFFER_OVERFLOW && records.size() > 1) second = ERROR_BUFFER_OVERFLOW;
    std::vector<IP_ADAPTER_INFO> none;
    fake::win32().adapter_answers = {{first, needed, first == NO_ERROR ? records : none},
                                     {second, needed, second == NO_ERROR ? records : none}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputReader input(data, size);
    std::uint8_t outcome = input.byte();
    std::vector<IP_ADAPTER_INFO> records;
    while (!input.empty() && records.size() < MOST_RECORDS) records.push_back(read_record(input));

    reset_fakes();
    script_calls(outcome, records);
    bool table_read = fake::win32().adapter_answers[1].result == NO_ERROR;
    bool buffer_replaced = fake::win32().adapter_answers[0].result == ERROR_BUFFER_OVERFLOW;
    ULONG needed = fake::win32().adapter_answers[0].needed_size;

    // The list names every record's address, in lower case, and one address no adapter has.
    std::string list;
    for (const IP_ADAPTER_INFO& record : records) {
        for (char c : expected_key(record)) list += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
        list += ' ';
    }
    list += "00000000000G";
    std::string lines = format_mac_lines(list);
    check_fakes_saw_no_misuse();

    // Two calls, never a third; the first with the 704-byte buffer, the second with the buffer of
    // exactly the size asked for when the first asked for one.
    const std::vector<fake::AdaptersCall>& calls = fake::win32().adapter_calls;
    FUZZ_CHECK(calls.size() == 2 && fake::win32().adapter_answers.empty());
    FUZZ_CHECK(calls[0].buffer != nullptr && calls[0].size == sizeof(IP_ADAPTER_INFO));
    FUZZ_CHECK(calls[1].buffer != nullptr && calls[1].size == (buffer_replaced ? needed : sizeof(IP_ADAPTER_INFO)));

    // Every key twice its address length in 0-9A-F, holding the description of the last record
    // with that address; the list's entries that no record has, empty.
    std::map<std::string, std::string> descriptions;
    if (table_read) {
        for (const IP_ADAPTER_INFO& record : records) {
            std::string key = expected_key(record);
            FUZZ_CHECK(key.size() == 2 * std::min<std::size_t>(record.AddressLength, sizeof record.Address));
            FUZZ_CHECK(upper_hex(key));
            descriptions[key] = expected_description(record);
        }
    }
    std::vector<std::string> entries = adapter_list_entries(list);
    std::map<std::string, std::string> expected_map = descriptions;
    for (const std::string& entry : entries) expected_map.emplace(entry, "");
    FUZZ_CHECK(adapter_descriptions == expected_map);
    check_adapter_lines(lines, entries, descriptions);
    return 0;
}
