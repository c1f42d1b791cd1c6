// C-runtime stand-ins: the Windows runtime's text-mode files and bounded string functions.
#include "standin.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Writes every byte to the descriptor, retrying after interruptions; false on an error.
bool write_all(int descriptor, const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t written = write(descriptor, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// The text-mode stream's write: each '\n' goes out as "\r\n", every other byte unchanged.
ssize_t write_text(void* cookie, const char* bytes, std::size_t length) {
    int descriptor = *static_cast<int*>(cookie);
    std::size_t start = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[i] != '\n') continue;
        if (!write_all(descriptor, bytes + start, i - start) || !write_all(descriptor, "\r\n", 2)) return -1;
        start = i + 1;
    }
    if (!write_all(descriptor, bytes + start, length - start)) return -1;
    return static_cast<ssize_t>(length);
}

int close_text(void* cookie) {
    int* descriptor = static_cast<int*>(cookie);
    int result = close(*descriptor);
    delete descriptor;
    return result;
}

// Opens path for writing, emptied, held exclusively; the descriptor, or -1 with errno set.
int open_exclusive(const char* path) {
    int descriptor = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0) return -1;
    // Empty the file only once it is ours, so a run that finds it busy leaves it whole.
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        close(descriptor);
        errno = EACCES;
        return -1;
    }
    if (ftruncate(descriptor, 0) != 0) {
        int error = errno;
        close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}

}  // namespace

errno_t fopen_s(FILE** file, const char* path, const char* mode) {
    if (file == nullptr) return EINVAL;
    *file = nullptr;
    if (path == nullptr || mode == nullptr || mode[0] != 'w') return EINVAL;
    int descriptor = open_exclusive(path);
    if (descriptor < 0) return errno;
    if (std::strchr(mode, 'b') != nullptr) {
        *file = fdopen(descriptor, "w");
    } else {
        cookie_io_functions_t text_mode = {nullptr, write_text, nullptr, close_text};
        int* cookie = new int(descriptor);
        *file = fopencookie(cookie, "w", text_mode);
        if (*file == nullptr) delete cookie;
    }
    if (*file == nullptr) {
        int error = errno;
        close(descriptor);
        return error;
    }
    return 0;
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
