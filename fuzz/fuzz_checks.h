// What the fuzz targets share: a property check that stops the fuzzer, a reader of the input's
// bytes, a fresh start for the fakes, and the adapter lines as they must come out.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Stops the fuzzer, which keeps the input, when a property does not hold.
#define FUZZ_CHECK(condition) \
    do { \
        if (!(condition)) fuzz_failed(__FILE__, __LINE__, #condition); \
    } while (0)

[[noreturn]] void fuzz_failed(const char* file, int line, const char* condition);

// Hands out the input's bytes in order; past the end every read gives zeros.
class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return position_ >= size_; }
    std::uint8_t byte();
    std::uint32_t u32();
    // Up to count bytes, fewer at the end of the input.
    std::string bytes(std::size_t count);

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Empty fakes and an empty adapter_descriptions, as at the start of a run.
void reset_fakes();

// Stops the fuzzer when a fake saw the tool misuse it: they report that through GoogleTest.
void check_fakes_saw_no_misuse();

// Scripts the two GetAdaptersInfo answers for a table of these records read without error: one
// record fits the tool's first 704-byte buffer, more ask for their size; none is ERROR_NO_DATA.
void script_adapter_records(const std::vector<IP_ADAPTER_INFO>& records);

// The address key a record must get: two upper-case hexadecimal digits for each of its first
// AddressLength bytes, at most the 8 that Address holds.
std::string expected_key(const IP_ADAPTER_INFO& record);

// The description text a record must get: "=> " and Description up to its NUL or its 132 bytes.
std::string expected_description(const IP_ADAPTER_INFO& record);

// True when text holds only the characters 0-9 and A-F.
bool upper_hex(const std::string& text);

// Checks the adapter lines that format_mac_lines gave for these entries against the descriptions
// the map must hold: entry by entry "MAC=", the entry, seven blanks, its description (empty for an
// entry no adapter has) and "\r\n", nothing before, between or after.
void check_adapter_lines(const std::string& lines, const std::vector<std::string>& entries,
                         const std::map<std::string, std::string>& descriptions);
