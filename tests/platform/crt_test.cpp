// The C-runtime stand-ins: text-mode report files, bounded concatenation and bounded formatting.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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

// Each test gets a folder of its own under the system's temporary folder, removed afterwards.
class TextFile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "crt-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr) << std::strerror(errno);
        folder = pattern;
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
        FILE* file = nullptr;
        ASSERT_EQ(fopen_s(&file, report.c_str(), c.mode), 0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(fprintf(file, "%s", c.text.c_str()), static_cast<int>(c.text.size()));
        EXPECT_EQ(fclose(file), 0);
        const std::string on_disk = read_file(report);
        // A diff of the long text would take minutes to print; its size says enough.
        if (c.bytes.size() > 64) {
            EXPECT_TRUE(on_disk == c.bytes) << on_disk.size() << " bytes on disk, " << c.bytes.size() << " expected";
        } else {
            EXPECT_EQ(on_disk, c.bytes);
        }
    }
}

TEST_F(TextFile, EmptiesAnExistingFile) {
    write_file(report, "an earlier, longer report\r\n");
    FILE* file = nullptr;
    ASSERT_EQ(fopen_s(&file, report.c_str(), "w"), 0);
    EXPECT_EQ(read_file(report), "");
    fprintf(file, "x\n");
    fclose(file);
    EXPECT_EQ(read_file(report), "x\r\n");
}

TEST_F(TextFile, ASecondOpeningFailsWhileTheFileIsInUse) {
    FILE* first = nullptr;
    ASSERT_EQ(fopen_s(&first, report.c_str(), "w"), 0);
    fprintf(first, "first\n");
    fflush(first);

    FILE* second = reinterpret_cast<FILE*>(&first);  // any non-null value
    EXPECT_EQ(fopen_s(&second, report.c_str(), "w"), EACCES);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(read_file(report), "first\r\n");

    fprintf(first, "more\n");
    fclose(first);
    EXPECT_EQ(read_file(report), "first\r\nmore\r\n");

    // Once closed, the file can be opened again.
    ASSERT_EQ(fopen_s(&second, report.c_str(), "w"), 0);
    fclose(second);
}

TEST_F(TextFile, RefusesASymbolicLink) {
    const std::filesystem::path target = folder / "target.txt";
    write_file(target, "not to be overwritten");
    std::filesystem::create_symlink(target, report);
    FILE* file = nullptr;
    EXPECT_EQ(fopen_s(&file, report.c_str(), "w"), ELOOP);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(read_file(target), "not to be overwritten");
}

TEST_F(TextFile, FailsInAMissingFolder) {
    FILE* file = nullptr;
    EXPECT_EQ(fopen_s(&file, (folder / "missing" / "report.txt").c_str(), "w"), ENOENT);
    EXPECT_EQ(file, nullptr);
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
