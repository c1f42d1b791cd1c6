#include "tool_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

void ToolTest::SetUp() {
    fake::reset_win32();
    fake::reset_vorn();
    fake::reset_malloc();
    fake::call_order.clear();
    adapter_descriptions.clear();

    char pattern[] = "/tmp/korvastelin-tool-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    fake::win32().temp_path = folder + "/";
    fake::win32().watched_file = report_path();
    // Notepad where Windows keeps it, unless a test moves it.
    fake::win32().system_folder = SYSTEM_FOLDER;
    fake::win32().files[SYSTEM_NOTEPAD] = FILE_ATTRIBUTE_NORMAL;
}

void ToolTest::TearDown() {
    adapter_descriptions.clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// The console is caught in a pipe, not a file, so a run under a file-size limit still shows it whole.
RunResult ToolTest::run_tool() {
    int console[2];
    EXPECT_EQ(pipe(console), 0);
    fflush(stdout);
    int saved_stdout = dup(STDOUT_FILENO);
    dup2(console[1], STDOUT_FILENO);
    close(console[1]);
    int status = korvastelin_main();
    fflush(stdout);
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);
    std::string text;
    char chunk[512];
    for (ssize_t got; (got = read(console[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(got));
    close(console[0]);
    return {status, text};
}

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.is_open()) << "cannot read " << path;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    ASSERT_TRUE(file.good()) << "cannot write " << path;
}

std::string make_folder_of_length(const std::string& base, std::size_t length) {
    EXPECT_GE(length, base.size() + 2) << "no room for a folder under " << base;
    std::string path = base;
    while (path.size() + 2 <= length) {
        // A name holds at most 255 characters: grow the path in pieces of at most 200, never
        // leaving a single character, which could not hold a separator and a name both.
        std::size_t remaining = length - path.size();
        std::size_t name = remaining - 1 <= 200 ? remaining - 1 : (remaining - 201 == 1 ? 199 : 200);
        path += "/" + std::string(name, 'd');
        std::filesystem::create_directory(path);
    }
    EXPECT_EQ(path.size(), length);
    EXPECT_TRUE(std::filesystem::is_directory(path)) << path;
    return path;
}

IP_ADAPTER_INFO example_wired_adapter() {
    return fake::adapter("Example Wired Adapter", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
}

void script_adapter_table(const std::vector<IP_ADAPTER_INFO>& records) {
    ULONG size = static_cast<ULONG>(records.size() * sizeof(IP_ADAPTER_INFO));
    if (records.size() <= 1) {
        fake::win32().adapter_answers = {{NO_ERROR, 0, records}, {NO_ERROR, 0, records}};
    } else {
        fake::win32().adapter_answers = {{ERROR_BUFFER_OVERFLOW, size, {}}, {NO_ERROR, 0, records}};
    }
}

void arrange_adapter_table(const Descriptions& before, const std::vector<fake::AdaptersAnswer>& answers,
                           int failing_allocation) {
    adapter_descriptions = before;
    fake::win32().adapter_answers.assign(answers.begin(), answers.end());
    fake::reset_malloc();
    if (failing_allocation > 0) fake::fail_allocation(failing_allocation);
}
