// The identification service on a fake machine: how the composite identifier follows the machine's
// attributes, the adapter-address list, and the answers to bad arguments and unreadable sources.
#include "fake_machine.h"
#include "vorn/vorn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> bytes;

const char APPLICATION_ID[] = "Korvastelin";
const char IDENTITY[] = "8f14e45fceea167a5a36dedd4bea2543";
const char OTHER_IDENTITY[] = "c9f0f895fb98ab9159f51fd0297e236d";
const bytes ADDRESS = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
const bytes OTHER_ADDRESS = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5F};

// Bytes after the service's buffer, to catch a write past its 4096 characters.
const std::size_t GUARD_SIZE = 64;
const char UNTOUCHED = '#';

machine_adapter adapter(const bytes& address, bool physical, bool loopback, const bytes& permanent_address) {
    machine_adapter result;
    result.address = address;
    result.physical = physical;
    result.loopback = loopback;
    result.permanent_address = permanent_address;
    return result;
}

// A network card: its current address is the one it came with.
machine_adapter physical(const bytes& address) { return adapter(address, true, false, address); }

// A software adapter (bridge, tunnel, virtual machine's card): no burnt-in address.
machine_adapter virtual_adapter(const bytes& address) { return adapter(address, false, false, {}); }

void set_identity(const std::string& stored) {
    fake_machine().identity_source = MACHINE_SOURCE_PRESENT;
    fake_machine().identity = stored;
}

std::string upper_hex(const bytes& address) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char byte : address) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool is_composite_line(const std::string& text) {
    const std::string label = "COMPOSITE=";
    return text.size() == label.size() + 32 && text.compare(0, label.size(), label) == 0 &&
           text.find_first_not_of("0123456789ABCDEF", label.size()) == std::string::npos;
}

struct answer {
    int status;
    std::string text;  // the buffer's text when status is VORN_OK
};

// One query into a buffer of VORN_TEXT_SIZE characters and a guard. A failed query must leave the
// whole buffer as it was; a successful one a NUL-terminated text inside VORN_TEXT_SIZE and nothing
// written past it.
answer run_query(vorn_handle service, int query) {
    std::vector<char> buffer(VORN_TEXT_SIZE + GUARD_SIZE, UNTOUCHED);
    answer result = {vorn_query(service, query, buffer.data()), ""};
    if (result.status != VORN_OK) {
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(buffer.size(), UNTOUCHED))
            << "the failed query (status " << result.status << ") changed the caller's buffer";
        return result;
    }
    EXPECT_EQ(std::string(buffer.begin() + VORN_TEXT_SIZE, buffer.end()), std::string(GUARD_SIZE, UNTOUCHED))
        << "the query wrote past the service's buffer";
    const void* end = std::memchr(buffer.data(), '\0', VORN_TEXT_SIZE);
    EXPECT_NE(end, nullptr) << "the query left no NUL inside the service's buffer";
    if (end != nullptr) result.text = buffer.data();
    return result;
}

// A whole session as the tool runs it: attach, select the blend, query once, release.
answer session_query(int query, unsigned blend = VORN_BLEND_ALL, const char* application_id = APPLICATION_ID) {
    vorn_handle service = nullptr;
    int status = vorn_attach(application_id, &service);
    EXPECT_EQ(status, VORN_OK) << "vorn_attach";
    if (status != VORN_OK) return {status, ""};
    status = vorn_blend_setup(service, blend);
    EXPECT_EQ(status, VORN_OK) << "vorn_blend_setup";
    answer result = status == VORN_OK ? run_query(service, query) : answer{status, ""};
    vorn_release(service);
    return result;
}

// The composite line of the fake machine as it stands; a failed query fails the test.
std::string composite(unsigned blend = VORN_BLEND_ALL, const char* application_id = APPLICATION_ID) {
    answer result = session_query(VORN_QUERY_COMPOSITE, blend, application_id);
    EXPECT_EQ(result.status, VORN_OK) << "composite query";
    EXPECT_TRUE(is_composite_line(result.text)) << result.text;
    return result.text;
}

int composite_status(unsigned blend = VORN_BLEND_ALL) { return session_query(VORN_QUERY_COMPOSITE, blend).status; }

class FakeMachineTest : public ::testing::Test {
  protected:
    void SetUp() override { fake_machine_reset(); }
};

typedef FakeMachineTest Composite;
typedef FakeMachineTest AdapterList;
typedef FakeMachineTest Session;
typedef FakeMachineTest ServiceArguments;

TEST_F(Composite, KeepsItsDerivation) {
    // Worked out apart from the service: the first 16 bytes of HMAC-SHA256 keyed by
    // "vorn-blend/1\npresent=3\ninstallation=<identity>\nhardware=001A2B3C4D5E\n" over "Korvastelin".
    // Identifiers already handed out must not change with a new release.
    set_identity(IDENTITY);
    fake_machine().adapters = {physical(ADDRESS)};
    EXPECT_EQ(composite(), "COMPOSITE=EFB38E310D0106570893198DE3259478");
}

TEST_F(Composite, IsTheSameInEverySessionAndQuery) {
    set_identity(IDENTITY);
    fake_machine().adapters = {physical(ADDRESS)};
    std::string first = composite();
    EXPECT_EQ(composite(), first);

    vorn_handle service = nullptr;
    ASSERT_EQ(vorn_attach(APPLICATION_ID, &service), VORN_OK);
    ASSERT_EQ(vorn_blend_setup(service, VORN_BLEND_ALL), VORN_OK);
    for (int i = 0; i < 2; ++i) {
        answer result = run_query(service, VORN_QUERY_COMPOSITE);
        EXPECT_EQ(result.status, VORN_OK);
        EXPECT_EQ(result.text, first);
    }
    vorn_release(service);
}

TEST_F(Composite, ChangesWithTheIdentityTheAddressOrTheApplication) {
    set_identity(IDENTITY);
    fake_machine().adapters = {physical(ADDRESS)};
    const std::string base = composite();
    struct change_case {
        const char* name;
        std::function<void()> change;
        const char* application_id;
    };
    const change_case cases[] = {
        {"another installation identity", [] { set_identity(OTHER_IDENTITY); }, APPLICATION_ID},
        {"another permanent address", [] { fake_machine().adapters = {physical(OTHER_ADDRESS)}; }, APPLICATION_ID},
        {"another application", [] {}, "Korvastelin2"},
    };
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_machine_reset();
        set_identity(IDENTITY);
        fake_machine().adapters = {physical(ADDRESS)};
        c.change();
        EXPECT_NE(composite(VORN_BLEND_ALL, c.application_id), base);
    }
}

TEST_F(Composite, ShowsNeitherTheIdentityNorTheAddress) {
    set_identity(IDENTITY);
    fake_machine().adapters = {physical(ADDRESS)};
    for (unsigned blend : {VORN_BLEND_ALL, VORN_BLEND_INSTALLATION, VORN_BLEND_HARDWARE}) {
        SCOPED_TRACE(blend);
        std::string text = lower(composite(blend));
        EXPECT_EQ(text.find(IDENTITY), std::string::npos) << text;
        EXPECT_EQ(text.find(lower(upper_hex(ADDRESS))), std::string::npos) << text;
    }
}

TEST_F(Composite, TakesEveryStoredFormOfTheIdentityAsItsDigits) {
    fake_machine().adapters = {physical(ADDRESS)};
    set_identity(IDENTITY);
    const std::string plain = composite();
    const char* forms[] = {
        "8f14e45fceea167a5a36dedd4bea2543\n",        // a machine-id file's line
        "8f14e45fceea167a5a36dedd4bea2543\r\n",
        "8F14E45FCEEA167A5A36DEDD4BEA2543",
        "8F14E45F-CEEA-167A-5A36-DEDD4BEA2543",      // a MachineGuid
        "8f14e45f-ceea-167a-5a36-dedd4bea2543",
        "{8F14E45F-CEEA-167A-5A36-DEDD4BEA2543}",
    };
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        set_identity(form);
        EXPECT_EQ(composite(), plain);
    }
}

TEST_F(Composite, CountsAnInvalidIdentityAsAbsent) {
    fake_machine().adapters = {physical(ADDRESS)};
    const std::string without_identity = composite();
    const char* invalid[] = {
        "",
        "uninitialized",                              // a machine-id before first boot completes
        "uninitialized\n",
        "00000000000000000000000000000000",
        "{00000000-0000-0000-0000-000000000000}",
        "8f14e45fceea167a5a36dedd4bea254",           // 31 digits
        "8f14e45fceea167a5a36dedd4bea25430",         // 33 digits
        "8f14e45fceea167a5a36dedd4bea254g",          // not hexadecimal
        "8f14e45f ceea167a5a36dedd4bea2543",
    };
    for (const char* stored : invalid) {
        SCOPED_TRACE(stored);
        set_identity(stored);
        fake_machine().adapters = {physical(ADDRESS)};
        EXPECT_EQ(composite(), without_identity);
        fake_machine().adapters.clear();
        EXPECT_EQ(composite_status(), VORN_ERROR_NO_IDENTITY);
    }
}

TEST_F(Composite, EachAttributeAloneGivesAnIdentifierOfItsOwn) {
    set_identity(IDENTITY);
    fake_machine().adapters = {physical(ADDRESS)};
    const std::string both = composite();

    fake_machine().adapters.clear();
    const std::string identity_only = composite();

    fake_machine().identity_source = MACHINE_SOURCE_ABSENT;
    fake_machine().adapters = {physical(ADDRESS)};
    const std::string address_only = composite();

    EXPECT_NE(identity_only, both);
    EXPECT_NE(address_only, both);
    EXPECT_NE(identity_only, address_only);
}

TEST_F(Composite, BlendsOnlyTheSelectedAttributes) {
    set_identity(IDENTITY);
    fake_machine().adapters = {physical(ADDRESS)};
    const std::string installation = composite(VORN_BLEND_INSTALLATION);
    const std::string hardware = composite(VORN_BLEND_HARDWARE);

    fake_machine().adapters = {physical(OTHER_ADDRESS)};
    EXPECT_EQ(composite(VORN_BLEND_INSTALLATION), installation);
    fake_machine().adapters = {physical(ADDRESS)};
    set_identity(OTHER_IDENTITY);
    EXPECT_EQ(composite(VORN_BLEND_HARDWARE), hardware);

    fake_machine().identity_source = MACHINE_SOURCE_ABSENT;
    EXPECT_EQ(composite_status(VORN_BLEND_INSTALLATION), VORN_ERROR_NO_IDENTITY);
    set_identity(IDENTITY);
    fake_machine().adapters = {virtual_adapter(ADDRESS)};
    EXPECT_EQ(composite_status(VORN_BLEND_HARDWARE), VORN_ERROR_NO_IDENTITY);
}

TEST_F(Composite, FailsWhenNoAttributeIsPresent) {
    struct absent_case {
        const char* name;
        std::function<void()> machine;
    };
    const absent_case cases[] = {
        {"no identity, no adapters", [] {}},
        {"invalid identity, only a software adapter",
         [] {
             set_identity("uninitialized");
             fake_machine().adapters = {virtual_adapter(ADDRESS)};
         }},
    };
    for (const absent_case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_machine_reset();
        c.machine();
        EXPECT_EQ(composite_status(), VORN_ERROR_NO_IDENTITY);
    }
}

TEST_F(Composite, FailsWhenASelectedSourceExistsButCannotBeRead) {
    // Leaving the attribute out would give this reader another machine's identifier.
    const auto identity_unreadable = [] { fake_machine().identity_source = MACHINE_SOURCE_UNREADABLE; };
    const auto table_unreadable = [] { fake_machine().adapters_readable = false; };
    struct unreadable_case {
        const char* name;
        std::function<void()> machine;
        unsigned blend;
        int status;
    };
    const unreadable_case cases[] = {
        {"unreadable identity, both selected", identity_unreadable, VORN_BLEND_ALL, VORN_ERROR_IDENTITY_UNREADABLE},
        {"unreadable identity, identity selected", identity_unreadable, VORN_BLEND_INSTALLATION,
         VORN_ERROR_IDENTITY_UNREADABLE},
        {"unreadable identity, hardware alone selected", identity_unreadable, VORN_BLEND_HARDWARE, VORN_OK},
        {"unreadable adapter table, both selected", table_unreadable, VORN_BLEND_ALL, VORN_ERROR_IDENTITY_UNREADABLE},
        {"unreadable adapter table, hardware selected", table_unreadable, VORN_BLEND_HARDWARE,
         VORN_ERROR_IDENTITY_UNREADABLE},
        {"unreadable adapter table, identity alone selected", table_unreadable, VORN_BLEND_INSTALLATION, VORN_OK},
        {"both unreadable", [=] { identity_unreadable(); table_unreadable(); }, VORN_BLEND_ALL,
         VORN_ERROR_IDENTITY_UNREADABLE},
    };
    for (const unreadable_case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_machine_reset();
        set_identity(IDENTITY);
        fake_machine().adapters = {physical(ADDRESS)};
        const std::string readable = composite(c.blend);
        c.machine();
        answer result = session_query(VORN_QUERY_COMPOSITE, c.blend);
        EXPECT_EQ(result.status, c.status);
        if (c.status == VORN_OK) {
            EXPECT_EQ(result.text, readable);
        }
    }
}

TEST_F(Composite, UsesTheSmallestPermanentAddressOfAPhysicalAdapter) {
    const bytes small = {0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
    const bytes middle = {0x00, 0x00, 0x00, 0x00, 0x00, 0xFF};
    const bytes large = {0x00, 0x00, 0x00, 0x00, 0x01, 0x00};
    const bytes zero = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const bytes eight_bytes = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
    struct hardware_case {
        const char* name;
        std::vector<machine_adapter> adapters;
        bytes used;  // the address the identifier must come from; empty: none counts
    };
    const hardware_case cases[] = {
        {"the smaller of two, compared from the first byte", {physical(large), physical(middle)}, middle},
        {"a loopback adapter does not count", {adapter(small, true, true, small), physical(large)}, large},
        {"a software adapter does not count", {adapter(small, false, false, small), physical(large)}, large},
        {"an all-zero address does not count", {physical(zero), physical(large)}, large},
        {"an address not of 6 bytes does not count", {physical(eight_bytes), physical(large)}, large},
        {"an unknown permanent address does not count", {adapter(small, true, false, {}), physical(large)}, large},
        {"the permanent address, not the current one", {adapter(small, true, false, large)}, large},
        {"a duplicate changes nothing", {physical(large), physical(large)}, large},
        {"nothing counts", {adapter(small, true, true, small), virtual_adapter(middle), physical(zero)}, {}},
    };
    for (const hardware_case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_machine_reset();
        fake_machine().adapters = c.adapters;
        if (c.used.empty()) {
            EXPECT_EQ(composite_status(), VORN_ERROR_NO_IDENTITY);
            continue;
        }
        const std::string text = composite();
        fake_machine().adapters = {physical(c.used)};
        EXPECT_EQ(text, composite());
    }
}

TEST_F(AdapterList, ListsEachAddressOnceInAscendingOrder) {
    const bytes a = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    const bytes b = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5F};
    const bytes c = {0xAB, 0xCD, 0xEF, 0x01, 0x02, 0x03};
    struct list_case {
        const char* name;
        std::vector<machine_adapter> adapters;
        const char* text;
    };
    const list_case cases[] = {
        {"one adapter", {physical(a)}, "001A2B3C4D5E"},
        {"ascending, duplicates once", {physical(c), physical(a), virtual_adapter(c), physical(b)},
         "001A2B3C4D5E 001A2B3C4D5F ABCDEF010203"},
        {"loopback, all-zero, not 6 bytes and no address left out",
         {adapter({0x02, 0, 0, 0, 0, 0x01}, false, true, {}), virtual_adapter({0, 0, 0, 0, 0, 0}),
          virtual_adapter({0, 0, 0, 0, 0, 0, 0, 0x01}), virtual_adapter({}), physical(b)},
         "001A2B3C4D5F"},
        {"software adapters listed, with the current address", {virtual_adapter(c), adapter(b, true, false, a)},
         "001A2B3C4D5F ABCDEF010203"},
    };
    for (const list_case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_machine_reset();
        fake_machine().adapters = c.adapters;
        answer result = session_query(VORN_QUERY_ADAPTER_LIST);
        EXPECT_EQ(result.status, VORN_OK);
        EXPECT_EQ(result.text, c.text);
    }
}

TEST_F(AdapterList, FailsWithoutAnAddressToList) {
    EXPECT_EQ(session_query(VORN_QUERY_ADAPTER_LIST).status, VORN_ERROR_NO_ADAPTERS);
    fake_machine().adapters = {adapter({0, 0, 0, 0, 0, 0}, false, true, {}), virtual_adapter({0, 0, 0, 0, 0, 0})};
    EXPECT_EQ(session_query(VORN_QUERY_ADAPTER_LIST).status, VORN_ERROR_NO_ADAPTERS);
    fake_machine().adapters_readable = false;
    EXPECT_EQ(session_query(VORN_QUERY_ADAPTER_LIST).status, VORN_ERROR_ADAPTERS_UNREADABLE);
}

TEST_F(AdapterList, NeedsNoBlendSetup) {
    fake_machine().adapters = {physical(ADDRESS)};
    vorn_handle service = nullptr;
    ASSERT_EQ(vorn_attach(APPLICATION_ID, &service), VORN_OK);
    answer result = run_query(service, VORN_QUERY_ADAPTER_LIST);
    EXPECT_EQ(result.status, VORN_OK);
    EXPECT_EQ(result.text, "001A2B3C4D5E");
    vorn_release(service);
}

TEST_F(AdapterList, Takes315AddressesButNot316) {
    std::vector<machine_adapter> adapters;
    std::string text;
    for (unsigned i = 0; i < 316; ++i) {
        bytes address = {0x02, 0x00, 0x00, 0x00, static_cast<unsigned char>(i >> 8), static_cast<unsigned char>(i)};
        adapters.push_back(virtual_adapter(address));
        if (i < 315) text += (text.empty() ? "" : " ") + upper_hex(address);
    }
    ASSERT_EQ(text.size(), 4094u);

    // Only distinct, listed addresses count towards the limit.
    fake_machine().adapters.assign(adapters.begin(), adapters.begin() + 315);
    fake_machine().adapters.push_back(adapters[7]);
    fake_machine().adapters.push_back(adapter({0x02, 0x00, 0x00, 0x00, 0xFF, 0xFF}, false, true, {}));
    answer result = session_query(VORN_QUERY_ADAPTER_LIST);
    EXPECT_EQ(result.status, VORN_OK);
    EXPECT_EQ(result.text, text);

    fake_machine().adapters = adapters;
    EXPECT_EQ(session_query(VORN_QUERY_ADAPTER_LIST).status, VORN_ERROR_ADAPTER_LIST_TOO_LONG);
}

TEST_F(Session, AnswersEveryQueryFromOneReadingOfTheMachine) {
    set_identity(IDENTITY);
    fake_machine().adapters = {physical(ADDRESS)};
    const std::string first = composite();
    set_identity(OTHER_IDENTITY);
    fake_machine().adapters = {physical(OTHER_ADDRESS)};
    const std::string second = composite();
    ASSERT_NE(first, second);

    for (int list_first = 0; list_first < 2; ++list_first) {
        SCOPED_TRACE(list_first ? "list queried first" : "composite queried first");
        fake_machine_reset();
        set_identity(IDENTITY);
        fake_machine().adapters = {physical(ADDRESS)};
        vorn_handle service = nullptr;
        ASSERT_EQ(vorn_attach(APPLICATION_ID, &service), VORN_OK);
        ASSERT_EQ(vorn_blend_setup(service, VORN_BLEND_ALL), VORN_OK);
        answer before = run_query(service, list_first ? VORN_QUERY_ADAPTER_LIST : VORN_QUERY_COMPOSITE);
        // The machine changes during the session: its later answers still come from its one reading.
        set_identity(OTHER_IDENTITY);
        fake_machine().adapters = {physical(OTHER_ADDRESS)};
        answer after = run_query(service, list_first ? VORN_QUERY_COMPOSITE : VORN_QUERY_ADAPTER_LIST);
        answer again = run_query(service, VORN_QUERY_COMPOSITE);
        vorn_release(service);
        const answer& composite_answer = list_first ? after : before;
        const answer& list_answer = list_first ? before : after;
        EXPECT_EQ(composite_answer.status, VORN_OK);
        EXPECT_EQ(composite_answer.text, first);
        EXPECT_EQ(list_answer.status, VORN_OK);
        EXPECT_EQ(list_answer.text, upper_hex(ADDRESS));
        EXPECT_EQ(again.text, first);
        EXPECT_EQ(fake_machine().identity_reads, 1u);
        EXPECT_EQ(fake_machine().adapter_reads, 1u);
        // The next session reads the machine as it is now.
        EXPECT_EQ(composite(), second);
    }
}

TEST_F(Session, AnAdapterTableItCouldNotReadFailsBothQueries) {
    set_identity(IDENTITY);
    fake_machine().adapters = {physical(ADDRESS)};
    fake_machine().adapters_readable = false;
    vorn_handle service = nullptr;
    ASSERT_EQ(vorn_attach(APPLICATION_ID, &service), VORN_OK);
    ASSERT_EQ(vorn_blend_setup(service, VORN_BLEND_ALL), VORN_OK);
    EXPECT_EQ(run_query(service, VORN_QUERY_COMPOSITE).status, VORN_ERROR_IDENTITY_UNREADABLE);
    fake_machine().adapters_readable = true;
    EXPECT_EQ(run_query(service, VORN_QUERY_ADAPTER_LIST).status, VORN_ERROR_ADAPTERS_UNREADABLE);
    vorn_release(service);
    EXPECT_EQ(fake_machine().adapter_reads, 1u);
}

TEST_F(ServiceArguments, AttachWantsAnApplicationAndAHandleVariable) {
    vorn_handle service = nullptr;
    EXPECT_EQ(vorn_attach(nullptr, &service), VORN_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(vorn_attach("", &service), VORN_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(vorn_attach(APPLICATION_ID, nullptr), VORN_ERROR_INVALID_ARGUMENT);
    vorn_release(nullptr);  // ignored
}

TEST_F(ServiceArguments, BlendSetupWantsKnownAttributes) {
    set_identity(IDENTITY);
    vorn_handle service = nullptr;
    ASSERT_EQ(vorn_attach(APPLICATION_ID, &service), VORN_OK);
    for (unsigned attributes : {0u, 4u, 7u, 0x80000001u, ~0u}) {
        SCOPED_TRACE(attributes);
        EXPECT_EQ(vorn_blend_setup(service, attributes), VORN_ERROR_INVALID_ARGUMENT);
        // A rejected selection selects nothing.
        EXPECT_EQ(run_query(service, VORN_QUERY_COMPOSITE).status, VORN_ERROR_NOT_PREPARED);
    }
    EXPECT_EQ(vorn_blend_setup(nullptr, VORN_BLEND_ALL), VORN_ERROR_INVALID_ARGUMENT);
    vorn_release(service);
}

TEST_F(ServiceArguments, QueryWantsAHandleABufferAndAKnownQuery) {
    set_identity(IDENTITY);
    fake_machine().adapters = {physical(ADDRESS)};
    vorn_handle service = nullptr;
    ASSERT_EQ(vorn_attach(APPLICATION_ID, &service), VORN_OK);
    EXPECT_EQ(run_query(service, VORN_QUERY_COMPOSITE).status, VORN_ERROR_NOT_PREPARED);
    ASSERT_EQ(vorn_blend_setup(service, VORN_BLEND_ALL), VORN_OK);

    struct query_case {
        const char* name;
        vorn_handle handle;
        int query;
        int status;
    };
    const query_case cases[] = {
        {"no handle, composite", nullptr, VORN_QUERY_COMPOSITE, VORN_ERROR_INVALID_ARGUMENT},
        {"no handle, list", nullptr, VORN_QUERY_ADAPTER_LIST, VORN_ERROR_INVALID_ARGUMENT},
        {"query 0", service, 0, VORN_ERROR_UNKNOWN_QUERY},
        {"query 3", service, 3, VORN_ERROR_UNKNOWN_QUERY},
        {"query -1", service, -1, VORN_ERROR_UNKNOWN_QUERY},
    };
    for (const query_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_query(c.handle, c.query).status, c.status);  // run_query checks the buffer is unchanged
    }
    EXPECT_EQ(vorn_query(service, VORN_QUERY_COMPOSITE, nullptr), VORN_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(vorn_query(service, VORN_QUERY_ADAPTER_LIST, nullptr), VORN_ERROR_INVALID_ARGUMENT);
    vorn_release(service);
}

}  // namespace
