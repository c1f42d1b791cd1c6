// The adapter-table stand-in, run in a network namespace of its own so the table holds exactly
// the links the test makes.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

}  // namespace
