// Stand-ins for the Win32 and C-runtime calls that Linux lacks. Each keeps the Windows
// contract its callers rely on: argument order, buffer sizes, return values, error codes.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

typedef int BOOL;
typedef unsigned char BYTE;
typedef std::uint32_t DWORD;
typedef std::uint32_t UINT;
typedef std::uint32_t ULONG;
typedef void* HANDLE;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef int errno_t;

#define FALSE 0
#define TRUE 1
#define MAX_PATH 260

#define NO_ERROR 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_BAD_FORMAT 11
#define ERROR_SHARING_VIOLATION 32
#define ERROR_NOT_SUPPORTED 50
#define ERROR_INVALID_PARAMETER 87
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_ENVVAR_NOT_FOUND 203
#define ERROR_NO_DATA 232

#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_ATTRIBUTE_DIRECTORY 0x10u
#define FILE_ATTRIBUTE_NORMAL 0x80u

// One adapter of the table GetAdaptersInfo fills: a chain of records in the caller's buffer.
struct IP_ADAPTER_INFO {
    IP_ADAPTER_INFO* Next;       // the following record, null after the last
    char Description[132];       // NUL-terminated; on Linux the interface's name
    UINT AddressLength;          // bytes of Address in use, 0 to 8
    BYTE Address[8];             // the hardware address
};

struct STARTUPINFOA {
    DWORD cb;                    // the record's size
    DWORD dwFlags;
    unsigned short wShowWindow;
};

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};

// --- Kernel ---

// Writes the temporary folder (TMPDIR, TMP, TEMP, else /tmp) ending in '/' and returns its length;
// when size is too small returns the size needed, terminating NUL included; 0 on failure.
DWORD GetTempPathA(DWORD size, LPSTR buffer);

// Writes the host name and sets *size to its length; FALSE (ERROR_BUFFER_OVERFLOW, *size = room
// needed) when it does not fit.
BOOL GetComputerNameA(LPSTR buffer, DWORD* size);

// Linux has no system folder holding the Windows programs: always 0 with ERROR_PATH_NOT_FOUND.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);

// Nor a Windows folder: always 0 with ERROR_PATH_NOT_FOUND.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);

// FILE_ATTRIBUTE_DIRECTORY for a folder, FILE_ATTRIBUTE_NORMAL for anything else; a symbolic link
// answers for what it points to. INVALID_FILE_ATTRIBUTES when nothing is there (ERROR_FILE_NOT_FOUND)
// or it cannot be reached (ERROR_ACCESS_DENIED).
DWORD GetFileAttributesA(LPCSTR path);

// Writes the environment variable's value and returns its length; when size is too small returns
// the size needed, terminating NUL included. 0 with ERROR_ENVVAR_NOT_FOUND when it is not set.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);

// Writes the full path of path and returns its length: a path not starting with '/' is taken from
// the current folder; empty, "." and ".." parts are resolved; a closing '/' is kept. When size is
// too small returns the size needed, terminating NUL included; 0 with ERROR_INVALID_PARAMETER for an
// empty path. *file_part, when asked for, points at the last part, or is null after a closing '/'.
DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* file_part);

// Starts a program without waiting for it. The program is application_name when given, else the
// command line's first blank-delimited token looked up on PATH (never in the current folder);
// the rest of the command line after that blank reaches it as one argument. SIGXFSZ is at its
// default in the program, whatever this process does with it. FALSE on failure, with the reason
// (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ...) left for GetLastError.
BOOL CreateProcessA(LPCSTR application_name, LPSTR command_line, void* process_attributes,
                    void* thread_attributes, BOOL inherit_handles, DWORD creation_flags,
                    void* environment, LPCSTR current_directory, STARTUPINFOA* startup_info,
                    PROCESS_INFORMATION* process_information);

// Nothing to release for the handles CreateProcessA gives here; TRUE.
BOOL CloseHandle(HANDLE handle);

// The error code the last failing stand-in of this thread left.
DWORD GetLastError();

// --- IP Helper ---

// Fills buffer with one record per network adapter (loopback left out, adapters that are down kept):
// NO_ERROR; ERROR_BUFFER_OVERFLOW with *size set to the bytes needed; ERROR_NO_DATA when there
// are no adapters; ERROR_NOT_SUPPORTED when the table cannot be read.
ULONG GetAdaptersInfo(IP_ADAPTER_INFO* buffer, ULONG* size);

// --- C runtime ---

// The share flag _fsopen takes: no other opening, for reading or writing, while the file is open.
#define _SH_DENYRW 0x10

// Opens path for writing like the Windows runtime: "w" is text mode, so every '\n' written reaches
// the disk as "\r\n"; a 'b' in mode writes bytes unchanged. Nothing is written through the name:
// the bytes go into a new file that only this call can have made (O_EXCL, mode 0600) in the same
// folder, and fclose puts it in the name's place with rename(), replacing whatever is there (file,
// link, FIFO) and never writing into it. fclose fails (EOF, errno set) when a write failed or the
// folder refuses the replacement; the new file is removed then. Each opening has a file of its own,
// so no other can share it and share_flag changes nothing. Null with errno set on failure. A write
// beyond the file-size limit fails with EFBIG: SIGXFSZ is ignored from the first call on.
FILE* _fsopen(const char* path, const char* mode, int share_flag);

// The Windows error code behind the last failed _fsopen. The stand-in has none beyond errno (and
// never a sharing violation), so a failed call leaves NO_ERROR.
extern thread_local unsigned long _doserrno;

// Appends source to destination, a buffer of size characters. EINVAL for a null pointer or size 0;
// ERANGE, with destination emptied, when the result does not fit; else 0.
errno_t strcat_s(char* destination, std::size_t size, const char* source);

// Formats at most count characters into buffer of size characters, always NUL-terminated.
// Returns the length written, or -1 when the text was cut short.
int _vsnprintf_s(char* buffer, std::size_t size, std::size_t count, const char* format, va_list arguments);
