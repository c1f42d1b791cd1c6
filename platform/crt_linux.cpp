// C-runtime stand-ins: the Windows runtime's text-mode files and bounded string functions.
#include "standin.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// A report being written: a file only this run can have made, beside the name it will take.
struct ReportFile {
    int descriptor;
    bool text_mode;
    std::string temporary_path;
    std::string path;
    int write_error;  // the first failed write's errno, 0 while every write has succeeded
};

// Writes every byte to the descriptor, retrying after interruptions; false, errno set, on an error.
bool write_all(int descriptor, const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t written = write(descriptor, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written == 0) errno = EIO;
        if (written <= 0) return false;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// Bytes on their way to a file, gathered so that a report reaches it in one write or few.
struct WriteBuffer {
    int descriptor;
    std::size_t used;
    char bytes[4096];
};

// Adds the bytes, writing out what the buffer holds whenever it is full; false, errno set, on an error.
bool put_bytes(WriteBuffer& buffer, const char* bytes, std::size_t length) {
    while (length > 0) {
        if (buffer.used == sizeof buffer.bytes) {
            if (!write_all(buffer.descriptor, buffer.bytes, buffer.used)) return false;
            buffer.used = 0;
        }
        std::size_t piece = std::min(length, sizeof buffer.bytes - buffer.used);
        std::memcpy(buffer.bytes + buffer.used, bytes, piece);
        buffer.used += piece;
        bytes += piece;
        length -= piece;
    }
    return true;
}

// Writes the bytes, in text mode each '\n' as "\r\n"; false, errno set, on an error.
bool write_bytes(const ReportFile& report, const char* bytes, std::size_t length) {
    if (!report.text_mode) return write_all(report.descriptor, bytes, length);
    WriteBuffer buffer;
    buffer.descriptor = report.descriptor;
    buffer.used = 0;
    for (;;) {
        const char* line_end = static_cast<const char*>(std::memchr(bytes, '\n', length));
        if (line_end == nullptr) break;
        std::size_t line = static_cast<std::size_t>(line_end - bytes);
        if (!put_bytes(buffer, bytes, line) || !put_bytes(buffer, "\r\n", 2)) return false;
        bytes += line + 1;
        length -= line + 1;
    }
    return put_bytes(buffer, bytes, length) && write_all(buffer.descriptor, buffer.bytes, buffer.used);
}

// The stream's write. Once a write has failed the file can no longer be whole: every later one
// fails with the same error, so the stream's flush and close report it too.
ssize_t write_report_bytes(void* cookie, const char* bytes, std::size_t length) {
    ReportFile& report = *static_cast<ReportFile*>(cookie);
    if (report.write_error == 0 && !write_bytes(report, bytes, length)) report.write_error = errno;
    if (report.write_error != 0) {
        errno = report.write_error;
        return -1;
    }
    return static_cast<ssize_t>(length);
}

// The stream's close: puts the new file in the report's place, or removes it when a write failed
// or the folder refuses the replacement; -1 with errno set then.
int close_report_file(void* cookie) {
    ReportFile* report = static_cast<ReportFile*>(cookie);
    if (close(report->descriptor) != 0 && report->write_error == 0) report->write_error = errno;
    int error = report->write_error;
    if (error == 0 && rename(report->temporary_path.c_str(), report->path.c_str()) != 0) error = errno;
    if (error != 0) unlink(report->temporary_path.c_str());
    delete report;
    if (error == 0) return 0;
    errno = error;
    return -1;
}

// Makes "<folder>/.<name>.XXXXXX" with O_EXCL and mode 0600, so no file another user or run made
// can be the one written. Its path, or an empty text with errno set.
std::string make_temporary_file(const std::string& path, int& descriptor) {
    std::size_t slash = path.rfind('/');
    std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    std::string temporary = path.substr(0, name_start) + "." + path.substr(name_start) + ".XXXXXX";
    descriptor = mkostemp(&temporary[0], O_CLOEXEC);
    return descriptor < 0 ? "" : temporary;
}

}  // namespace

thread_local unsigned long _doserrno = NO_ERROR;

FILE* _fsopen(const char* path, const char* mode, int) {
    _doserrno = NO_ERROR;
    if (path == nullptr || mode == nullptr || mode[0] != 'w') {
        errno = EINVAL;
        return nullptr;
    }
    // A write beyond the file-size limit then fails with EFBIG instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    int descriptor = -1;
    std::string temporary = make_temporary_file(path, descriptor);
    if (descriptor < 0) return nullptr;
    ReportFile* report = new ReportFile{descriptor, std::strchr(mode, 'b') == nullptr, temporary, path, 0};
    cookie_io_functions_t functions = {nullptr, write_report_bytes, nullptr, close_report_file};
    FILE* file = fopencookie(report, "w", functions);
    if (file == nullptr) {
        int error = errno;
        close(descriptor);
        unlink(temporary.c_str());
        delete report;
        errno = error;
    }
    return file;
}

errno_t strcat_s(char* destination, std::size_t size, const char* source) {
    if (destination == nullptr || size == 0) return EINVAL;
    if (source == nullptr) {
        destination[0] = '\0';
        return EINVAL;
    }
    std::size_t used = strnlen(destination, size);
    std::size_t added = std::strlen(source);
    if (used == size || added >= size - used) {
        destination[0] = '\0';
        return ERANGE;
    }
    std::memcpy(destination + used, source, added + 1);
    return 0;
}

int _vsnprintf_s(char* buffer, std::size_t size, std::size_t count, const char* format, va_list arguments) {
    if (buffer == nullptr || size == 0 || format == nullptr) return -1;
    std::size_t room = count < size ? count + 1 : size;
    int length = std::vsnprintf(buffer, room, format, arguments);
    if (length < 0) {
        buffer[0] = '\0';
        return -1;
    }
    return static_cast<std::size_t>(length) < room ? length : -1;
}
