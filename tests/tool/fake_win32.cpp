// The kernel and IP Helper calls, answered from the test's script.
#include "fake_win32.h"

#include "fake_calls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fake {

namespace {

Win32 state;
// Distinct addresses to hand out as the viewer's process and thread handles.
char process_token;
char thread_token;

// Copies text and its NUL into buffer when they fit: the length; else the size needed, NUL included.
DWORD copy_if_fits(const std::string& text, char* buffer, DWORD size) {
    if (text.size() >= size) return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

std::optional<std::string> read_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<std::string> names_in_folder_of(const std::string& path) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path(), error))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

Win32& win32() { return state; }

void reset_win32() {
    state = Win32();
    state.process_handle = &process_token;
    state.thread_handle = &thread_token;
}

IP_ADAPTER_INFO adapter(const std::string& description, const std::vector<BYTE>& address) {
    IP_ADAPTER_INFO record = {};
    std::copy_n(description.begin(), std::min(description.size(), sizeof record.Description), record.Description);
    record.AddressLength = static_cast<UINT>(address.size());
    std::copy_n(address.begin(), std::min(address.size(), sizeof record.Address), record.Address);
    return record;
}

}  // namespace fake

using fake::state;

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
    fake::call_order.push_back("GetTempPathA");
    state.temp_path_sizes.push_back(size);
    if (state.temp_path_fails) {
        state.last_error = state.temp_path_error;
        return 0;
    }
    return fake::copy_if_fits(state.temp_path, buffer, size);
}

BOOL GetComputerNameA(LPSTR buffer, DWORD* size) {
    fake::call_order.push_back("GetComputerNameA");
    if (buffer == nullptr || size == nullptr) {
        ADD_FAILURE() << "GetComputerNameA given a null buffer or size";
        state.last_error = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    state.computer_name_sizes.push_back(*size);
    if (!state.computer_name) {
        state.last_error = state.computer_name_error;
        return FALSE;
    }
    DWORD length = fake::copy_if_fits(*state.computer_name, buffer, *size);
    if (length >= *size) {
        *size = length;
        state.last_error = ERROR_BUFFER_OVERFLOW;
        return FALSE;
    }
    *size = length;
    return TRUE;
}

namespace {

// GetSystemDirectoryA and GetWindowsDirectoryA: the folder the test set, or 0 and
// ERROR_PATH_NOT_FOUND when it set none.
UINT answer_folder(const char* call, const std::optional<std::string>& folder, LPSTR buffer, UINT size) {
    fake::call_order.push_back(call);
    if (!folder) {
        state.last_error = ERROR_PATH_NOT_FOUND;
        return 0;
    }
    return fake::copy_if_fits(*folder, buffer, size);
}

}  // namespace

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
    return answer_folder("GetSystemDirectoryA", state.system_folder, buffer, size);
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    return answer_folder("GetWindowsDirectoryA", state.windows_folder, buffer, size);
}

DWORD GetFileAttributesA(LPCSTR path) {
    fake::call_order.push_back("GetFileAttributesA");
    state.attribute_queries.push_back(path);
    auto file = state.files.find(path);
    if (file == state.files.end()) {
        state.last_error = ERROR_FILE_NOT_FOUND;
        return INVALID_FILE_ATTRIBUTES;
    }
    return file->second;
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    fake::call_order.push_back("GetEnvironmentVariableA");
    if (std::string(name) != "PATH") ADD_FAILURE() << "GetEnvironmentVariableA asked for " << name;
    if (std::string(name) != "PATH" || !state.path_variable) {
        state.last_error = ERROR_ENVVAR_NOT_FOUND;
        return 0;
    }
    if (buffer == nullptr && size != 0) ADD_FAILURE() << "GetEnvironmentVariableA given a null buffer of " << size;
    return fake::copy_if_fits(*state.path_variable, buffer, size);
}

DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* file_part) {
    fake::call_order.push_back("GetFullPathNameA");
    std::string full = path[0] == '/' ? path : state.current_folder + "/" + path;
    if (file_part != nullptr) *file_part = nullptr;
    if (path[0] == '\0') {
        state.last_error = ERROR_INVALID_PARAMETER;
        return 0;
    }
    return fake::copy_if_fits(full, buffer, size);
}

BOOL CreateProcessA(LPCSTR application_name, LPSTR command_line, void* process_attributes,
                    void* thread_attributes, BOOL inherit_handles, DWORD creation_flags, void* environment,
                    LPCSTR current_directory, STARTUPINFOA* startup_info,
                    PROCESS_INFORMATION* process_information) {
    fake::call_order.push_back("CreateProcessA");
    fake::CreateProcessCall call = {};
    if (application_name != nullptr) call.application = application_name;
    if (command_line != nullptr) call.command_line = command_line;
    call.process_attributes_null = process_attributes == nullptr;
    call.thread_attributes_null = thread_attributes == nullptr;
    call.inherit_handles = inherit_handles;
    call.creation_flags = creation_flags;
    call.environment_null = environment == nullptr;
    call.current_directory_null = current_directory == nullptr;
    if (startup_info != nullptr) call.startup_info = *startup_info;
    if (process_information != nullptr) {
        call.process_information_zeroed = process_information->hProcess == nullptr &&
                                          process_information->hThread == nullptr &&
                                          process_information->dwProcessId == 0 &&
                                          process_information->dwThreadId == 0;
    }
    if (!state.watched_file.empty()) {
        call.watched_bytes = fake::read_bytes(state.watched_file);
        call.watched_folder = fake::names_in_folder_of(state.watched_file);
    }
    state.create_process_calls.push_back(call);

    if (command_line == nullptr || process_information == nullptr) {
        ADD_FAILURE() << "CreateProcessA given a null command line or process information";
        state.last_error = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    if (!state.create_process_succeeds) {
        state.last_error = state.create_process_error;
        return FALSE;
    }
    process_information->hProcess = state.process_handle;
    process_information->hThread = state.thread_handle;
    process_information->dwProcessId = 4242;
    process_information->dwThreadId = 4243;
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    fake::call_order.push_back("CloseHandle");
    bool given = !state.create_process_calls.empty() && state.create_process_succeeds &&
                 (handle == state.process_handle || handle == state.thread_handle);
    if (!given) ADD_FAILURE() << "CloseHandle on a handle CreateProcessA did not give: " << handle;
    if (std::find(state.closed_handles.begin(), state.closed_handles.end(), handle) != state.closed_handles.end())
        ADD_FAILURE() << "CloseHandle on a handle already closed: " << handle;
    state.closed_handles.push_back(handle);
    return TRUE;
}

DWORD GetLastError() {
    fake::call_order.push_back("GetLastError");
    return state.last_error;
}

ULONG GetAdaptersInfo(IP_ADAPTER_INFO* buffer, ULONG* size) {
    fake::call_order.push_back("GetAdaptersInfo");
    if (size == nullptr) {
        ADD_FAILURE() << "GetAdaptersInfo given a null size";
        return ERROR_INVALID_PARAMETER;
    }
    state.adapter_calls.push_back({buffer, *size});
    if (state.adapter_answers.empty()) {
        ADD_FAILURE() << "GetAdaptersInfo called more often than scripted";
        return ERROR_NOT_SUPPORTED;
    }
    fake::AdaptersAnswer answer = state.adapter_answers.front();
    state.adapter_answers.pop_front();
    if (answer.result == ERROR_BUFFER_OVERFLOW) *size = answer.needed_size;
    if (answer.result != NO_ERROR) return answer.result;

    if (answer.records.empty()) {
        ADD_FAILURE() << "a table read without error holds at least one adapter: script ERROR_NO_DATA instead";
        return ERROR_NO_DATA;
    }
    ULONG needed = static_cast<ULONG>(answer.records.size() * sizeof(IP_ADAPTER_INFO));
    if (buffer == nullptr || *size < needed) {
        ADD_FAILURE() << "scripted records need " << needed << " bytes, the caller offered " << *size;
        return ERROR_INVALID_PARAMETER;
    }
    for (std::size_t i = 0; i < answer.records.size(); ++i) {
        buffer[i] = answer.records[i];
        buffer[i].Next = i + 1 < answer.records.size() ? &buffer[i + 1] : nullptr;
    }
    return NO_ERROR;
}
