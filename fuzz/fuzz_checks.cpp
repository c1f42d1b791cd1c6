#include "fuzz/fuzz_checks.h"

#include "src/Korvastelin.h"
#include "tests/tool/fake_calls.h"
#include "tests/tool/fake_win32.h"
#include "tests/vorn/fake_machine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

void fuzz_failed(const char* file, int line, const char* condition) {
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, condition);
    std::abort();
}

std::uint8_t InputReader::byte() { return position_ < size_ ? data_[position_++] : 0; }

std::uint32_t InputReader::u32() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(byte()) << (8 * i);
    return value;
}

std::string InputReader::bytes(std::size_t count) {
    std::size_t available = position_ < size_ ? size_ - position_ : 0;
    if (count > available) count = available;
    std::string taken(reinterpret_cast<const char*>(data_ + position_), count);
    position_ += count;
    return taken;
}

void reset_fakes() {
    fake::reset_win32();
    fake::call_order.clear();
    fake_machine_reset();
    adapter_descriptions.clear();
}

void check_fakes_saw_no_misuse() {
    const testing::TestResult& result = testing::UnitTest::GetInstance()->ad_hoc_test_result();
    FUZZ_CHECK(!result.Failed());
}

void script_adapter_records(const std::vector<IP_ADAPTER_INFO>& records) {
    ULONG size = static_cast<ULONG>(records.size() * sizeof(IP_ADAPTER_INFO));
    if (records.size() == 1) {
        fake::win32().adapter_answers = {{NO_ERROR, 0, records}, {NO_ERROR, 0, records}};
    } else if (records.empty()) {
        fake::win32().adapter_answers = {{ERROR_NO_DATA, 0, {}}, {ERROR_NO_DATA, 0, {}}};
    } else {
        fake::win32().adapter_answers = {{ERROR_BUFFER_OVERFLOW, size, {}}, {NO_ERROR, 0, records}};
    }
}

std::string expected_key(const IP_ADAPTER_INFO& record) {
    std::string key;
    for (UINT i = 0; i < record.AddressLength && i < sizeof record.Address; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", record.Address[i]);
        key += digits;
    }
    return key;
}

std::string expected_description(const IP_ADAPTER_INFO& record) {
    const char* end = static_cast<const char*>(std::memchr(record.Description, '\0', sizeof record.Description));
    if (end == nullptr) end = record.Description + sizeof record.Description;
    return "=> " + std::string(record.Description, end);
}

bool upper_hex(const std::string& text) {
    return text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

void check_adapter_lines(const std::string& lines, const std::vector<std::string>& entries,
                         const std::map<std::string, std::string>& descriptions) {
    std::size_t at = 0;
    for (const std::string& entry : entries) {
        auto found = descriptions.find(entry);
        std::string line = "MAC=" + entry + "       " + (found != descriptions.end() ? found->second : "") + "\r\n";
        FUZZ_CHECK(lines.compare(at, line.size(), line) == 0);
        at += line.size();
    }
    FUZZ_CHECK(at == lines.size());
}
