// Whole runs of the tool: the report's bytes on disk, the calls on the service and the system, the
// console and the exit status, for each outcome of the service, the temporary folder and the viewer.
#include "tool_fixture.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/resource.h>

namespace {

// What the fakes answer in a run; every step succeeds unless a case changes it.
struct Script {
    std::optional<std::string> computer_name = "HOST-01";
    int attach = VORN_OK;
    int blend_setup = VORN_OK;
    int composite_status = VORN_OK;
    std::string composite_text = "COMPOSITE=5D41402ABC4B2A76B9719D911017C592";
    int list_status = VORN_OK;
    std::string list_text = "001a2b3c4d5e 0A1B2C3D4E5F";
    std::vector<IP_ADAPTER_INFO> adapters = {example_wired_adapter()};
};

void apply(const Script& script) {
    fake::win32().computer_name = script.computer_name;
    fake::Vorn& vorn = fake::vorn();
    vorn.attach_status = script.attach;
    vorn.blend_setup_status = script.blend_setup;
    vorn.composite_status = script.composite_status;
    vorn.composite_text = script.composite_text;
    vorn.list_status = script.list_status;
    vorn.list_text = script.list_text;
    script_adapter_table(script.adapters);
}

// The report's lines as they reach the disk.
const std::string HOST = "Host Name=HOST-01\r\n";
const std::string COMPOSITE = "COMPOSITE=5D41402ABC4B2A76B9719D911017C592\r\n";
const std::string MACS =
    "MAC=001A2B3C4D5E       => Example Wired Adapter\r\r\n"
    "MAC=0A1B2C3D4E5F       \r\r\n";
const std::string VERSION = "Version=9.0 64-bit\r\n";
const std::string COMPLETE_REPORT = HOST + COMPOSITE + MACS + VERSION;

// The longest list text the service can give, 4095 characters: the worked example's wired adapter,
// 313 more addresses, and a last entry of 13 digits whose last one is the text's last character.
std::string list_of_4095_characters() {
    std::string list = "001a2b3c4d5e";
    char address[16];
    for (int i = 1; i <= 313; ++i) {
        std::snprintf(address, sizeof address, " 02000000%04X", i);
        list += address;
    }
    list += " 0A1B2C3D4E5F7";
    EXPECT_EQ(list.size(), 4095u);
    return list;
}

std::string lines_of_the_4095_character_list() {
    std::string lines = "MAC=001A2B3C4D5E       => Example Wired Adapter\r\r\n";
    char line[64];
    for (int i = 1; i <= 313; ++i) {
        std::snprintf(line, sizeof line, "MAC=02000000%04X       \r\r\n", i);
        lines += line;
    }
    return lines + "MAC=0A1B2C3D4E5F7       \r\r\n";
}

// The service calls, each with the argument that selects what it does.
const std::string ATTACH = "vorn_attach";
const std::string SETUP = "vorn_blend_setup(" + std::to_string(VORN_BLEND_ALL) + ")";
const std::string QUERY_COMPOSITE = "vorn_query(" + std::to_string(VORN_QUERY_COMPOSITE) + ")";
const std::string QUERY_LIST = "vorn_query(" + std::to_string(VORN_QUERY_ADAPTER_LIST) + ")";
const std::string RELEASE = "vorn_release";
const std::vector<std::string> EVERY_CALL = {ATTACH, SETUP, QUERY_COMPOSITE, QUERY_LIST, RELEASE};

std::size_t count_calls(const std::string& name) {
    return std::count(fake::call_order.begin(), fake::call_order.end(), name);
}

std::size_t position_of(const std::string& name) {
    return std::find(fake::call_order.begin(), fake::call_order.end(), name) - fake::call_order.begin();
}

// The viewer was started once, as the last step, on the report as it was closed.
void expect_viewer_launched_on(const std::string& report) {
    const auto& calls = fake::win32().create_process_calls;
    ASSERT_EQ(calls.size(), 1u);
    const fake::CreateProcessCall& call = calls[0];
    EXPECT_EQ(call.command_line, "notepad " + report);
    EXPECT_TRUE(call.process_attributes_null);
    EXPECT_TRUE(call.thread_attributes_null);
    EXPECT_EQ(call.inherit_handles, FALSE);
    EXPECT_EQ(call.creation_flags, 0u);
    EXPECT_TRUE(call.environment_null);
    EXPECT_TRUE(call.current_directory_null);
    ASSERT_TRUE(call.startup_info.has_value());
    EXPECT_EQ(call.startup_info->cb, sizeof(STARTUPINFOA));
    EXPECT_EQ(call.startup_info->dwFlags, 0u);
    EXPECT_EQ(call.startup_info->wShowWindow, 0);
    EXPECT_TRUE(call.process_information_zeroed);
    EXPECT_EQ(call.watched_folder, std::vector<std::string>{"KorvastelinOutput.txt"})
        << "the report was not in place, alone, when the viewer started";
    EXPECT_EQ(call.watched_bytes, std::optional<std::string>(read_file(report)))
        << "the report was not complete when the viewer started";

    std::size_t launch = position_of("CreateProcessA");
    for (std::size_t i = launch; i < fake::call_order.size(); ++i)
        EXPECT_NE(fake::call_order[i].rfind("vorn_", 0), 0u) << fake::call_order[i] << " after the viewer started";
}

// --- Outcomes of the service calls ---

struct RunCase {
    const char* name;
    std::function<void(Script&)> change;  // how the run differs from one where every step succeeds
    std::string earlier_report;           // left by a run before, when not empty
    std::string report;                   // the bytes on disk afterwards
    std::vector<std::string> service_calls;
    int exit_status;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

const RunCase RUN_CASES[] = {
    {"every_step_succeeds", [](Script&) {}, "", COMPLETE_REPORT, EVERY_CALL, 0},
    {"attach_fails_replacing_a_longer_earlier_report", [](Script& s) { s.attach = VORN_ERROR_OUT_OF_MEMORY; },
     std::string(5000, 'x') + "\r\n", "ERROR: Korvastelin @ line 171: vorn_attach: error = 102\r\n", {ATTACH}, 102},
    {"attach_fails_with_a_negative_code", [](Script& s) { s.attach = -3; }, "",
     "ERROR: Korvastelin @ line 171: vorn_attach: error = -3\r\n", {ATTACH}, -3},
    {"blend_setup_fails", [](Script& s) { s.blend_setup = VORN_ERROR_NO_IDENTITY; }, "",
     "ERROR: Korvastelin @ line 177: vorn_blend_setup: error = 105\r\n", {ATTACH, SETUP, RELEASE}, 105},
    {"blend_setup_fails_with_the_lowest_code", [](Script& s) { s.blend_setup = INT_MIN; }, "",
     "ERROR: Korvastelin @ line 177: vorn_blend_setup: error = -2147483648\r\n", {ATTACH, SETUP, RELEASE}, INT_MIN},
    {"no_computer_name", [](Script& s) { s.computer_name.reset(); }, "", COMPOSITE + MACS + VERSION, EVERY_CALL, 0},
    {"composite_query_fails", [](Script& s) { s.composite_status = VORN_ERROR_CRYPTO; }, "",
     HOST + "COMPOSITE=N/A\r\n" + MACS + VERSION, EVERY_CALL, 0},
    {"list_query_fails", [](Script& s) { s.list_status = VORN_ERROR_ADAPTERS_UNREADABLE; }, "",
     HOST + COMPOSITE + "MAC=N/A\r\n" + VERSION, EVERY_CALL, 107},
    {"list_query_fails_with_a_negative_code", [](Script& s) { s.list_status = -40; }, "",
     HOST + COMPOSITE + "MAC=N/A\r\n" + VERSION, EVERY_CALL, -40},
    {"no_name_composite_and_list_fail",
     [](Script& s) {
         s.computer_name.reset();
         s.composite_status = VORN_ERROR_CRYPTO;
         s.list_status = VORN_ERROR_NO_ADAPTERS;
     },
     "", "COMPOSITE=N/A\r\nMAC=N/A\r\n" + VERSION, EVERY_CALL, 108},
    {"no_name_and_composite_fails",
     [](Script& s) {
         s.computer_name.reset();
         s.composite_status = VORN_ERROR_CRYPTO;
     },
     "", "COMPOSITE=N/A\r\n" + MACS + VERSION, EVERY_CALL, 0},
    {"percent_signs_written_unchanged",
     [](Script& s) {
         s.computer_name = "PC%s%d%%";
         s.composite_text = "COMPOSITE=%s%n%%";
         s.list_text = "001A2B3C4D5E";
         s.adapters = {fake::adapter("100% %d %s %% Adapter", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E})};
     },
     "", "Host Name=PC%s%d%%\r\nCOMPOSITE=%s%n%%\r\nMAC=001A2B3C4D5E       => 100% %d %s %% Adapter\r\r\n" + VERSION,
     EVERY_CALL, 0},
    {"empty_composite_text", [](Script& s) { s.composite_text = ""; }, "", HOST + "\r\n" + MACS + VERSION,
     EVERY_CALL, 0},
    {"composite_text_of_4095_characters",
     [](Script& s) { s.composite_text = "COMPOSITE=" + std::string(4085, 'C'); }, "",
     HOST + "COMPOSITE=" + std::string(4085, 'C') + "\r\n" + MACS + VERSION, EVERY_CALL, 0},
    {"list_text_of_4095_characters", [](Script& s) { s.list_text = list_of_4095_characters(); }, "",
     HOST + COMPOSITE + lines_of_the_4095_character_list() + VERSION, EVERY_CALL, 0},
};

class ToolRun : public ToolTest, public testing::WithParamInterface<RunCase> {};

TEST_P(ToolRun, WritesTheReportCallsTheServiceAndExits) {
    const RunCase& run = GetParam();
    Script script;
    run.change(script);
    apply(script);
    if (!run.earlier_report.empty()) write_file(report_path(), run.earlier_report);

    RunResult result = run_tool();

    EXPECT_EQ(result.exit_status, run.exit_status);
    EXPECT_EQ(result.console, "");
    EXPECT_EQ(read_file(report_path()), run.report);
    EXPECT_EQ(fake::vorn_call_names(), run.service_calls);
    expect_viewer_launched_on(report_path());

    const auto& calls = fake::vorn().calls;
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(calls[0].application_id_given && !calls[0].application_id.empty())
        << "vorn_attach needs a non-empty application identifier";
    std::vector<char*> query_buffers;
    for (const fake::VornCall& call : calls)
        if (call.name == "vorn_query") query_buffers.push_back(call.text);
    if (query_buffers.size() == 2) {
        EXPECT_EQ(query_buffers[0], query_buffers[1]) << "the queries share one buffer";
    }

    // The computer's name is asked once the service is prepared, before the composite query.
    bool prepared = script.attach == VORN_OK && script.blend_setup == VORN_OK;
    ASSERT_EQ(count_calls("GetComputerNameA"), prepared ? 1u : 0u);
    if (prepared) {
        EXPECT_EQ(fake::win32().computer_name_sizes, std::vector<DWORD>{1024});
        EXPECT_LT(position_of("vorn_blend_setup"), position_of("GetComputerNameA"));
        EXPECT_LT(position_of("GetComputerNameA"), position_of("vorn_query"));
    }
    // The adapter table is read only for a list to describe.
    bool list_obtained = prepared && script.list_status == VORN_OK;
    EXPECT_EQ(fake::win32().adapter_calls.size(), list_obtained ? 2u : 0u);
    if (!list_obtained) {
        EXPECT_TRUE(adapter_descriptions.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ToolRun, testing::ValuesIn(RUN_CASES),
                         [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// --- The report's path from the temporary folder ---

struct PathCase {
    const char* name;
    // What GetTempPathA gives, made from the test's folder; nullopt: the call fails with error 5.
    std::function<std::optional<std::string>(const std::string& folder)> temp_path;
    // The report's path, when a report is written.
    std::function<std::optional<std::string>(const std::string& folder)> report;
    // What the console shows when none is.
    std::function<std::string(const std::string& folder)> console;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

std::string no_console(const std::string&) { return ""; }

const PathCase PATH_CASES[] = {
    {"folder_ends_in_the_separator", [](const std::string& f) { return f + "/"; },
     [](const std::string& f) { return f + "/KorvastelinOutput.txt"; }, no_console},
    {"folder_without_the_separator", [](const std::string& f) { return f; },
     [](const std::string& f) { return f + "/KorvastelinOutput.txt"; }, no_console},
    {"folder_with_blanks",
     [](const std::string& f) {
         std::filesystem::create_directory(f + "/with two blanks");
         return f + "/with two blanks/";
     },
     [](const std::string& f) { return f + "/with two blanks/KorvastelinOutput.txt"; }, no_console},
    {"folder_of_1023_characters_ending_in_the_separator",
     [](const std::string& f) { return make_folder_of_length(f, 1022) + "/"; },
     [](const std::string& f) { return make_folder_of_length(f, 1022) + "/KorvastelinOutput.txt"; }, no_console},
    {"folder_of_1023_characters_without_the_separator",
     [](const std::string& f) { return make_folder_of_length(f, 1023); },
     [](const std::string& f) { return make_folder_of_length(f, 1023) + "/KorvastelinOutput.txt"; }, no_console},
    {"temporary_folder_unknown", [](const std::string&) { return std::nullopt; },
     [](const std::string&) { return std::nullopt; },
     [](const std::string&) { return "Cannot find the temporary folder (5).\n"; }},
    {"folder_of_1024_characters",
     [](const std::string& f) { return f + "/" + std::string(1024 - f.size() - 1, 'l'); },
     [](const std::string&) { return std::nullopt; },
     [](const std::string&) { return "The temporary folder's path is longer than 1023 characters.\n"; }},
    {"folder_missing", [](const std::string& f) { return f + "/missing/"; },
     [](const std::string&) { return std::nullopt; },
     [](const std::string& f) {
         return "Cannot write the report " + f + "/missing/KorvastelinOutput.txt: No such file or directory.\n";
     }},
};

class ToolReportPath : public ToolTest, public testing::WithParamInterface<PathCase> {};

TEST_P(ToolReportPath, PlacesTheReportInTheTemporaryFolder) {
    const PathCase& path = GetParam();
    apply(Script());
    std::optional<std::string> temp_path = path.temp_path(folder);
    if (temp_path) {
        fake::win32().temp_path = *temp_path;
    } else {
        fake::win32().temp_path_fails = true;
        fake::win32().temp_path_error = ERROR_ACCESS_DENIED;
    }
    std::optional<std::string> report = path.report(folder);
    if (report) fake::win32().watched_file = *report;

    RunResult result = run_tool();

    EXPECT_EQ(fake::win32().temp_path_sizes, std::vector<DWORD>{1024});
    EXPECT_EQ(result.console, path.console(folder));
    if (report) {
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(read_file(*report), COMPLETE_REPORT);
        expect_viewer_launched_on(*report);
    } else {
        EXPECT_EQ(result.exit_status, -2);
        EXPECT_TRUE(fake::vorn().calls.empty()) << "the service was used without a report to write";
        EXPECT_TRUE(fake::win32().create_process_calls.empty()) << "a viewer was started without a report";
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, ToolReportPath, testing::ValuesIn(PATH_CASES),
                         [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// --- The viewer ---

struct ViewerCase {
    const char* name;
    std::function<void(Script&)> change;        // the run before the viewer starts
    bool starts;
    DWORD error;                                // GetLastError after a failed start
    int exit_status;
    std::string console;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ViewerCase& c, std::ostream* out) { *out << c.name; }

void complete_run(Script&) {}
void attach_fails(Script& s) { s.attach = VORN_ERROR_OUT_OF_MEMORY; }
void setup_fails(Script& s) { s.blend_setup = VORN_ERROR_NO_IDENTITY; }
void list_fails(Script& s) { s.list_status = VORN_ERROR_ADAPTERS_UNREADABLE; }

const ViewerCase VIEWER_CASES[] = {
    {"starts_after_a_complete_run", complete_run, true, 0, 0, ""},
    {"starts_after_attach_failed", attach_fails, true, 0, 102, ""},
    {"starts_after_blend_setup_failed", setup_fails, true, 0, 105, ""},
    {"starts_after_list_query_failed", list_fails, true, 0, 107, ""},
    {"fails_after_a_complete_run", complete_run, false, ERROR_FILE_NOT_FOUND, -1, "CreateProcess failed (2).\n"},
    {"fails_after_attach_failed", attach_fails, false, ERROR_FILE_NOT_FOUND, -1, "CreateProcess failed (2).\n"},
    {"fails_after_blend_setup_failed", setup_fails, false, ERROR_ACCESS_DENIED, -1, "CreateProcess failed (5).\n"},
    {"fails_after_list_query_failed", list_fails, false, ERROR_ACCESS_DENIED, -1, "CreateProcess failed (5).\n"},
    {"fails_with_a_code_above_the_signed_range", complete_run, false, 0x80004005u, -1,
     "CreateProcess failed (-2147467259).\n"},
};

class ToolViewer : public ToolTest, public testing::WithParamInterface<ViewerCase> {};

TEST_P(ToolViewer, StartsNotepadOnTheClosedReport) {
    const ViewerCase& viewer = GetParam();
    Script script;
    viewer.change(script);
    apply(script);
    fake::win32().create_process_succeeds = viewer.starts;
    fake::win32().create_process_error = viewer.error;

    RunResult result = run_tool();

    EXPECT_EQ(result.exit_status, viewer.exit_status);
    EXPECT_EQ(result.console, viewer.console);
    expect_viewer_launched_on(report_path());
    ASSERT_EQ(fake::win32().create_process_calls.size(), 1u);
    EXPECT_EQ(fake::win32().create_process_calls[0].application, std::optional<std::string>(SYSTEM_NOTEPAD));

    std::vector<std::string> last_calls(fake::call_order.begin() + position_of("CreateProcessA"),
                                        fake::call_order.end());
    if (viewer.starts) {
        EXPECT_EQ(fake::win32().closed_handles,
                  (std::vector<HANDLE>{fake::win32().process_handle, fake::win32().thread_handle}));
        EXPECT_EQ(last_calls, (std::vector<std::string>{"CreateProcessA", "CloseHandle", "CloseHandle"}));
    } else {
        EXPECT_TRUE(fake::win32().closed_handles.empty());
        // The error code is read straight after the failed call, before anything else can change it.
        EXPECT_EQ(last_calls, (std::vector<std::string>{"CreateProcessA", "GetLastError"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Launches, ToolViewer, testing::ValuesIn(VIEWER_CASES),
                         [](const testing::TestParamInfo<ViewerCase>& info) { return std::string(info.param.name); });

// --- Closing the report: a write that fails, a replacement the folder refuses ---

// Limits the size of the files this process writes, for one run, with SIGXFSZ at its default as in
// a shell after "ulimit -f": a write beyond the limit ends the process unless the report's writer
// makes it fail instead.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long bytes) : active_(bytes >= 0) {
        if (!active_) return;
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = static_cast<rlim_t>(bytes);
        setrlimit(RLIMIT_FSIZE, &limited);
        saved_handler_ = signal(SIGXFSZ, SIG_DFL);
    }
    ~FileSizeLimit() {
        if (!active_) return;
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, saved_handler_);
    }

private:
    bool active_;
    rlimit saved_ = {};
    void (*saved_handler_)(int) = nullptr;
};

struct CloseCase {
    const char* name;
    std::optional<std::string> earlier_report;  // the file at the report's path before the run
    bool folder_at_the_name;                   // a folder, not a file, at the report's path
    long report_size_limit;                    // bytes the run may write into a file; -1: no limit
    bool viewer_starts;                        // CreateProcessA succeeds when it is called
    int exit_status;
    std::string console;                       // "{report}" stands for the report's path
    bool viewer_called;
    std::optional<std::string> report_after;   // the file at the path afterwards; empty: none
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

const std::string CUT_SHORT = "Cannot finish writing the report {report}: File too large.\n";

const CloseCase CLOSE_CASES[] = {
    {"written_whole_over_an_earlier_report", "earlier\r\n", false, -1, true, 0, "", true, COMPLETE_REPORT},
    {"cut_short_without_an_earlier_report", std::nullopt, false, 10, true, -2, CUT_SHORT, true, std::nullopt},
    {"cut_short_at_the_first_byte", std::nullopt, false, 0, true, -2, CUT_SHORT, true, std::nullopt},
    {"cut_short_keeps_the_earlier_report", "earlier\r\n", false, 10, true, -2, CUT_SHORT, true, "earlier\r\n"},
    {"cut_short_and_the_viewer_fails", "earlier\r\n", false, 10, false, -1,
     CUT_SHORT + "CreateProcess failed (2).\n", true, "earlier\r\n"},
    {"a_folder_at_the_name", std::nullopt, true, -1, true, -2,
     "Cannot put the report in place at {report}: Is a directory.\n", false, std::nullopt},
};

class ToolReportClose : public ToolTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(ToolReportClose, ShowsTheViewerOnlyAReportOfItsOwnOrAnEarlierOne) {
    const CloseCase& close = GetParam();
    apply(Script());
    fake::win32().create_process_succeeds = close.viewer_starts;
    fake::win32().create_process_error = ERROR_FILE_NOT_FOUND;
    if (close.earlier_report) write_file(report_path(), *close.earlier_report);
    if (close.folder_at_the_name) std::filesystem::create_directories(report_path() + "/inside");

    RunResult result;
    {
        FileSizeLimit limit(close.report_size_limit);
        result = run_tool();
    }

    EXPECT_EQ(result.exit_status, close.exit_status);
    std::string console = close.console;
    std::size_t placeholder = console.find("{report}");
    if (placeholder != std::string::npos) console.replace(placeholder, 8, report_path());
    EXPECT_EQ(result.console, console);
    // Whatever happened, nothing but the report (or what stood in its place) is left in the folder.
    const std::vector<std::string> names_after = fake::names_in_folder_of(report_path());
    const std::vector<std::string> report_alone = {"KorvastelinOutput.txt"};
    EXPECT_EQ(names_after, close.report_after || close.folder_at_the_name ? report_alone : std::vector<std::string>());
    if (close.report_after) {
        EXPECT_EQ(read_file(report_path()), *close.report_after);
    }
    if (close.folder_at_the_name) {
        EXPECT_EQ(fake::names_in_folder_of(report_path() + "/inside"), std::vector<std::string>{"inside"})
            << "the folder at the name was written into";
    }

    const auto& calls = fake::win32().create_process_calls;
    ASSERT_EQ(calls.size(), close.viewer_called ? 1u : 0u);
    if (close.viewer_called) {
        EXPECT_EQ(calls[0].command_line, "notepad " + report_path());
        EXPECT_EQ(calls[0].watched_folder, names_after) << "the viewer started before the run had tidied up";
        EXPECT_EQ(calls[0].watched_bytes, close.report_after);
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ToolReportClose, testing::ValuesIn(CLOSE_CASES),
                         [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// --- Where Notepad is looked for ---

struct SearchCase {
    const char* name;
    std::optional<std::string> system_folder;  // what GetSystemDirectoryA gives
    std::optional<std::string> windows_folder;  // what GetWindowsDirectoryA gives
    std::optional<std::string> path;            // PATH's value
    std::map<std::string, DWORD> files;         // besides a notepad in the current folder and below it
    std::optional<std::string> viewer;          // the program started; none: no Notepad found
    std::vector<std::string> looked_at;         // the paths GetFileAttributesA was asked about, in order
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

const std::string WINDOWS_FOLDER = "/fake/windows";
const std::string WINDOWS_NOTEPAD = "/fake/windows/notepad";
const std::string TOOLS_NOTEPAD = "/fake/tools/notepad";
const DWORD FILE = FILE_ATTRIBUTE_NORMAL;
const DWORD FOLDER = FILE_ATTRIBUTE_DIRECTORY;

// A PATH longer than any fixed buffer the tool could have, the tools folder last.
std::string long_path() {
    std::string path;
    for (int i = 0; i < 40; ++i) path += "/fake/" + std::string(100, 'a' + i % 26) + std::to_string(i) + ":";
    return path + "/fake/tools";
}
std::vector<std::string> long_path_looked_at() {
    std::vector<std::string> looked_at = {SYSTEM_NOTEPAD, WINDOWS_NOTEPAD};
    for (int i = 0; i < 40; ++i) looked_at.push_back("/fake/" + std::string(100, 'a' + i % 26) + std::to_string(i) + "/notepad");
    looked_at.push_back(TOOLS_NOTEPAD);
    return looked_at;
}

const SearchCase SEARCH_CASES[] = {
    {"system_folder_first", SYSTEM_FOLDER, WINDOWS_FOLDER, "/fake/tools",
     {{SYSTEM_NOTEPAD, FILE}, {WINDOWS_NOTEPAD, FILE}, {TOOLS_NOTEPAD, FILE}}, SYSTEM_NOTEPAD, {SYSTEM_NOTEPAD}},
    {"windows_folder_when_the_system_folder_has_none", SYSTEM_FOLDER, WINDOWS_FOLDER, "/fake/tools",
     {{WINDOWS_NOTEPAD, FILE}, {TOOLS_NOTEPAD, FILE}}, WINDOWS_NOTEPAD, {SYSTEM_NOTEPAD, WINDOWS_NOTEPAD}},
    {"a_folder_named_notepad_is_passed_over", SYSTEM_FOLDER, WINDOWS_FOLDER, "/fake/tools",
     {{SYSTEM_NOTEPAD, FOLDER}, {WINDOWS_NOTEPAD, FILE}}, WINDOWS_NOTEPAD, {SYSTEM_NOTEPAD, WINDOWS_NOTEPAD}},
    {"first_path_folder_holding_one", SYSTEM_FOLDER, WINDOWS_FOLDER, "/fake/empty:/fake/tools:/fake/later",
     {{TOOLS_NOTEPAD, FILE}, {"/fake/later/notepad", FILE}}, TOOLS_NOTEPAD,
     {SYSTEM_NOTEPAD, WINDOWS_NOTEPAD, "/fake/empty/notepad", TOOLS_NOTEPAD}},
    {"path_when_neither_folder_is_known", std::nullopt, std::nullopt, "/fake/tools/", {{TOOLS_NOTEPAD, FILE}},
     TOOLS_NOTEPAD, {TOOLS_NOTEPAD}},
    {"empty_and_relative_path_entries_passed_over", SYSTEM_FOLDER, WINDOWS_FOLDER, ":.:bin:./bin::../cwd:/fake/tools:",
     {{TOOLS_NOTEPAD, FILE}}, TOOLS_NOTEPAD, {SYSTEM_NOTEPAD, WINDOWS_NOTEPAD, TOOLS_NOTEPAD}},
    {"path_longer_than_a_buffer", SYSTEM_FOLDER, WINDOWS_FOLDER, long_path(), {{TOOLS_NOTEPAD, FILE}},
     TOOLS_NOTEPAD, long_path_looked_at()},
    {"path_folder_too_long_for_the_program_path", SYSTEM_FOLDER, WINDOWS_FOLDER,
     "/fake/" + std::string(246, 'l') + ":/fake/tools", {{"/fake/" + std::string(246, 'l') + "/notepad", FILE},
     {TOOLS_NOTEPAD, FILE}}, TOOLS_NOTEPAD, {SYSTEM_NOTEPAD, WINDOWS_NOTEPAD, TOOLS_NOTEPAD}},
    {"none_anywhere", SYSTEM_FOLDER, WINDOWS_FOLDER, ".:bin:/fake/empty", {}, std::nullopt,
     {SYSTEM_NOTEPAD, WINDOWS_NOTEPAD, "/fake/empty/notepad"}},
    {"none_without_path", std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt, {}},
};

class ToolViewerSearch : public ToolTest, public testing::WithParamInterface<SearchCase> {};

TEST_P(ToolViewerSearch, NamesNotepadByItsFullPath) {
    const SearchCase& search = GetParam();
    apply(Script());
    fake::Win32& win32 = fake::win32();
    win32.system_folder = search.system_folder;
    win32.windows_folder = search.windows_folder;
    win32.path_variable = search.path;
    win32.files = search.files;
    // What Windows would find by name alone: a notepad in the current folder, and in a folder below it.
    win32.files["/fake/cwd/notepad"] = FILE;
    win32.files["/fake/cwd/bin/notepad"] = FILE;

    RunResult result = run_tool();

    EXPECT_EQ(win32.attribute_queries, search.looked_at);
    EXPECT_EQ(read_file(report_path()), COMPLETE_REPORT);
    if (search.viewer) {
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.console, "");
        expect_viewer_launched_on(report_path());
        ASSERT_EQ(win32.create_process_calls.size(), 1u);
        EXPECT_EQ(win32.create_process_calls[0].application, search.viewer);
    } else {
        EXPECT_EQ(result.exit_status, -1);
        EXPECT_EQ(result.console, "CreateProcess failed (2).\n");
        EXPECT_TRUE(win32.create_process_calls.empty()) << "a viewer was started by name alone";
    }
}

INSTANTIATE_TEST_SUITE_P(Places, ToolViewerSearch, testing::ValuesIn(SEARCH_CASES),
                         [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

}  // namespace
