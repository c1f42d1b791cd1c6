// The fixture every test of the tool starts from: fakes reset, adapter_descriptions empty, a
// temporary folder of the test's own that GetTempPathA gives, and Notepad in the system folder.
#pragma once

#include "fake_calls.h"
#include "fake_malloc.h"
#include "fake_vorn.h"
#include "fake_win32.h"
#include "src/Korvastelin.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

// The system folder the fakes give every test, and the Notepad in it: the native build looks for a
// program named "notepad", without an extension.
const std::string SYSTEM_FOLDER = "/fake/system32";
const std::string SYSTEM_NOTEPAD = "/fake/system32/notepad";

// The tool's main, renamed in the build of the tool for the tests.
int korvastelin_main();

// What one run of the tool left: its exit status and what it printed on the console.
struct RunResult {
    int exit_status;
    std::string console;
};

class ToolTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the tool's main, capturing the console.
    RunResult run_tool();

    // The report the run should write into the test's folder.
    std::string report_path() const { return folder + "/KorvastelinOutput.txt"; }

    // The test's temporary folder, without a closing separator.
    std::string folder;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// Creates the folders of a path of exactly length characters under base, without a closing separator.
std::string make_folder_of_length(const std::string& base, std::size_t length);

// The adapter lines' worked example: an adapter at 00 1A 2B 3C 4D 5E, none at 0A 1B 2C 3D 4E 5F.
IP_ADAPTER_INFO example_wired_adapter();

// GetAdaptersInfo answering twice with the same records in a buffer that holds them.
void script_adapter_table(const std::vector<IP_ADAPTER_INFO>& records);

// adapter_descriptions as a plain map, for comparing whole.
using Descriptions = std::map<std::string, std::string>;

// Sets what the adapter table is read into and how GetAdaptersInfo answers, call by call; the nth
// malloc from now fails when failing_allocation is above 0.
void arrange_adapter_table(const Descriptions& before, const std::vector<fake::AdaptersAnswer>& answers,
                           int failing_allocation);
