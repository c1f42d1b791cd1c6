// The C-runtime stand-ins: text-mode report files put in place when closed, bounded concatenation
// and bounded formatting.
#include "platform/platform.h"

#include "test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file << bytes;
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Opens path as the tool opens its report.
FILE* open_report(const std::string& path, const char* mode = "w") { return _fsopen(path.c_str(), mode, _SH_DENYRW); }

// Each test gets a folder of its own under the system's temporary folder, removed afterwards.
class TextFile : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(make_test_folder("crt-test", folder));
        report = (folder / "report.txt").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::string report;
};

TEST_F(TextFile, TextModeWritesEachLineFeedAsCarriageReturnAndLineFeed) {
    std::string many_lines;
    std::string many_lines_on_disk;
    for (int i = 0; i < 4000; ++i) {  // well past the stream's buffer
        many_lines += "line\n";
        many_lines_on_disk += "line\r\n";
    }
    struct write_case {
        const char* mode;
        std::string text;
        std::string bytes;
    };
    const write_case cases[] = {
        {"w", "a\nb\r\n", "a\r\nb\r\r\n"},
        {"wb", "a\nb\r\n", "a\nb\r\n"},
        {"w", "\n\nend", "\r\n\r\nend"},
        {"w", "", ""},
        {"w", many_lines, many_lines_on_disk},
    };
    for (const write_case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.text.substr(0, 12));
        FILE* file = open_report(report, c.mode);
        ASSERT_NE(file, nullptr) << std::strerror(errno);
        EXPECT_EQ(fprintf(file, "%s", c.text.c_str()), static_cast<int>(c.text.size()));
        EXPECT_EQ(fclose(file), 0);
        const std::string on_disk = read_file(report);
        // A diff of the long text would take minutes to print; its size says enough.
        if (c.bytes.size() > 64) {
            EXPECT_TRUE(on_disk == c.bytes) << on_disk.size() << " bytes on disk, " << c.bytes.size() << " expected";
        } else {
            EXPECT_EQ(on_disk, c.bytes);
        }
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"report.txt"});
    }
}

TEST_F(TextFile, TheEarlierFileStaysWholeUntilTheNewOneIsClosed) {
    write_file(report, "an earlier, longer report\r\n");
    FILE* file = open_report(report);
    ASSERT_NE(file, nullptr) << std::strerror(errno);
    fprintf(file, "x\n");
    ASSERT_EQ(fflush(file), 0);
    EXPECT_EQ(read_file(report), "an earlier, longer report\r\n");
    // The new bytes are in a file of this opening's own beside it, readable by its owner only.
    const std::vector<std::string> names = names_in(folder);
    ASSERT_EQ(names.size(), 2u);
    const std::filesystem::path temporary = folder / names[0];
    EXPECT_EQ(names[0].rfind(".report.txt.", 0), 0u) << names[0];
    EXPECT_EQ(read_file(temporary), "x\r\n");
    struct stat status = {};
    ASSERT_EQ(stat(temporary.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_uid, geteuid());

    EXPECT_EQ(fclose(file), 0);
    EXPECT_EQ(read_file(report), "x\r\n");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"report.txt"});
}

TEST_F(TextFile, ReplacesWhatIsAtTheNameWithoutWritingIntoIt) {
    const std::filesystem::path target = folder / "target.txt";
    struct planted_case {
        const char* name;
        std::function<void(const std::string& report)> plant;
    };
    const planted_case cases[] = {
        {"a symbolic link", [&](const std::string& r) { std::filesystem::create_symlink(target, r); }},
        {"a dangling symbolic link", [&](const std::string& r) { std::filesystem::create_symlink(folder / "none", r); }},
        {"a hard link", [&](const std::string& r) { std::filesystem::create_hard_link(target, r); }},
        // Opening a FIFO for writing would wait for a reader for ever.
        {"a FIFO", [](const std::string& r) { ASSERT_EQ(mkfifo(r.c_str(), 0666), 0); }},
    };
    for (const planted_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(target, "not to be overwritten");
        c.plant(report);
        FILE* file = open_report(report);
        ASSERT_NE(file, nullptr) << std::strerror(errno);
        fprintf(file, "report\n");
        EXPECT_EQ(fclose(file), 0);
        EXPECT_EQ(read_file(target), "not to be overwritten");
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(report)));
        EXPECT_EQ(read_file(report), "report\r\n");
        std::filesystem::remove(report);
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"target.txt"});
    }
}

TEST_F(TextFile, EachOpeningWritesItsOwnFileAndTheLastClosedStays) {
    FILE* first = open_report(report);
    FILE* second = open_report(report);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    fprintf(first, "first\n");
    fprintf(second, "second\n");
    fflush(first);
    fflush(second);
    EXPECT_EQ(fclose(second), 0);
    EXPECT_EQ(read_file(report), "second\r\n");
    EXPECT_EQ(fclose(first), 0);
    EXPECT_EQ(read_file(report), "first\r\n");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"report.txt"});
}

// Limits the size of the files this process writes, with SIGXFSZ at its default, as in a shell
// after "ulimit -f"; the earlier limit and disposition come back when it goes out of scope.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
        saved_handler_ = signal(SIGXFSZ, SIG_DFL);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, saved_handler_);
    }

  private:
    rlimit saved_ = {};
    void (*saved_handler_)(int) = nullptr;
};

TEST_F(TextFile, AFailedWriteLeavesTheEarlierFileWholeAndNoNewOne) {
    for (rlim_t limit : {0, 10}) {
        SCOPED_TRACE(limit);
        write_file(report, "earlier\r\n");
        int flush_result = 0;
        int flush_error = 0;
        int close_result = 0;
        int close_error = 0;
        {
            FileSizeLimit limited(limit);
            FILE* file = open_report(report);
            ASSERT_NE(file, nullptr) << std::strerror(errno);
            fprintf(file, "a line longer than the limit\n");
            flush_result = fflush(file);
            flush_error = errno;
            EXPECT_NE(ferror(file), 0);
            fprintf(file, "more\n");  // a later write cannot make it whole
            close_result = fclose(file);
            close_error = errno;
        }
        EXPECT_EQ(flush_result, EOF);
        EXPECT_EQ(flush_error, EFBIG);
        EXPECT_EQ(close_result, EOF);
        EXPECT_EQ(close_error, EFBIG);
        EXPECT_EQ(read_file(report), "earlier\r\n");
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"report.txt"});
    }
}

TEST_F(TextFile, ARefusedReplacementLeavesNoNewFile) {
    std::filesystem::create_directories(std::filesystem::path(report) / "inside");
    FILE* file = open_report(report);
    ASSERT_NE(file, nullptr) << std::strerror(errno);
    fprintf(file, "report\n");
    EXPECT_EQ(fflush(file), 0);
    EXPECT_EQ(ferror(file), 0);
    EXPECT_EQ(fclose(file), EOF);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"report.txt"});
    EXPECT_EQ(names_in(report), std::vector<std::string>{"inside"});
}

TEST_F(TextFile, FailsInAMissingOrUnwritableFolder) {
    const std::filesystem::path read_only = folder / "read-only";
    std::filesystem::create_directory(read_only);
    std::filesystem::permissions(read_only, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    struct folder_case {
        std::filesystem::path path;
        int error;
    };
    std::vector<folder_case> cases = {{folder / "missing" / "report.txt", ENOENT}};
    // Root writes into any folder.
    if (geteuid() != 0) cases.push_back({read_only / "report.txt", EACCES});
    for (const folder_case& c : cases) {
        SCOPED_TRACE(c.path);
        _doserrno = ERROR_SHARING_VIOLATION;
        errno = 0;
        EXPECT_EQ(open_report(c.path.string()), nullptr);
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(_doserrno, static_cast<unsigned long>(NO_ERROR));
    }
    EXPECT_TRUE(names_in(read_only).empty());
}

TEST(StrcatS, AppendsWhatFitsAndEmptiesTheDestinationOtherwise) {
    struct append_case {
        const char* name;
        const char* destination;
        std::size_t size;
        const char* source;
        errno_t status;
        const char* result;
    };
    const append_case cases[] = {
        {"fits with room to spare", "ab", 8, "cd", 0, "abcd"},
        {"exactly fills the buffer", "ab", 5, "cd", 0, "abcd"},
        {"one character too many", "ab", 4, "cd", ERANGE, ""},
        {"empty source", "ab", 3, "", 0, "ab"},
        {"into an empty destination", "", 3, "cd", 0, "cd"},
        {"null source", "ab", 8, nullptr, EINVAL, ""},
    };
    for (const append_case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        std::memcpy(buffer, c.destination, std::strlen(c.destination) + 1);
        EXPECT_EQ(strcat_s(buffer, c.size, c.source), c.status);
        EXPECT_STREQ(buffer, c.result);
        for (std::size_t i = c.size; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << "written at " << i;
    }
}

TEST(StrcatS, RejectsANullDestinationOrNoRoom) {
    EXPECT_EQ(strcat_s(nullptr, 8, "cd"), EINVAL);
    char buffer[4] = "ab";
    EXPECT_EQ(strcat_s(buffer, 0, "cd"), EINVAL);
    EXPECT_STREQ(buffer, "ab");
}

int format(char* buffer, std::size_t size, std::size_t count, const char* format_text, ...) {
    va_list arguments;
    va_start(arguments, format_text);
    int length = _vsnprintf_s(buffer, size, count, format_text, arguments);
    va_end(arguments);
    return length;
}

TEST(VsnprintfS, FormatsWhatFitsAndTellsATruncation) {
    // "ab-42" is 5 characters.
    struct format_case {
        const char* name;
        std::size_t size;
        std::size_t count;
        int length;
        const char* text;
    };
    const format_case cases[] = {
        {"fits", 16, 15, 5, "ab-42"},
        {"count equal to size, fits", 16, 16, 5, "ab-42"},
        {"exactly fills the buffer", 6, 6, 5, "ab-42"},
        {"cut short by count", 16, 3, -1, "ab-"},
        {"cut short by size", 5, 5, -1, "ab-4"},
        {"cut short by size, tiny buffer", 1, 1, -1, ""},
    };
    for (const format_case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(format(buffer, c.size, c.count, "%s-%d", "ab", 42), c.length);
        ASSERT_NE(std::memchr(buffer, '\0', c.size), nullptr) << "not NUL-terminated inside the buffer";
        EXPECT_STREQ(buffer, c.text);
        for (std::size_t i = c.size; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << "written at " << i;
    }
}

}  // namespace
