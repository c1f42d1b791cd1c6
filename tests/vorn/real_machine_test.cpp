// The whole service on the machine the test runs on: natively the machine-id file and the link
// table, under Wine the prefix's MachineGuid and the interface table.
#include "vorn/vorn.h"

#include <gtest/gtest.h>

#include <string>

#if !defined(_WIN32)
#include <cstdio>
#include <fstream>
#endif

namespace {

#if defined(_WIN32)
// Every installation, and every Wine prefix, has a MachineGuid.
bool lacks_identity_sources(std::string&) { return false; }
#else
// A machine-id file whose first line is an identity: 32 hexadecimal digits, not all zero.
bool has_identity(const char* path) {
    std::ifstream file(path);
    std::string line;
    return std::getline(file, line) && line.size() == 32 &&
           line.find_first_not_of("0123456789abcdef") == std::string::npos &&
           line.find_first_not_of('0') != std::string::npos;
}

// Whether ethtool finds a permanent address on any of this namespace's links.
bool has_permanent_address() {
    FILE* output = popen("ip -br link show 2>/dev/null | sed 's/[@ ].*//' |"
                         " while read -r link; do ethtool -P \"$link\" 2>/dev/null; done", "r");
    if (output == nullptr) return false;
    bool found = false;
    char line[256];
    while (std::fgets(line, sizeof line, output) != nullptr) {
        const std::string text = line;
        const std::string label = "Permanent address: ";
        if (text.compare(0, label.size(), label) == 0 && text.compare(label.size(), 7, "not set") != 0) found = true;
    }
    pclose(output);
    return found;
}

// True, with the reason, when this machine has neither a machine-id nor a network card with a
// permanent address: a bare container, where the composite identifier rightly fails.
bool lacks_identity_sources(std::string& reason) {
    if (has_identity("/etc/machine-id") || has_identity("/var/lib/dbus/machine-id") || has_permanent_address())
        return false;
    reason = "no machine-id and no network adapter with a permanent address";
    return true;
}
#endif

std::string composite_of_one_session() {
    vorn_handle service = nullptr;
    EXPECT_EQ(vorn_attach("Korvastelin", &service), VORN_OK);
    if (service == nullptr) return "";
    char text[VORN_TEXT_SIZE] = {};
    EXPECT_EQ(vorn_blend_setup(service, VORN_BLEND_ALL), VORN_OK);
    EXPECT_EQ(vorn_query(service, VORN_QUERY_COMPOSITE, text), VORN_OK);
    vorn_release(service);
    return text;
}

TEST(RealMachine, GivesTheSameCompositeIdentifierInEverySession) {
    std::string reason;
    if (lacks_identity_sources(reason)) GTEST_SKIP() << reason;
    const std::string first = composite_of_one_session();
    EXPECT_EQ(first.size(), 42u) << first;
    EXPECT_EQ(first.compare(0, 10, "COMPOSITE="), 0) << first;
    EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF", 10), std::string::npos) << first;
    EXPECT_EQ(composite_of_one_session(), first);
}

TEST(RealMachine, ListsAdapterAddressesAscendingOrNone) {
    vorn_handle service = nullptr;
    ASSERT_EQ(vorn_attach("Korvastelin", &service), VORN_OK);
    char text[VORN_TEXT_SIZE] = {};
    int status = vorn_query(service, VORN_QUERY_ADAPTER_LIST, text);
    vorn_release(service);
    // A machine with loopback alone has nothing to list; an unreadable table is a fault here.
    if (status == VORN_ERROR_NO_ADAPTERS) return;
    ASSERT_EQ(status, VORN_OK);
    const std::string list = text;
    ASSERT_EQ(list.size() % 13, 12u) << list;
    std::string previous;
    for (std::size_t at = 0; at < list.size(); at += 13) {
        const std::string address = list.substr(at, 12);
        EXPECT_EQ(address.find_first_not_of("0123456789ABCDEF"), std::string::npos) << list;
        EXPECT_NE(address, "000000000000") << list;
        EXPECT_LT(previous, address) << list;
        if (at + 12 < list.size()) {
            EXPECT_EQ(list[at + 12], ' ') << list;
        }
        previous = address;
    }
}

}  // namespace
