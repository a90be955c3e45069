#include "dos/atomic_file.h"

#include "base/machine_tables.h"
#include "fs/drives.h"
#include "fs/held_directory.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::dos {
namespace {

// Longest host name the file systems we write to take.
constexpr size_t MAX_NAME = 255;
// Random names collide only by chance; a handful of tries is plenty.
constexpr int CREATE_TRIES = 16;

// A table of the machine: StopMachine forgets it with the others.
struct CleanedDirectoryTable {
    std::set<std::string> directories;
};

std::set<std::string>& CleanedDirectories() {
    return host::MachineTable<CleanedDirectoryTable>().directories;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Random per name without a host call each: one seed per process, then a counter mixed in
// (splitmix64), so names differ between runs and between the files of one run.
uint32_t RandomWord() {
    static const uint64_t seed = [] {
        uint64_t word = 0;
        if (getrandom(&word, sizeof word, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof word)) {
            word = static_cast<uint64_t>(getpid()) * 2654435761u ^
                   static_cast<uint64_t>(time(nullptr));
        }
        return word;
    }();
    static uint64_t counter = 0;
    uint64_t z = seed + 0x9E3779B97F4A7C15ull * ++counter;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>(z ^ (z >> 31));
}

// ".quorvane-<name>-<random>", the name cut (at a UTF-8 boundary) so that the whole fits.
std::string TemporaryName(const std::string& name) {
    // "-" and eight hex digits, with leading zeros.
    char suffix[16] = "-00000000";
    uint32_t word = RandomWord();
    char digits[8];
    auto end = std::to_chars(digits, digits + sizeof digits, word, 16).ptr;
    std::copy(digits, end, suffix + 1 + (8 - (end - digits)));
    std::string kept = name;
    size_t room = MAX_NAME - (sizeof TEMPORARY_PREFIX - 1) - std::char_traits<char>::length(suffix);
    if (kept.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        kept.resize(cut);
    }
    return TEMPORARY_PREFIX + kept + suffix;
}

// Takes the lock, waiting out a cleaner that holds it for a moment.
bool LockExclusive(int fd) {
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool StillLinked(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && info.st_nlink > 0;
}

} // namespace

void RemoveLeftoversOnce(const std::string& hostDir) {
    if (CleanedDirectories().insert(hostDir).second) {
        RemoveLeftovers(hostDir);
    }
}

bool NamesOpenFile(int fd, const std::string& path) {
    struct stat open {};
    struct stat named {};
    return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool IsTemporaryName(const std::string& hostName) {
    return hostName.starts_with(TEMPORARY_PREFIX);
}

int CreateTemporary(const std::string& finalPath, mode_t mode, int* fd, std::string* tempPath) {
    size_t slash = finalPath.rfind('/');
    std::string dir = slash == 0 ? "/" : finalPath.substr(0, slash);
    std::string name = finalPath.substr(slash + 1);
    if (name.size() > MAX_NAME) {
        return ENAMETOOLONG;
    }
    RemoveLeftoversOnce(dir);
    int dirFd = HoldDirectory(dir);
    for (int attempt = 0; attempt < CREATE_TRIES; ++attempt) {
        std::string tempName = TemporaryName(name);
        std::string path = (dir == "/" ? "/" : dir + "/") + tempName;
        // Made with its permission bits at once when the umask leaves them as they are (a
        // new file's mode has been masked already), else set afterwards.
        bool modeAsMade = (mode & ~static_cast<mode_t>(0777)) == 0 && (mode & ~CreationMask()) == 0;
        const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        const mode_t madeMode = modeAsMade ? mode : 0600;
        int opened = dirFd >= 0 ? openat(dirFd, tempName.c_str(), flags, madeMode) : -1;
        if (dirFd >= 0 && opened < 0 && errno == ENOENT) {
            // The held folder was removed from outside (and perhaps made again): by its path.
            ReleaseHeldDirectory();
            dirFd = -1;
        }
        if (dirFd < 0) {
            opened = open(path.c_str(), flags, madeMode);
        }
        if (opened < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return errno;
        }
        // Between the open and the lock a cleaner may have taken the file for a leftover and
        // removed it (it removes only what it holds locked); then the file has no name left and
        // another name is tried. Nothing else removes or renames a live temporary file.
        if (!LockExclusive(opened) || !StillLinked(opened)) {
            close(opened);
            continue;
        }
        if (!modeAsMade && fchmod(opened, mode) != 0) {
            int error = errno;
            unlink(path.c_str());
            close(opened);
            return error;
        }
        *fd = opened;
        *tempPath = std::move(path);
        return 0;
    }
    return EEXIST;
}

int CommitTemporary(const std::string& tempPath, const std::string& finalPath) {
    size_t slash = finalPath.rfind('/');
    std::string dir = slash == 0 ? "/" : finalPath.substr(0, slash);
    // Both names are in one folder: within the held one, each is a single component.
    int dirFd =
        tempPath.compare(0, slash + 1, finalPath, 0, slash + 1) == 0 ? HoldDirectory(dir) : -1;
    if (dirFd >= 0 &&
        renameat(dirFd, tempPath.c_str() + slash + 1, dirFd, finalPath.c_str() + slash + 1) == 0) {
        return 0;
    }
    if (rename(tempPath.c_str(), finalPath.c_str()) == 0) {
        return 0;
    }
    int error = errno;
    unlink(tempPath.c_str());
    return error;
}

void RemoveLeftovers(const std::string& hostDir) {
    std::unique_ptr<DIR, DirCloser> dir(opendir(hostDir.c_str()));
    if (!dir) {
        return;
    }
    std::string base = hostDir == "/" ? "/" : hostDir + "/";
    while (const dirent* entry = readdir(dir.get())) {
        if (!IsTemporaryName(entry->d_name)) {
            continue;
        }
        std::string path = base + entry->d_name;
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue; // another user's, or gone already
        }
        struct stat info {};
        // A live writer holds the lock; only a file nobody holds is a leftover.
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            NamesOpenFile(fd, path)) {
            unlink(path.c_str());
        }
        close(fd);
    }
}

void ForgetCleanedDirectories() {
    CleanedDirectories().clear();
}

} // namespace host::dos
