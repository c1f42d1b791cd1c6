// The kernel stand-ins: temporary folder, computer name, system and Windows folders, file attributes,
// environment variables, full paths and process creation.
#include "platform/platform.h"

#include "test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char GUARD = '#';

// Restores an environment variable, set or unset, when it goes out of scope.
class saved_variable {
  public:
    explicit saved_variable(const char* name) : name_(name) {
        const char* value = std::getenv(name);
        was_set_ = value != nullptr;
        if (was_set_) value_ = value;
    }
    ~saved_variable() {
        if (was_set_)
            setenv(name_, value_.c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    bool was_set_;
    std::string value_;
};

void set_variable(const char* name, const char* value) {
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

class TempPath : public ::testing::Test {
  protected:
    saved_variable tmpdir{"TMPDIR"};
    saved_variable tmp{"TMP"};
    saved_variable temp{"TEMP"};
};

TEST_F(TempPath, TakesTheFirstVariableSetAndEndsInOneSlash) {
    struct folder_case {
        const char* tmpdir;  // null: unset
        const char* tmp;
        const char* temp;
        const char* folder;
    };
    const folder_case cases[] = {
        {"/var/tmp/a", "/t", "/e", "/var/tmp/a/"},
        {"/var/tmp/a/", nullptr, nullptr, "/var/tmp/a/"},
        {nullptr, "/t", "/e", "/t/"},
        {nullptr, nullptr, "/e", "/e/"},
        {"", "", "/e", "/e/"},
        {"", nullptr, "", "/tmp/"},
        {nullptr, nullptr, nullptr, "/tmp/"},
        {"/", nullptr, nullptr, "/"},
    };
    for (const folder_case& c : cases) {
        SCOPED_TRACE(std::string(c.tmpdir ? c.tmpdir : "(unset)") + " " + (c.tmp ? c.tmp : "(unset)") + " " +
                     (c.temp ? c.temp : "(unset)"));
        set_variable("TMPDIR", c.tmpdir);
        set_variable("TMP", c.tmp);
        set_variable("TEMP", c.temp);
        char buffer[1024];
        EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), std::strlen(c.folder));
        EXPECT_STREQ(buffer, c.folder);
    }
}

TEST_F(TempPath, AsksForTheSizeNeededWhenTheBufferIsTooSmall) {
    set_variable("TMPDIR", "/var/tmp/korvastelin");  // 21 characters with the slash
    EXPECT_EQ(GetTempPathA(0, nullptr), 22u);
    for (DWORD size : {1u, 20u, 21u}) {
        SCOPED_TRACE(size);
        char buffer[64];
        std::memset(buffer, GUARD, sizeof buffer);
        EXPECT_EQ(GetTempPathA(size, buffer), 22u);
        for (std::size_t i = size; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], GUARD) << "written at " << i;
    }
    char buffer[64];
    std::memset(buffer, GUARD, sizeof buffer);
    EXPECT_EQ(GetTempPathA(22, buffer), 21u);
    EXPECT_STREQ(buffer, "/var/tmp/korvastelin/");
    EXPECT_EQ(buffer[22], GUARD);
}

TEST(ComputerName, IsTheHostName) {
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const DWORD length = static_cast<DWORD>(std::strlen(host));

    char name[1024];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerNameA(name, &size));
    EXPECT_STREQ(name, host);
    EXPECT_EQ(size, length);

    size = length + 1;  // just room for the NUL
    ASSERT_TRUE(GetComputerNameA(name, &size));
    EXPECT_EQ(size, length);
}

TEST(ComputerName, AsksForTheSizeNeededWhenTheBufferIsTooSmall) {
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const DWORD length = static_cast<DWORD>(std::strlen(host));
    for (DWORD given : {length, 1u}) {
        SCOPED_TRACE(given);
        char name[300];
        std::memset(name, GUARD, sizeof name);
        DWORD size = given;
        EXPECT_FALSE(GetComputerNameA(name, &size));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
        EXPECT_EQ(size, length + 1);
        for (std::size_t i = given; i < sizeof name; ++i) EXPECT_EQ(name[i], GUARD) << "written at " << i;
    }
}

TEST(WindowsFolders, AreNotFound) {
    for (auto folder_call : {GetSystemDirectoryA, GetWindowsDirectoryA}) {
        char buffer[MAX_PATH];
        EXPECT_EQ(folder_call(buffer, sizeof buffer), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    }
}

// A folder of the test's own, removed afterwards.
class OwnFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(make_test_folder("kernel-test", folder));
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
};

using FileAttributes = OwnFolder;

TEST_F(FileAttributes, TellFoldersFromOtherFiles) {
    std::ofstream(folder / "file") << "x";
    std::filesystem::create_directory(folder / "folder");
    std::filesystem::create_symlink(folder / "file", folder / "link-to-file");
    std::filesystem::create_symlink(folder / "folder", folder / "link-to-folder");
    std::filesystem::create_symlink(folder / "missing", folder / "dangling-link");
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    struct attributes_case {
        const char* name;
        DWORD attributes;
        DWORD error;  // when INVALID_FILE_ATTRIBUTES
    };
    const attributes_case cases[] = {
        {"file", FILE_ATTRIBUTE_NORMAL, 0},
        {"folder", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"link-to-file", FILE_ATTRIBUTE_NORMAL, 0},
        {"link-to-folder", FILE_ATTRIBUTE_DIRECTORY, 0},
        {"fifo", FILE_ATTRIBUTE_NORMAL, 0},
        {"missing", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {"dangling-link", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {"file/below", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
    };
    for (const attributes_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetFileAttributesA((folder / c.name).c_str()), c.attributes);
        if (c.attributes == INVALID_FILE_ATTRIBUTES) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
}

TEST(EnvironmentVariable, GivesTheValueOrTheSizeNeeded) {
    saved_variable saved{"KORVASTELIN_TEST_VARIABLE"};
    setenv("KORVASTELIN_TEST_VARIABLE", "/usr/bin:/bin", 1);  // 13 characters
    EXPECT_EQ(GetEnvironmentVariableA("KORVASTELIN_TEST_VARIABLE", nullptr, 0), 14u);
    char buffer[32];
    std::memset(buffer, GUARD, sizeof buffer);
    EXPECT_EQ(GetEnvironmentVariableA("KORVASTELIN_TEST_VARIABLE", buffer, 13), 14u);
    EXPECT_EQ(buffer[0], GUARD) << "written into a buffer too small";
    EXPECT_EQ(GetEnvironmentVariableA("KORVASTELIN_TEST_VARIABLE", buffer, 14), 13u);
    EXPECT_STREQ(buffer, "/usr/bin:/bin");
    EXPECT_EQ(buffer[14], GUARD);

    setenv("KORVASTELIN_TEST_VARIABLE", "", 1);
    EXPECT_EQ(GetEnvironmentVariableA("KORVASTELIN_TEST_VARIABLE", buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");

    unsetenv("KORVASTELIN_TEST_VARIABLE");
    EXPECT_EQ(GetEnvironmentVariableA("KORVASTELIN_TEST_VARIABLE", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
}

class FullPathName : public OwnFolder {
  protected:
    void SetUp() override {
        OwnFolder::SetUp();
        previous_folder = std::filesystem::current_path();
        std::filesystem::create_directories(folder / "work");
        std::filesystem::current_path(folder / "work");
    }
    void TearDown() override {
        std::filesystem::current_path(previous_folder);
        OwnFolder::TearDown();
    }

    std::filesystem::path previous_folder;
};

TEST_F(FullPathName, TakesRelativePathsFromTheCurrentFolder) {
    const std::string work = (folder / "work").string();
    const std::string above = folder.string();
    struct path_case {
        std::string path;
        std::string full;
    };
    const path_case cases[] = {
        {"/usr/bin", "/usr/bin"},
        {"/usr/bin/", "/usr/bin/"},
        {"/", "/"},
        {"//usr///bin", "/usr/bin"},
        {"/usr/./bin/.", "/usr/bin"},
        {"/usr/lib/../bin", "/usr/bin"},
        {"/..", "/"},
        {".", work},
        {"./", work + "/"},
        {"bin", work + "/bin"},
        {"bin/notepad", work + "/bin/notepad"},
        {"../bin", above + "/bin"},
        {"C:", work + "/C:"},
        {"\\bin", work + "/\\bin"},
    };
    for (const path_case& c : cases) {
        SCOPED_TRACE(c.path);
        char buffer[MAX_PATH];
        char* file_part = reinterpret_cast<char*>(&file_part);
        ASSERT_EQ(GetFullPathNameA(c.path.c_str(), sizeof buffer, buffer, &file_part), c.full.size());
        EXPECT_EQ(std::string(buffer), c.full);
        const std::size_t last = c.full.rfind('/') + 1;
        EXPECT_EQ(file_part, last == c.full.size() ? nullptr : buffer + last);
    }
}

TEST_F(FullPathName, AsksForTheSizeNeededOrFailsOnAnEmptyPath) {
    char buffer[16];
    std::memset(buffer, GUARD, sizeof buffer);
    EXPECT_EQ(GetFullPathNameA("/usr/local/bin", 14, buffer, nullptr), 15u);
    EXPECT_EQ(buffer[0], GUARD) << "written into a buffer too small";
    EXPECT_EQ(GetFullPathNameA("/usr/local/bin", 15, buffer, nullptr), 14u);
    EXPECT_STREQ(buffer, "/usr/local/bin");

    EXPECT_EQ(GetFullPathNameA("", sizeof buffer, buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A shell script that writes its argument count and then each argument, one a line, into record.
void make_recorder(const std::filesystem::path& program, const std::filesystem::path& record) {
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << record.string() << "'\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
}

// Folders for programs and a working folder, PATH and the working folder restored after each test.
class ProcessStart : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(make_test_folder("process-test", folder));
        std::filesystem::create_directories(folder / "bin");
        std::filesystem::create_directories(folder / "work" / "relative");
        record = folder / "record";
        previous_folder = std::filesystem::current_path();
    }
    void TearDown() override {
        std::filesystem::current_path(previous_folder);
        std::filesystem::remove_all(folder);
    }

    // Starts command_line; on success waits for the program and returns what it recorded.
    BOOL start(const char* application, const std::string& command_line, std::string& recorded) {
        std::vector<char> line(command_line.begin(), command_line.end());
        line.push_back('\0');
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        BOOL started = CreateProcessA(application, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                      &startup, &process);
        if (started) {
            int status = 0;
            EXPECT_EQ(waitpid(static_cast<pid_t>(process.dwProcessId), &status, 0),
                      static_cast<pid_t>(process.dwProcessId));
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            recorded = read_file(record);
        }
        return started;
    }

    saved_variable path{"PATH"};
    std::filesystem::path folder;
    std::filesystem::path record;
    std::filesystem::path previous_folder;
};

TEST_F(ProcessStart, PassesTheRestOfTheCommandLineAsOneArgument) {
    make_recorder(folder / "bin" / "recorder", record);
    setenv("PATH", ("/usr/bin:" + (folder / "bin").string() + ":/bin").c_str(), 1);
    struct line_case {
        const char* command_line;
        const char* recorded;
    };
    const line_case cases[] = {
        {"recorder", "0\n"},
        {"recorder C:\\Users\\me\\Temp\\KorvastelinOutput.txt", "1\nC:\\Users\\me\\Temp\\KorvastelinOutput.txt\n"},
        {"recorder /tmp/my reports/report one.txt", "1\n/tmp/my reports/report one.txt\n"},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.command_line);
        std::filesystem::remove(record);
        std::string recorded;
        ASSERT_TRUE(start(nullptr, c.command_line, recorded)) << GetLastError();
        EXPECT_EQ(recorded, c.recorded);
    }
}

TEST_F(ProcessStart, UsesAnExplicitApplicationName) {
    make_recorder(folder / "bin" / "recorder", record);
    setenv("PATH", "/usr/bin:/bin", 1);
    std::string recorded;
    ASSERT_TRUE(start((folder / "bin" / "recorder").c_str(), "anything one two", recorded)) << GetLastError();
    EXPECT_EQ(recorded, "1\none two\n");
}

TEST_F(ProcessStart, NeverStartsAProgramFromTheWorkingFolder) {
    // The same program in the working folder and in a folder below it; neither may run.
    make_recorder(folder / "work" / "recorder", record);
    make_recorder(folder / "work" / "relative" / "recorder", record);
    std::ofstream(folder / "bin" / "recorder") << "#!/bin/sh\n";  // not executable
    std::filesystem::current_path(folder / "work");
    const std::string bin = (folder / "bin").string();
    const char* paths[] = {
        "/usr/bin:/bin", ".:/usr/bin", ":/usr/bin", "/usr/bin:", "/usr/bin::/bin", "relative", "",
    };
    for (const char* path_value : paths) {
        SCOPED_TRACE(std::string("PATH=") + path_value);
        setenv("PATH", (std::string(path_value) + ":" + bin).c_str(), 1);
        if (path_value[0] == '\0') setenv("PATH", "", 1);
        std::string recorded;
        EXPECT_FALSE(start(nullptr, "recorder report.txt", recorded));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        EXPECT_FALSE(std::filesystem::exists(record));
    }
}

TEST_F(ProcessStart, GivesTheProgramTheDefaultFileSizeSignal) {
    // The report's writer ignores SIGXFSZ; the viewer must not inherit that.
    std::ofstream(folder / "bin" / "signals") << "#!/bin/sh\nsed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > '"
                                              << record.string() << "'\n";
    std::filesystem::permissions(folder / "bin" / "signals", std::filesystem::perms::owner_all);
    setenv("PATH", ((folder / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    void (*saved_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    std::string recorded;
    BOOL started = start(nullptr, "signals", recorded);
    signal(SIGXFSZ, saved_handler);
    ASSERT_TRUE(started) << GetLastError();
    const unsigned long long ignored = std::stoull(recorded, nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << "ignored signals: " << recorded;
}

TEST_F(ProcessStart, DoesNotWaitForTheProgram) {
    setenv("PATH", "/usr/bin:/bin", 1);
    char line[] = "sleep 30";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    const auto elapsed = std::chrono::steady_clock::now() - before;
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    const pid_t child = static_cast<pid_t>(process.dwProcessId);
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the program has already ended";
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

}  // namespace
