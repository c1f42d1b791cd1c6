// Korvastelin: writes a machine-identification report into the temporary folder and opens it in
// Notepad. The report holds the computer's name, the composite machine identifier, one line for each
// network adapter address with the adapter's description, and the tool's version and bitness.
#include "Korvastelin.h"

#include "vorn/vorn.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::map<std::string, std::string> adapter_descriptions;

namespace {

const char REPORT_FILE_NAME[] = "KorvastelinOutput.txt";
// Keeps this tool's composite identifiers apart from other applications' on the same machine.
const char SERVICE_APPLICATION_ID[] = "Korvastelin";
// The error lines name the source and the place the failure is checked, as fixed values.
const char SOURCE_NAME[] = "Korvastelin";
const int ATTACH_CHECK_LINE = 171;
const int BLEND_SETUP_CHECK_LINE = 177;
const int TOOL_BITNESS = static_cast<int>(sizeof(void*) * 8);
const char ADAPTER_LINE_GAP[] = "       ";
const char VIEWER_FILE_NAME[] = "notepad" PLATFORM_PROGRAM_EXTENSION;

void format_text(char* buffer, std::size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    _vsnprintf_s(buffer, size, size, format, arguments);
    va_end(arguments);
}

// "=> " and the record's description; a description the system left unterminated ends at its field.
std::string description_text(const IP_ADAPTER_INFO& adapter) {
    return "=> " + std::string(adapter.Description, strnlen(adapter.Description, sizeof adapter.Description));
}

// The service's composite identifier and adapter lines, the host and version lines around them;
// the run status is the adapter-address query's.
int write_identification(FILE* report, vorn_handle service) {
    char computer_name[COMPUTER_NAME_SIZE];
    DWORD name_size = COMPUTER_NAME_SIZE;
    if (GetComputerNameA(computer_name, &name_size)) fprintf(report, "Host Name=%s\n", computer_name);

    // Both queries write into this one buffer; the composite line is out before the list overwrites it.
    char service_text[VORN_TEXT_SIZE];
    if (vorn_query(service, VORN_QUERY_COMPOSITE, service_text) == VORN_OK) {
        service_text[VORN_TEXT_SIZE - 1] = '\0';
        fprintf(report, "%s\n", service_text);
    } else {
        fprintf(report, "COMPOSITE=N/A\n");
    }

    int status = vorn_query(service, VORN_QUERY_ADAPTER_LIST, service_text);
    if (status == VORN_OK) {
        service_text[VORN_TEXT_SIZE - 1] = '\0';
        fputs(format_mac_lines(service_text).c_str(), report);
    } else {
        fprintf(report, "MAC=N/A\n");
    }
    fprintf(report, "Version=9.0 ");
    fprintf(report, "%d-bit\n", TOOL_BITNESS);
    return status;
}

// Asks the identification service for everything the report shows; returns the run status. A failed
// opening or preparation leaves one error line instead.
int write_report(FILE* report) {
    vorn_handle service = nullptr;
    int status = vorn_attach(SERVICE_APPLICATION_ID, &service);
    if (status != VORN_OK) {
        fprintf(report, "ERROR: %s @ line %d: vorn_attach: error = %d\n", SOURCE_NAME, ATTACH_CHECK_LINE, status);
        return status;
    }
    status = vorn_blend_setup(service, VORN_BLEND_ALL);
    if (status != VORN_OK) {
        fprintf(report, "ERROR: %s @ line %d: vorn_blend_setup: error = %d\n", SOURCE_NAME, BLEND_SETUP_CHECK_LINE,
                status);
    } else {
        status = write_identification(report, service);
    }
    vorn_release(service);
    return status;
}

// Says why the report could not be opened: a sharing violation means another run is writing it.
void say_report_not_opened(const char* report_path, int error, unsigned long system_error) {
    if (error == EACCES && system_error == ERROR_SHARING_VIOLATION) {
        printf("Cannot write the report %s: it is in use by another run.\n", report_path);
    } else {
        printf("Cannot write the report %s: %s.\n", report_path, strerror(error));
    }
}

// How closing the report ended.
enum ReportClosed {
    REPORT_WHOLE,         // every byte written and the report in place
    REPORT_CUT_SHORT,     // a write failed: the report is not whole
    REPORT_NOT_IN_PLACE,  // every byte written, but the file at the path is not this run's report
};

// Flushes and closes the report; says on the console what went wrong.
ReportClosed close_report(FILE* report, const char* report_path) {
    // A failed write marks the stream, and errno holds its reason: the report is small, so its bytes
    // reach the file in its last writes, at the end of write_report or in this flush.
    fflush(report);
    if (ferror(report) != 0) {
        int write_error = errno;
        fclose(report);
        printf("Cannot finish writing the report %s: %s.\n", report_path, strerror(write_error));
        return REPORT_CUT_SHORT;
    }
    if (fclose(report) == 0) return REPORT_WHOLE;
    int close_error = errno;
    if (close_error == EPERM || close_error == EACCES) {
        printf("Cannot put the report in place at %s: another user's file has that name and this folder "
               "does not let it be replaced.\n",
               report_path);
    } else {
        printf("Cannot put the report in place at %s: %s.\n", report_path, strerror(close_error));
    }
    return REPORT_NOT_IN_PLACE;
}

// The viewer's program in folder, when a file (not a folder) of that name is there. The path must
// stay within MAX_PATH, as the calls that take it need.
bool viewer_in_folder(std::string folder, std::string& program) {
    if (folder.empty()) return false;
    if (folder.back() != PLATFORM_PATH_SEPARATOR) folder += PLATFORM_PATH_SEPARATOR;
    std::string candidate = folder + VIEWER_FILE_NAME;
    if (candidate.size() >= MAX_PATH) return false;
    DWORD attributes = GetFileAttributesA(candidate.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    program = candidate;
    return true;
}

// Whether folder is its own full path, so that neither the current folder nor the current drive
// decides where it points: an empty or relative PATH entry ("", ".", "bin") means the current
// folder, a drive-relative one ("C:", "C:bin", "\bin") the current folder or root of a drive.
bool is_full_path(const std::string& folder) {
    char full_path[MAX_PATH];
    DWORD length = GetFullPathNameA(folder.c_str(), MAX_PATH, full_path, nullptr);
    return length > 0 && length < MAX_PATH && folder == full_path;
}

// The viewer in the first of PATH's folders that holds it, taking only folders that are full paths.
bool viewer_on_path(std::string& program) {
    DWORD size = GetEnvironmentVariableA("PATH", nullptr, 0);
    if (size == 0) return false;
    std::vector<char> value(size);
    DWORD length = GetEnvironmentVariableA("PATH", value.data(), size);
    if (length == 0 || length >= size) return false;  // PATH changed between the two calls
    const std::string folders(value.data(), length);
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(PLATFORM_PATH_LIST_SEPARATOR, start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        if (is_full_path(folder) && viewer_in_folder(folder, program)) return true;
        start = end + 1;
    }
    return false;
}

// Windows starts a program given by name alone from the tool's own folder or the current folder
// first, where anyone could have left one: the viewer is named by its full path instead, from the
// system folder, else the Windows folder, else PATH's full-path folders.
bool find_viewer(std::string& program) {
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length > 0 && length < MAX_PATH && viewer_in_folder(folder, program)) return true;
    length = GetWindowsDirectoryA(folder, MAX_PATH);
    if (length > 0 && length < MAX_PATH && viewer_in_folder(folder, program)) return true;
    return viewer_on_path(program);
}

}  // namespace

bool build_report_path(char (&report_path)[REPORT_PATH_SIZE]) {
    char temp_folder[TEMP_PATH_SIZE];
    report_path[0] = '\0';
    DWORD length = GetTempPathA(TEMP_PATH_SIZE, temp_folder);
    if (length == 0) {
        printf("Cannot find the temporary folder (%d).\n", static_cast<int>(GetLastError()));
        return false;
    }
    if (length >= TEMP_PATH_SIZE) {  // the size it would need: the path did not fit
        printf("The temporary folder's path is longer than %d characters.\n", TEMP_PATH_SIZE - 1);
        return false;
    }
    const char separator[] = {PLATFORM_PATH_SEPARATOR, '\0'};
    strcat_s(report_path, REPORT_PATH_SIZE, temp_folder);
    if (report_path[strlen(report_path) - 1] != PLATFORM_PATH_SEPARATOR) strcat_s(report_path, REPORT_PATH_SIZE, separator);
    strcat_s(report_path, REPORT_PATH_SIZE, REPORT_FILE_NAME);
    return true;
}

std::vector<std::string> adapter_list_entries(const std::string& adapter_list) {
    std::string working = adapter_list;
    // Only the first character decides: a quoted list loses its first and last character.
    if (!working.empty() && working[0] == '"') working = working.size() > 2 ? working.substr(1, working.size() - 2) : "";
    for (char& c : working) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));

    std::vector<std::string> entries;
    std::size_t start = 0;
    for (std::size_t blank = working.find(' '); blank != std::string::npos; blank = working.find(' ', start)) {
        entries.push_back(working.substr(start, blank - start));
        start = blank + 1;
    }
    entries.push_back(working.substr(start));
    return entries;
}

std::string address_key(const IP_ADAPTER_INFO& adapter) {
    const char digits[] = "0123456789ABCDEF";
    // The field holds 8 bytes; a longer length cannot come from the system and is cut to them.
    UINT length = adapter.AddressLength < sizeof adapter.Address ? adapter.AddressLength : sizeof adapter.Address;
    std::string key;
    for (UINT i = 0; i < length; ++i) {
        key += digits[adapter.Address[i] >> 4];
        key += digits[adapter.Address[i] & 0x0F];
    }
    return key;
}

int load_adapter_descriptions() {
    ULONG buffer_size = sizeof(IP_ADAPTER_INFO);  // room for one adapter at first
    IP_ADAPTER_INFO* adapters = static_cast<IP_ADAPTER_INFO*>(malloc(buffer_size));
    if (adapters == nullptr) return 1;
    if (GetAdaptersInfo(adapters, &buffer_size) == ERROR_BUFFER_OVERFLOW) {
        free(adapters);
        adapters = static_cast<IP_ADAPTER_INFO*>(malloc(buffer_size));
        if (adapters == nullptr) return 1;
    }
    if (GetAdaptersInfo(adapters, &buffer_size) != NO_ERROR) {
        free(adapters);
        return 0;
    }
    // A later adapter with the same address replaces the earlier one's description.
    for (const IP_ADAPTER_INFO* adapter = adapters; adapter != nullptr; adapter = adapter->Next)
        adapter_descriptions[address_key(*adapter)] = description_text(*adapter);
    free(adapters);
    return 0;
}

std::string format_mac_lines(const std::string& adapter_list) {
    load_adapter_descriptions();
    std::string lines;
    for (const std::string& entry : adapter_list_entries(adapter_list)) {
        // An address no adapter has is added with an empty description, and shows none.
        const std::string& description = adapter_descriptions[entry];
        lines.append("MAC=").append(entry).append(ADAPTER_LINE_GAP).append(description).append("\r\n");
    }
    return lines;
}

bool launch_viewer(const char* report_path) {
    std::string program;
    if (!find_viewer(program)) {
        printf("CreateProcess failed (%d).\n", static_cast<int>(ERROR_FILE_NOT_FOUND));
        return false;
    }
    char command_line[COMMAND_LINE_SIZE];
    format_text(command_line, COMMAND_LINE_SIZE, "notepad %s", report_path);

    STARTUPINFOA startup_info = {};
    startup_info.cb = sizeof startup_info;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(program.c_str(), command_line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup_info,
                        &process)) {
        printf("CreateProcess failed (%d).\n", static_cast<int>(GetLastError()));
        return false;
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return true;
}

int main() {
    char report_path[REPORT_PATH_SIZE];
    if (!build_report_path(report_path)) return EXIT_REPORT_NOT_WRITTEN;

    // Shared with no one while it is written, so two runs at once cannot mix their reports (Wine's
    // fopen_s would share it).
    FILE* report = _fsopen(report_path, "w", _SH_DENYRW);
    if (report == nullptr) {
        say_report_not_opened(report_path, errno, _doserrno);
        return EXIT_REPORT_NOT_WRITTEN;
    }
    int run_status = write_report(report);
    ReportClosed closed = close_report(report, report_path);
    // The file at the path is not this run's: the viewer would show someone else's. A report cut
    // short is still shown, but the run does not claim success.
    if (closed == REPORT_NOT_IN_PLACE) return EXIT_REPORT_NOT_WRITTEN;

    if (!launch_viewer(report_path)) return EXIT_VIEWER_NOT_STARTED;
    return closed == REPORT_WHOLE ? run_status : EXIT_REPORT_NOT_WRITTEN;
}
