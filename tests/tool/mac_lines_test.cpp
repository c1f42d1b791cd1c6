// The adapter lines: one line for each entry of the list, with the description of the adapter
// that has the address.
#include "tool_fixture.h"

namespace {

const IP_ADAPTER_INFO WIRELESS = fake::adapter("Wireless", {0x00, 0xE0, 0xFC, 0x12, 0xAB, 0x34});
const IP_ADAPTER_INFO TUNNEL = fake::adapter("Tunnel", {});

const std::string EXAMPLE_TEXT = "=> Example Wired Adapter";
const std::string EXAMPLE_LINE = "MAC=001A2B3C4D5E       => Example Wired Adapter\r\n";
const std::string UNKNOWN_LINE = "MAC=0A1B2C3D4E5F       \r\n";

struct LinesCase {
    const char* name;
    Descriptions before;                        // adapter_descriptions when the lines are made
    std::vector<fake::AdaptersAnswer> answers;  // GetAdaptersInfo's, call by call
    int failing_allocation;                     // the nth malloc fails; 0: none
    std::string list;
    std::string lines;
    Descriptions after;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const LinesCase& c, std::ostream* out) { *out << c.name; }

std::vector<fake::AdaptersAnswer> table_of(const std::vector<IP_ADAPTER_INFO>& records) {
    ULONG size = static_cast<ULONG>(records.size() * sizeof(IP_ADAPTER_INFO));
    return {{ERROR_BUFFER_OVERFLOW, size, {}}, {NO_ERROR, 0, records}};
}

const LinesCase LINES_CASES[] = {
    {"worked_example", {}, table_of({example_wired_adapter()}), 0, "001a2b3c4d5e 0A1B2C3D4E5F",
     EXAMPLE_LINE + UNKNOWN_LINE, {{"001A2B3C4D5E", EXAMPLE_TEXT}, {"0A1B2C3D4E5F", ""}}},
    {"repeated_entries_each_at_their_place", {}, table_of({example_wired_adapter()}), 0,
     "001A2B3C4D5E 0A1B2C3D4E5F 001A2B3C4D5E", EXAMPLE_LINE + UNKNOWN_LINE + EXAMPLE_LINE,
     {{"001A2B3C4D5E", EXAMPLE_TEXT}, {"0A1B2C3D4E5F", ""}}},
    {"adapter_not_in_the_list_gives_no_line", {}, table_of({example_wired_adapter(), WIRELESS}), 0, "00E0FC12AB34",
     "MAC=00E0FC12AB34       => Wireless\r\n", {{"001A2B3C4D5E", EXAMPLE_TEXT}, {"00E0FC12AB34", "=> Wireless"}}},
    {"mixed_case_entries_match_upper_case_keys", {}, table_of({example_wired_adapter(), WIRELESS}), 0,
     "00e0fc12ab34 001A2b3C4d5E", "MAC=00E0FC12AB34       => Wireless\r\n" + EXAMPLE_LINE,
     {{"001A2B3C4D5E", EXAMPLE_TEXT}, {"00E0FC12AB34", "=> Wireless"}}},
    {"quoted_list", {}, table_of({example_wired_adapter()}), 0, "\"001A2B3C4D5E\"", EXAMPLE_LINE,
     {{"001A2B3C4D5E", EXAMPLE_TEXT}}},
    {"empty_list", {}, table_of({example_wired_adapter()}), 0, "", "MAC=       \r\n",
     {{"001A2B3C4D5E", EXAMPLE_TEXT}, {"", ""}}},
    {"empty_entries_show_the_adapter_without_address", {}, table_of({TUNNEL, example_wired_adapter()}), 0,
     " 001A2B3C4D5E ", "MAC=       => Tunnel\r\n" + EXAMPLE_LINE + "MAC=       => Tunnel\r\n",
     {{"", "=> Tunnel"}, {"001A2B3C4D5E", EXAMPLE_TEXT}}},
    {"no_descriptions_when_the_table_is_unreadable", {}, {{ERROR_NOT_SUPPORTED, 0, {}}, {ERROR_NOT_SUPPORTED, 0, {}}},
     0, "001A2B3C4D5E 0A1B2C3D4E5F", "MAC=001A2B3C4D5E       \r\n" + UNKNOWN_LINE,
     {{"001A2B3C4D5E", ""}, {"0A1B2C3D4E5F", ""}}},
    {"no_descriptions_without_a_buffer", {}, {}, 1, "001A2B3C4D5E 0A1B2C3D4E5F",
     "MAC=001A2B3C4D5E       \r\n" + UNKNOWN_LINE, {{"001A2B3C4D5E", ""}, {"0A1B2C3D4E5F", ""}}},
    {"earlier_entries_kept", {{"00E0FC12AB34", "=> Wireless"}, {"0A1B2C3D4E5F", ""}},
     table_of({example_wired_adapter()}), 0, "001A2B3C4D5E 00E0FC12AB34",
     EXAMPLE_LINE + "MAC=00E0FC12AB34       => Wireless\r\n",
     {{"001A2B3C4D5E", EXAMPLE_TEXT}, {"00E0FC12AB34", "=> Wireless"}, {"0A1B2C3D4E5F", ""}}},
};

class ToolMacLines : public ToolTest, public testing::WithParamInterface<LinesCase> {};

TEST_P(ToolMacLines, WritesOneLinePerListEntry) {
    const LinesCase& lines = GetParam();
    arrange_adapter_table(lines.before, lines.answers, lines.failing_allocation);

    EXPECT_EQ(format_mac_lines(lines.list), lines.lines);

    EXPECT_EQ(adapter_descriptions, lines.after);
    EXPECT_TRUE(fake::win32().adapter_answers.empty()) << "the adapter table was not read";
    EXPECT_EQ(fake::blocks_held(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Lists, ToolMacLines, testing::ValuesIn(LINES_CASES),
                         [](const testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

}  // namespace
