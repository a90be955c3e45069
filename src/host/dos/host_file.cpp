/*
 * Wraps read in a loop that carries on after short reads and interrupted calls, so a count below
 * the requested size means end of file. The functions taking a path open and close their own
 * descriptor; ReadAll leaves the caller's open.
 */
#include "dos/host_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace host {
namespace {

// Reads until end of file or size bytes: the count, -1 on a read error.
long ReadUpTo(int fd, char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t got = read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return static_cast<long>(done);
}

} // namespace

bool ReadAll(int fd, std::string* contents) {
    contents->clear();
    char buffer[16384];
    long got;
    // A file of 40000 bytes arrives as 16384, 16384 and 7232, then 0 ends the loop.
    while ((got = ReadUpTo(fd, buffer, sizeof buffer)) > 0) {
        contents->append(buffer, static_cast<size_t>(got));
    }
    // The loop ends on 0 at end of file or on -1 after an error.
    return got == 0;
}

bool ReadHostFile(const std::string& path, std::string* contents) {
    contents->clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool read = ReadAll(fd, contents);
    close(fd);
    return read;
}

long ReadHostFileStart(const std::string& path, char* buffer, size_t size) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    long got = ReadUpTo(fd, buffer, size);
    close(fd);
    return got;
}

} // namespace host
