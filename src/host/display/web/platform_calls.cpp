// The calls the machine makes that the browser's file system and C library do not have (or have
// only as stubs). The
// extended attributes (where the DOS attribute bits beyond read-only are kept) live in a table
// of this process instead, keyed by the file's identity, so a file renamed into place keeps
// them; the page's file system is gone with the page, and the table with it.
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace {

using FileKey = std::pair<dev_t, ino_t>;

std::map<std::pair<FileKey, std::string>, std::string>& Attributes() {
    static std::map<std::pair<FileKey, std::string>, std::string> table;
    return table;
}

int Store(const struct stat& info, const char* name, const void* value, size_t size) {
    Attributes()[{{info.st_dev, info.st_ino}, name}] =
        std::string(static_cast<const char*>(value), size);
    return 0;
}

ssize_t Load(const struct stat& info, const char* name, void* value, size_t size) {
    auto it = Attributes().find({{info.st_dev, info.st_ino}, name});
    if (it == Attributes().end()) {
        errno = ENODATA;
        return -1;
    }
    if (it->second.size() > size) {
        errno = ERANGE;
        return -1;
    }
    std::memcpy(value, it->second.data(), it->second.size());
    return static_cast<ssize_t>(it->second.size());
}

} // namespace

extern "C" {

ssize_t getxattr(const char* path, const char* name, void* value, size_t size) {
    struct stat info {};
    if (stat(path, &info) != 0) {
        return -1;
    }
    return Load(info, name, value, size);
}

ssize_t fgetxattr(int fd, const char* name, void* value, size_t size) {
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return -1;
    }
    return Load(info, name, value, size);
}

int setxattr(const char* path, const char* name, const void* value, size_t size, int) {
    struct stat info {};
    return stat(path, &info) != 0 ? -1 : Store(info, name, value, size);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int) {
    struct stat info {};
    return fstat(fd, &info) != 0 ? -1 : Store(info, name, value, size);
}

// The file creation mask. The C library's answers 0777 (nothing may be granted), which would make
// every new file unreadable; the page's process starts with the usual 022.
mode_t umask(mode_t mask) {
    static mode_t current = 022;
    mode_t old = current;
    current = mask & 0777;
    return old;
}

// The browser's random source, through the call the C library has for it (at most 256 bytes
// a call).
ssize_t getrandom(void* buffer, size_t length, unsigned int) {
    size_t done = 0;
    while (done < length) {
        size_t part = std::min<size_t>(length - done, 256);
        if (getentropy(static_cast<char*>(buffer) + done, part) != 0) {
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        }
        done += part;
    }
    return static_cast<ssize_t>(length);
}

// No system call by number in the page: every one is unknown, so callers take their fallback.
long syscall(long, ...) {
    errno = ENOSYS;
    return -1;
}

int renameat2(int oldDirFd, const char* oldPath, int newDirFd, const char* newPath,
              unsigned int flags) {
    if (flags == RENAME_NOREPLACE) {
        struct stat existing {};
        if (fstatat(newDirFd, newPath, &existing, AT_SYMLINK_NOFOLLOW) == 0) {
            errno = EEXIST;
            return -1;
        }
    } else if (flags != 0) {
        errno = EINVAL;
        return -1;
    }
    return renameat(oldDirFd, oldPath, newDirFd, newPath);
}

} // extern "C"
