// Kernel stand-ins: temporary folder, host name, folders, files, environment and process creation.
#include "standin.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

thread_local DWORD last_error = NO_ERROR;

DWORD error_from_errno(int error) {
    switch (error) {
        case ENOENT: case ENOTDIR: return ERROR_FILE_NOT_FOUND;
        case EACCES: case EPERM: return ERROR_ACCESS_DENIED;
        case ENOEXEC: return ERROR_BAD_FORMAT;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        default: return ERROR_INVALID_PARAMETER;
    }
}

// Copies text and its NUL into buffer when it fits: the length; else the size needed, NUL included.
DWORD copy_if_fits(const std::string& text, char* buffer, DWORD size) {
    if (buffer == nullptr || text.size() >= size) return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

bool is_executable_file(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program named by a bare token, looked up in PATH's absolute folders only: a relative
// or empty entry would mean the current folder.
bool find_on_path(const std::string& name, std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && folder[0] == '/' && is_executable_file(folder + "/" + name)) {
            program = folder + "/" + name;
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Starts the program with SIGXFSZ back to its default: the report's writer ignores it, and an
// ignored signal would otherwise stay ignored in the program started.
int spawn_with_default_signals(pid_t& child, const std::string& program, char* const arguments[]) {
    posix_spawnattr_t attributes;
    int error = posix_spawnattr_init(&attributes);
    if (error != 0) return error;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    error = posix_spawn(&child, program.c_str(), nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    return error;
}

}  // namespace

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
    std::string folder = "/tmp";
    for (const char* variable : {"TMPDIR", "TMP", "TEMP"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            folder = value;
            break;
        }
    }
    if (folder.back() != '/') folder += '/';
    return copy_if_fits(folder, buffer, size);
}

BOOL GetComputerNameA(LPSTR buffer, DWORD* size) {
    if (buffer == nullptr || size == nullptr) {
        last_error = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        last_error = error_from_errno(errno);
        return FALSE;
    }
    DWORD length = copy_if_fits(name, buffer, *size);
    if (length >= *size) {
        *size = length;
        last_error = ERROR_BUFFER_OVERFLOW;
        return FALSE;
    }
    *size = length;
    return TRUE;
}

UINT GetSystemDirectoryA(LPSTR, UINT) {
    last_error = ERROR_PATH_NOT_FOUND;
    return 0;
}

UINT GetWindowsDirectoryA(LPSTR, UINT) {
    last_error = ERROR_PATH_NOT_FOUND;
    return 0;
}

DWORD GetFileAttributesA(LPCSTR path) {
    struct stat status;
    if (path == nullptr || stat(path, &status) != 0) {
        last_error = path == nullptr ? ERROR_INVALID_PARAMETER : error_from_errno(errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    return S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    const char* value = name != nullptr ? std::getenv(name) : nullptr;
    if (value == nullptr) {
        last_error = ERROR_ENVVAR_NOT_FOUND;
        return 0;
    }
    return copy_if_fits(value, buffer, size);
}

DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* file_part) {
    if (path == nullptr || path[0] == '\0') {
        last_error = ERROR_INVALID_PARAMETER;
        return 0;
    }
    std::string joined = path;
    if (joined[0] != '/') {
        char* current = getcwd(nullptr, 0);
        if (current == nullptr) {
            last_error = error_from_errno(errno);
            return 0;
        }
        joined = std::string(current) + "/" + joined;
        std::free(current);
    }
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= joined.size();) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        std::string part = joined.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string full;
    for (const std::string& part : parts) full += "/" + part;
    if (full.empty() || joined.back() == '/') full += '/';
    DWORD length = copy_if_fits(full, buffer, size);
    if (file_part != nullptr && length == full.size())
        *file_part = full.back() == '/' ? nullptr : buffer + full.rfind('/') + 1;
    return length;
}

BOOL CreateProcessA(LPCSTR application_name, LPSTR command_line, void*, void*, BOOL, DWORD, void*,
                    LPCSTR, STARTUPINFOA*, PROCESS_INFORMATION* process_information) {
    if (command_line == nullptr || process_information == nullptr) {
        last_error = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    std::string line = command_line;
    std::size_t blank = line.find(' ');
    std::string token = line.substr(0, blank);
    std::string program = application_name != nullptr ? application_name : token;
    if (application_name == nullptr && token.find('/') == std::string::npos && !find_on_path(token, program)) {
        last_error = ERROR_FILE_NOT_FOUND;
        return FALSE;
    }
    std::string argument = blank == std::string::npos ? "" : line.substr(blank + 1);
    char* arguments[] = {&token[0], blank == std::string::npos ? nullptr : &argument[0], nullptr};
    pid_t child = 0;
    int error = spawn_with_default_signals(child, program, arguments);
    if (error != 0) {
        last_error = error_from_errno(error);
        return FALSE;
    }
    process_information->hProcess = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(child));
    process_information->hThread = process_information->hProcess;
    process_information->dwProcessId = static_cast<DWORD>(child);
    process_information->dwThreadId = static_cast<DWORD>(child);
    return TRUE;
}

BOOL CloseHandle(HANDLE) { return TRUE; }

DWORD GetLastError() { return last_error; }
