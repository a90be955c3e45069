#include "kernel/instance_lock.h"

#include "dos/atomic_file.h"
#include "kernel/machine.h"
#include "kernel/machine_state.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

// The holder writes its id right after taking the lock; a copy that finds the file still empty
// looks again for this long before it reports no id.
constexpr int PID_TRIES = 50;
constexpr useconds_t PID_RETRY_US = 2000;
// Each try finds the file removed by a holder that has just ended; a few are plenty.
constexpr int LOCK_TRIES = 8;

// $XDG_RUNTIME_DIR/quorvane, else a folder of this user's own in the temporary directory. Not
// on the drives or beside them: whatever lies there is the machine's or the user's. The folder
// must be a real directory of this user that nobody else may write to, or there is no lock.
std::string LockDirectory() {
    std::string dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        dir = std::string(runtime) + "/quorvane";
    } else {
        const char* temp = std::getenv("TMPDIR");
        dir = std::string(temp != nullptr && temp[0] == '/' ? temp : P_tmpdir) + "/quorvane-" +
              std::to_string(getuid());
    }
    mkdir(dir.c_str(), 0700);
    struct stat info {};
    if (lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 0022) != 0) {
        return {};
    }
    return dir;
}

// FNV-1a: a short, stable file name for the key.
uint64_t Hash(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : text) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}

std::string LockFileFor(const std::string& imagePath) {
    std::string dir = LockDirectory();
    char* real = realpath(imagePath.c_str(), nullptr);
    struct stat info {};
    if (dir.empty() || real == nullptr || stat(real, &info) != 0) {
        std::free(real);
        return {};
    }
    char key[64];
    std::snprintf(key, sizeof key, "\n%ju:%ju", static_cast<uintmax_t>(info.st_dev),
                  static_cast<uintmax_t>(info.st_ino));
    char name[40];
    std::snprintf(name, sizeof name, "/image-%016" PRIx64 ".lock", Hash(real + std::string(key)));
    std::free(real);
    return dir + name;
}

int ReadPid(int fd) {
    for (int attempt = 0; attempt < PID_TRIES; ++attempt) {
        char text[24] = {};
        ssize_t got = pread(fd, text, sizeof text - 1, 0);
        if (got > 0 && text[got - 1] == '\n') {
            return std::atoi(text);
        }
        usleep(PID_RETRY_US);
    }
    return 0;
}

} // namespace

// The lock file held now; empty while none is.
std::string& HeldLockFile() {
    static std::string path;
    return path;
}

// The holder removes its lock file while it still holds the lock, so lock files do not pile up
// (one per image ever run); a copy that had opened the file meanwhile finds, once it has the
// lock, that the name no longer leads to it, and tries again with a fresh file.
void ReleaseInstanceLock() {
    MachineState& machine = Machine();
    if (machine.instanceLockFd >= 0) {
        unlink(HeldLockFile().c_str());
        close(machine.instanceLockFd);
        machine.instanceLockFd = -1;
        HeldLockFile().clear();
    }
    machine.anotherInstance = false;
    machine.anotherInstancePid = 0;
}

// A process that dies releases the lock with its descriptors (its file stays and is taken over
// by the next run); one that ends normally removes the file.
void TakeInstanceLock(const std::string& imagePath) {
    ReleaseInstanceLock();
    if (imagePath.empty()) {
        return;
    }
    std::string path = LockFileFor(imagePath);
    if (path.empty()) {
        return;
    }
    for (int attempt = 0; attempt < LOCK_TRIES; ++attempt) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            return;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                Machine().anotherInstance = true;
                Machine().anotherInstancePid = ReadPid(fd);
            }
            close(fd);
            return;
        }
        if (!dos::NamesOpenFile(fd, path)) {
            close(fd); // removed by its last holder as this run took it
            continue;
        }
        // The id is only for the message of another copy; the lock holds without it.
        std::string pid = std::to_string(getpid()) + "\n";
        ssize_t written = ftruncate(fd, 0) == 0 ? pwrite(fd, pid.data(), pid.size(), 0) : -1;
        (void)written;
        Machine().instanceLockFd = fd;
        HeldLockFile() = path;
        static bool atExit = false;
        if (!atExit) {
            atExit = true;
            std::atexit(ReleaseInstanceLock);
        }
        return;
    }
}

int AnotherInstancePid() {
    return Machine().anotherInstance ? Machine().anotherInstancePid : 0;
}

} // namespace host
