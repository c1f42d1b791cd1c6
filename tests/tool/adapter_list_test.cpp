// Splitting the service's adapter-address list into its entries.
#include "tool_fixture.h"

namespace {

const std::string p = "0a1b2c3d4e5f";
const std::string q = "00e0fc12ab34";
const std::string P = "0A1B2C3D4E5F";
const std::string Q = "00E0FC12AB34";

struct ListCase {
    const char* name;
    std::string list;
    std::vector<std::string> entries;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

const ListCase LIST_CASES[] = {
    {"empty", "", {""}},
    {"lone_quote", "\"", {""}},
    {"two_quotes", "\"\"", {""}},
    {"quote_and_one_character", "\"x", {""}},
    {"one_address", p, {P}},
    {"two_addresses", p + " " + q, {P, Q}},
    {"quoted_pair", "\"" + p + " " + q + "\"", {P, Q}},
    {"opening_quote_only_loses_the_last_character", "\"" + p + " " + q, {P, Q.substr(0, Q.size() - 1)}},
    {"closing_quote_only_stays", p + " " + q + "\"", {P, Q + "\""}},
    {"quotes_after_a_leading_blank_stay", " \"" + p + "\"", {"", "\"" + P + "\""}},
    {"blank_inside_the_quotes", "\" " + p + "\"", {"", P}},
    {"one_blank", " ", {"", ""}},
    {"4095_blanks", std::string(4095, ' '), std::vector<std::string>(4096, "")},
    {"trailing_blank", p + " ", {P, ""}},
    {"leading_blank", " " + p, {"", P}},
    {"two_blanks_in_a_row", p + "  " + q, {P, "", Q}},
    {"tab_is_no_separator", p + "\t" + q, {P + "\t" + Q}},
    {"line_feed_is_no_separator", p + "\n", {P + "\n"}},
    {"hyphens_kept", "0a-1b-2c-3d-4e-5f", {"0A-1B-2C-3D-4E-5F"}},
    {"same_address_in_both_cases", p + " " + P, {P, P}},
    {"bytes_above_ascii_unchanged", "abc \xE4", {"ABC", "\xE4"}},
};

class ToolAdapterList : public ToolTest, public testing::WithParamInterface<ListCase> {};

TEST_P(ToolAdapterList, SplitsIntoUpperCaseEntries) {
    EXPECT_EQ(adapter_list_entries(GetParam().list), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(Lists, ToolAdapterList, testing::ValuesIn(LIST_CASES),
                         [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

}  // namespace
