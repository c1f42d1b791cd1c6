// The adapter-table stand-in and the link-table reader under it, run in a network namespace of
// its own so the table holds exactly the links the test makes; and the permanent addresses of the
// machine's own links, read both ways the reader knows.
#include "platform/linux_interfaces.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <linux/netlink.h>

namespace {

const int CHILD_SKIPPED = 77;

// Runs body in a child process moved into a new network namespace, which holds only a loopback
// link until body makes more. The child's GoogleTest failures are printed by the child and fail
// the test here; reason is set when the namespace cannot be made.
bool run_in_new_network_namespace(void (*body)(), std::string& reason) {
    int channel[2];
    if (pipe(channel) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return true;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (unshare(CLONE_NEWNET) != 0) {
            std::string message = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
            ssize_t ignored = write(channel[1], message.data(), message.size());
            (void)ignored;
            _exit(CHILD_SKIPPED);
        }
        body();
        std::fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    close(channel[1]);
    char text[256];
    ssize_t count;
    while ((count = read(channel[0], text, sizeof text)) > 0) reason.append(text, static_cast<std::size_t>(count));
    close(channel[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "fork or wait: " << std::strerror(errno);
        return true;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == CHILD_SKIPPED) return false;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child process failed (status " << status << ")";
    return true;
}

void ip(const std::string& arguments) {
    EXPECT_EQ(std::system(("ip " + arguments).c_str()), 0) << "ip " << arguments;
}

std::string hex(const BYTE* bytes, UINT count) {
    std::string text;
    char digits[3];
    for (UINT i = 0; i < count; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

void loopback_only() {
    ip("link set lo up");
    ULONG size = 0;
    EXPECT_EQ(GetAdaptersInfo(nullptr, &size), static_cast<ULONG>(ERROR_NO_DATA));
    IP_ADAPTER_INFO record;
    size = sizeof record;
    EXPECT_EQ(GetAdaptersInfo(&record, &size), static_cast<ULONG>(ERROR_NO_DATA));
}

void two_adapters() {
    ip("link set lo up");
    ip("link add kv0 type veth peer name kv1");
    ip("link set kv0 address 02:1a:2b:3c:4d:5e");
    ip("link set kv1 address 02:1a:2b:3c:4d:5f");
    ip("link set kv0 up");  // kv1 stays down
    const ULONG needed = 2 * sizeof(IP_ADAPTER_INFO);
    const unsigned char GUARD = 0xA5;
    std::vector<unsigned char> buffer(needed + 64, GUARD);
    IP_ADAPTER_INFO* table = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());

    ULONG size = 0;
    EXPECT_EQ(GetAdaptersInfo(nullptr, &size), static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(size, needed);
    for (ULONG given : {ULONG(sizeof(IP_ADAPTER_INFO)), needed - 1}) {
        SCOPED_TRACE(given);
        size = given;
        EXPECT_EQ(GetAdaptersInfo(table, &size), static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
        EXPECT_EQ(size, needed);
        for (std::size_t i = given; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], GUARD) << "written at " << i;
    }

    size = needed;
    ASSERT_EQ(GetAdaptersInfo(table, &size), static_cast<ULONG>(NO_ERROR));
    for (std::size_t i = needed; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], GUARD) << "written at " << i;
    std::map<std::string, std::string> addresses;  // description: address
    int records = 0;
    for (const IP_ADAPTER_INFO* record = table; record != nullptr && records < 3; record = record->Next, ++records) {
        ASSERT_TRUE(record >= table && record < table + 2) << "a record outside the buffer";
        ASSERT_NE(std::memchr(record->Description, '\0', sizeof record->Description), nullptr);
        EXPECT_EQ(record->AddressLength, 6u) << record->Description;
        addresses[record->Description] = hex(record->Address, record->AddressLength);
    }
    EXPECT_EQ(records, 2) << "the chain does not end after the two adapters";
    const std::map<std::string, std::string> expected = {{"kv0", "021A2B3C4D5E"}, {"kv1", "021A2B3C4D5F"}};
    EXPECT_EQ(addresses, expected);
}

std::string hex(const std::vector<unsigned char>& bytes) {
    return hex(bytes.data(), static_cast<UINT>(bytes.size()));
}

std::vector<linux_interface> read_links() {
    std::vector<linux_interface> links;
    EXPECT_TRUE(read_linux_interfaces(links)) << std::strerror(errno);
    return links;
}

// What the kernel holds for the veth pair and loopback: names, indexes, types, flags and current
// addresses; no permanent address, neither in the dump nor through ethtool.
void links_of_a_veth_pair() {
    ip("link set lo up");
    ip("link add kv0 address 02:1a:2b:3c:4d:5e type veth peer name kv1 address 02:1a:2b:3c:4d:5f");
    ip("link set kv0 up");
    std::vector<linux_interface> links = read_links();
    ASSERT_EQ(links.size(), 3u);
    const struct {
        const char* name;
        unsigned short type;
        bool up;
        const char* address;
        bool loopback;
    } expected[] = {{"lo", 772, true, "000000000000", true},
                    {"kv1", 1, false, "021A2B3C4D5F", false},
                    {"kv0", 1, true, "021A2B3C4D5E", false}};
    int netlink = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    ASSERT_GE(netlink, 0);
    for (std::size_t i = 0; i < links.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        // The kernel lists links by index: lo, then the peer made first, then kv0.
        EXPECT_EQ(links[i].name, expected[i].name);
        EXPECT_EQ(links[i].index, static_cast<int>(if_nametoindex(expected[i].name)));
        EXPECT_EQ(links[i].type, expected[i].type);
        EXPECT_EQ((links[i].flags & IFF_UP) != 0, expected[i].up);
        EXPECT_EQ(hex(links[i].address), expected[i].address);
        EXPECT_EQ(links[i].loopback, expected[i].loopback);
        EXPECT_EQ(hex(links[i].permanent_address), "");
        std::vector<unsigned char> permanent = {1};
        EXPECT_TRUE(read_permanent_address_by_ethtool(netlink, links[i].name, permanent)) << std::strerror(errno);
        EXPECT_EQ(hex(permanent), "");
    }
    close(netlink);
}

// A table too long for one datagram of the reply comes whole, every link once.
void links_of_many_veth_pairs() {
    const int pairs = 150;
    std::string batch;
    for (int i = 0; i < pairs; ++i)
        batch += "link add h" + std::to_string(i) + " type veth peer name p" + std::to_string(i) + "\n";
    FILE* pipe = popen("ip -batch -", "w");
    ASSERT_NE(pipe, nullptr);
    std::fputs(batch.c_str(), pipe);
    ASSERT_EQ(pclose(pipe), 0);
    std::vector<linux_interface> links = read_links();
    std::map<std::string, int> indexes;
    for (const linux_interface& link : links) indexes[link.name] = link.index;
    EXPECT_EQ(links.size(), 1u + 2 * pairs);
    EXPECT_EQ(indexes.size(), links.size()) << "a link named twice";
    for (int i = 0; i < pairs; ++i) {
        for (const std::string& name : {"h" + std::to_string(i), "p" + std::to_string(i)}) {
            EXPECT_EQ(indexes[name], static_cast<int>(if_nametoindex(name.c_str()))) << name;
        }
    }
}

class AdapterTable : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "making a network namespace needs root";
    }
};

TEST_F(AdapterTable, HasNoDataWithLoopbackAlone) {
    std::string reason;
    if (!run_in_new_network_namespace(loopback_only, reason)) GTEST_SKIP() << reason;
}

TEST_F(AdapterTable, ChainsEveryAdapterUpOrDownButLoopback) {
    std::string reason;
    if (!run_in_new_network_namespace(two_adapters, reason)) GTEST_SKIP() << reason;
}

TEST_F(AdapterTable, LinkTableHoldsWhatTheKernelHolds) {
    std::string reason;
    if (!run_in_new_network_namespace(links_of_a_veth_pair, reason)) GTEST_SKIP() << reason;
}

TEST_F(AdapterTable, LinkTableComesWholeOverManyDatagrams) {
    std::string reason;
    if (!run_in_new_network_namespace(links_of_many_veth_pairs, reason)) GTEST_SKIP() << reason;
}

// Older kernels' way to the permanent address gives what the dump gives, on this machine's links.
TEST(PermanentAddress, EthtoolAgreesWithTheDumpOnThisMachine) {
    int netlink = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    ASSERT_GE(netlink, 0);
    for (const linux_interface& link : read_links()) {
        SCOPED_TRACE(link.name);
        std::vector<unsigned char> permanent;
        EXPECT_TRUE(read_permanent_address_by_ethtool(netlink, link.name, permanent)) << std::strerror(errno);
        EXPECT_EQ(hex(permanent), hex(link.permanent_address));
    }
    std::vector<unsigned char> permanent = {1};
    EXPECT_TRUE(read_permanent_address_by_ethtool(netlink, "no-such-link", permanent)) << "a link gone since the dump";
    EXPECT_TRUE(permanent.empty());
    close(netlink);
}

TEST(PermanentAddress, EthtoolFailsWhereTheKernelCannotAnswer) {
    int file = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    std::vector<unsigned char> permanent;
    errno = 0;
    EXPECT_FALSE(read_permanent_address_by_ethtool(file, "lo", permanent));
    EXPECT_EQ(errno, ENOTTY);
    close(file);
}

}  // namespace
