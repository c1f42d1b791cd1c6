// Reading the adapter table into adapter_descriptions: the key and text of each record, and the
// calls, buffers and results of load_adapter_descriptions.
#include "tool_fixture.h"

#include <cstring>

namespace {

// --- One record's address key and description text ---

struct RecordCase {
    const char* name;
    UINT address_length;
    std::vector<BYTE> address;  // the first bytes of Address; the rest stay 0
    std::string description;    // Description's bytes; 132 of them leave no NUL in the field
    std::string key;
    std::string text;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

const RecordCase RECORD_CASES[] = {
    {"bytes_00_1A_2B", 3, {0x00, 0x1A, 0x2B}, "Ethernet", "001A2B", "=> Ethernet"},
    {"byte_below_0x10_keeps_its_zero", 1, {0x05}, "Ethernet", "05", "=> Ethernet"},
    {"byte_0F", 1, {0x0F}, "Ethernet", "0F", "=> Ethernet"},
    {"byte_80_gives_two_digits", 1, {0x80}, "Ethernet", "80", "=> Ethernet"},
    {"byte_AB_upper_case", 1, {0xAB}, "Ethernet", "AB", "=> Ethernet"},
    {"byte_FF_gives_two_digits", 1, {0xFF}, "Ethernet", "FF", "=> Ethernet"},
    {"length_0_gives_the_empty_key", 0, {0x12, 0x34}, "Tunnel", "", "=> Tunnel"},
    {"length_6", 6, {0x00, 0xE0, 0xFC, 0x12, 0xAB, 0x34}, "Wireless", "00E0FC12AB34", "=> Wireless"},
    {"length_8", 8, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, "FireWire", "0123456789ABCDEF",
     "=> FireWire"},
    {"length_9_cut_to_the_8_bytes", 9, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, "Odd", "0123456789ABCDEF",
     "=> Odd"},
    {"largest_length_cut_to_the_8_bytes", 0xFFFFFFFFu, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}, "Odd",
     "FEDCBA9876543210", "=> Odd"},
    {"empty_description", 6, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, "", "001A2B3C4D5E", "=> "},
    {"description_keeps_its_case_and_blanks", 6, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, "  Intel(R) PRO/1000 MT  ",
     "001A2B3C4D5E", "=>   Intel(R) PRO/1000 MT  "},
    {"description_of_131_characters", 6, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, std::string(131, 'd'),
     "001A2B3C4D5E", "=> " + std::string(131, 'd')},
    // The field is followed by AddressLength, whose first byte here is not 0: reading on would show.
    {"description_without_nul_ends_at_its_field", 6, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, std::string(132, 'd'),
     "001A2B3C4D5E", "=> " + std::string(132, 'd')},
};

class ToolAdapterRecord : public ToolTest, public testing::WithParamInterface<RecordCase> {};

TEST_P(ToolAdapterRecord, StoresTheDescriptionTextUnderTheAddressKey) {
    const RecordCase& record_case = GetParam();
    IP_ADAPTER_INFO record = {};
    record.AddressLength = record_case.address_length;
    std::memcpy(record.Address, record_case.address.data(), record_case.address.size());
    ASSERT_LE(record_case.description.size(), sizeof record.Description);
    std::memcpy(record.Description, record_case.description.data(), record_case.description.size());
    script_adapter_table({record});

    EXPECT_EQ(address_key(record), record_case.key);
    EXPECT_EQ(load_adapter_descriptions(), 0);
    EXPECT_EQ(adapter_descriptions, (Descriptions{{record_case.key, record_case.text}}));
}

INSTANTIATE_TEST_SUITE_P(Records, ToolAdapterRecord, testing::ValuesIn(RECORD_CASES),
                         [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// --- Reading the table ---

const ULONG ONE = sizeof(IP_ADAPTER_INFO);  // the first buffer holds one record
const IP_ADAPTER_INFO ETHERNET = fake::adapter("Ethernet 0", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
const IP_ADAPTER_INFO ETHERNET_AGAIN = fake::adapter("Ethernet 0 again", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
const IP_ADAPTER_INFO WIRELESS = fake::adapter("Wireless", {0x00, 0xE0, 0xFC, 0x12, 0xAB, 0x34});
const IP_ADAPTER_INFO DOCKING = fake::adapter("Docking", {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F});
const IP_ADAPTER_INFO TUNNEL = fake::adapter("Tunnel", {});
const IP_ADAPTER_INFO TUNNEL_2 = fake::adapter("Tunnel 2", {});

const Descriptions NONE = {};

struct TableCase {
    const char* name;
    Descriptions before;                         // adapter_descriptions when the table is read
    std::vector<fake::AdaptersAnswer> answers;   // GetAdaptersInfo's, call by call
    int failing_allocation;                      // the nth malloc fails; 0: none
    int result;
    std::vector<std::size_t> allocation_sizes;   // every malloc, failed ones included
    std::vector<ULONG> told_sizes;               // *size on entry to each GetAdaptersInfo call
    std::vector<std::size_t> buffers;            // each call's buffer, as an index into the mallocs
    Descriptions after;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }

const TableCase TABLE_CASES[] = {
    {"no_adapters", NONE, {{ERROR_NO_DATA, 0, {}}, {ERROR_NO_DATA, 0, {}}}, 0, 0, {ONE}, {ONE, ONE}, {0, 0}, NONE},
    {"one_adapter", NONE, {{NO_ERROR, 0, {ETHERNET}}, {NO_ERROR, 0, {ETHERNET}}}, 0, 0, {ONE}, {ONE, ONE}, {0, 0},
     {{"001A2B3C4D5E", "=> Ethernet 0"}}},
    {"several_adapters", NONE,
     {{ERROR_BUFFER_OVERFLOW, 3 * ONE, {}}, {NO_ERROR, 0, {ETHERNET, WIRELESS, DOCKING}}}, 0, 0, {ONE, 3 * ONE},
     {ONE, 3 * ONE}, {0, 1},
     {{"001A2B3C4D5E", "=> Ethernet 0"}, {"00E0FC12AB34", "=> Wireless"}, {"0A1B2C3D4E5F", "=> Docking"}}},
    {"table_grows_between_the_calls", NONE,
     {{ERROR_BUFFER_OVERFLOW, 2 * ONE, {}}, {ERROR_BUFFER_OVERFLOW, 3 * ONE, {}}}, 0, 0, {ONE, 2 * ONE},
     {ONE, 2 * ONE}, {0, 1}, NONE},
    {"first_call_fails_second_reads", NONE, {{ERROR_NOT_SUPPORTED, 0, {}}, {NO_ERROR, 0, {ETHERNET}}}, 0, 0, {ONE},
     {ONE, ONE}, {0, 0}, {{"001A2B3C4D5E", "=> Ethernet 0"}}},
    {"first_allocation_fails", NONE, {}, 1, 1, {ONE}, {}, {}, NONE},
    {"second_allocation_fails", NONE, {{ERROR_BUFFER_OVERFLOW, 3 * ONE, {}}}, 2, 1, {ONE, 3 * ONE}, {ONE}, {0},
     NONE},
    {"adapters_without_address_share_the_empty_key", NONE,
     {{ERROR_BUFFER_OVERFLOW, 3 * ONE, {}}, {NO_ERROR, 0, {TUNNEL, WIRELESS, TUNNEL_2}}}, 0, 0, {ONE, 3 * ONE},
     {ONE, 3 * ONE}, {0, 1}, {{"", "=> Tunnel 2"}, {"00E0FC12AB34", "=> Wireless"}}},
    {"same_address_twice_the_later_wins", NONE,
     {{ERROR_BUFFER_OVERFLOW, 3 * ONE, {}}, {NO_ERROR, 0, {ETHERNET, WIRELESS, ETHERNET_AGAIN}}}, 0, 0,
     {ONE, 3 * ONE}, {ONE, 3 * ONE}, {0, 1},
     {{"001A2B3C4D5E", "=> Ethernet 0 again"}, {"00E0FC12AB34", "=> Wireless"}}},
    {"earlier_entries_kept_or_replaced", {{"0A1B2C3D4E5F", ""}, {"001A2B3C4D5E", ""}},
     {{NO_ERROR, 0, {ETHERNET}}, {NO_ERROR, 0, {ETHERNET}}}, 0, 0, {ONE}, {ONE, ONE}, {0, 0},
     {{"0A1B2C3D4E5F", ""}, {"001A2B3C4D5E", "=> Ethernet 0"}}},
};

class ToolAdapterTable : public ToolTest, public testing::WithParamInterface<TableCase> {};

TEST_P(ToolAdapterTable, ReadsTheTableIntoTheDescriptions) {
    const TableCase& table = GetParam();
    arrange_adapter_table(table.before, table.answers, table.failing_allocation);

    EXPECT_EQ(load_adapter_descriptions(), table.result);

    EXPECT_EQ(adapter_descriptions, table.after);
    std::vector<std::size_t> sizes;
    for (const fake::Allocation& allocation : fake::allocations()) sizes.push_back(allocation.size);
    EXPECT_EQ(sizes, table.allocation_sizes);
    EXPECT_EQ(fake::blocks_held(), 0u) << "a buffer is still held";
    EXPECT_TRUE(fake::win32().adapter_answers.empty()) << "GetAdaptersInfo called fewer times than scripted";

    const auto& calls = fake::win32().adapter_calls;
    ASSERT_EQ(calls.size(), table.told_sizes.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE("GetAdaptersInfo call " + std::to_string(i + 1));
        EXPECT_EQ(calls[i].size, table.told_sizes[i]);
        ASSERT_LT(table.buffers[i], fake::allocations().size());
        EXPECT_EQ(calls[i].buffer, fake::allocations()[table.buffers[i]].block);
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, ToolAdapterTable, testing::ValuesIn(TABLE_CASES),
                         [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

}  // namespace
