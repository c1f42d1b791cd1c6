// Link-time fakes of the kernel and IP Helper calls the tool makes, scripted and recorded per test.
#pragma once

#include "platform/platform.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fake {

// One scripted answer of GetAdaptersInfo.
struct AdaptersAnswer {
    ULONG result;                          // what the call returns
    ULONG needed_size;                     // written into *size when result is ERROR_BUFFER_OVERFLOW
    std::vector<IP_ADAPTER_INFO> records;  // chained into the caller's buffer when result is NO_ERROR
};

// What one GetAdaptersInfo call was given.
struct AdaptersCall {
    IP_ADAPTER_INFO* buffer;
    ULONG size;
};

// Everything one CreateProcessA call was given, and the report as it stood at that moment.
struct CreateProcessCall {
    std::optional<std::string> application;  // empty when the name was null
    std::string command_line;
    bool process_attributes_null;
    bool thread_attributes_null;
    BOOL inherit_handles;
    DWORD creation_flags;
    bool environment_null;
    bool current_directory_null;
    std::optional<STARTUPINFOA> startup_info;  // empty when the pointer was null
    bool process_information_zeroed;          // every field 0 on entry
    std::optional<std::string> watched_bytes;  // the watched file's bytes; empty when unreadable
    std::vector<std::string> watched_folder;   // the names in the watched file's folder, sorted
};

struct Win32 {
    // GetTempPathA gives temp_path like Windows (its length, or the size needed when it does not
    // fit), or fails with temp_path_error when temp_path_fails.
    std::string temp_path;
    bool temp_path_fails = false;
    DWORD temp_path_error = 0;
    std::vector<DWORD> temp_path_sizes;  // the size each call was given

    // GetComputerNameA gives computer_name, or fails with computer_name_error when there is none.
    std::optional<std::string> computer_name;
    DWORD computer_name_error = ERROR_NOT_SUPPORTED;
    std::vector<DWORD> computer_name_sizes;  // *size on entry to each call

    // GetSystemDirectoryA gives system_folder, or fails with ERROR_PATH_NOT_FOUND when there is none;
    // GetWindowsDirectoryA likewise windows_folder.
    std::optional<std::string> system_folder;
    std::optional<std::string> windows_folder;

    // GetFileAttributesA answers from files (path to attributes), else INVALID_FILE_ATTRIBUTES with
    // ERROR_FILE_NOT_FOUND; attribute_queries records each path asked about.
    std::map<std::string, DWORD> files;
    std::vector<std::string> attribute_queries;

    // GetEnvironmentVariableA gives path_variable for "PATH" like Windows, or fails with
    // ERROR_ENVVAR_NOT_FOUND when there is none; another name fails the test.
    std::optional<std::string> path_variable;

    // GetFullPathNameA: a path starting with '/' is its own full path; any other is taken from
    // current_folder. Nothing is resolved.
    std::string current_folder = "/fake/cwd";

    // CreateProcessA succeeds, handing out process_handle and thread_handle, or fails with
    // create_process_error. At the call it reads watched_file, when set.
    bool create_process_succeeds = true;
    DWORD create_process_error = 0;
    std::string watched_file;
    std::vector<CreateProcessCall> create_process_calls;
    HANDLE process_handle = nullptr;
    HANDLE thread_handle = nullptr;

    // CloseHandle records each handle; a handle that CreateProcessA did not give, or that is
    // closed twice, fails the test.
    std::vector<HANDLE> closed_handles;

    // GetAdaptersInfo answers from the front of adapter_answers; a call beyond them fails the test.
    std::deque<AdaptersAnswer> adapter_answers;
    std::vector<AdaptersCall> adapter_calls;

    DWORD last_error = 0;
};

Win32& win32();

// Forgets every script and record; the kernel calls then succeed with empty answers.
void reset_win32();

// The names in the folder that holds path, sorted; none when it cannot be read.
std::vector<std::string> names_in_folder_of(const std::string& path);

// An adapter record with the given description and address bytes; AddressLength is their count.
IP_ADAPTER_INFO adapter(const std::string& description, const std::vector<BYTE>& address);

}  // namespace fake
