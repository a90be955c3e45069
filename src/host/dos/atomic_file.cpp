#include "dos/atomic_file.h"

#include "base/dos_failure.h"
#include "base/host_notes.h"
#include "base/machine_tables.h"
#include "fs/drives.h"
#include "fs/held_directory.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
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
// "-" and sixteen hex digits: the run's eight, then the file's.
constexpr size_t SUFFIX_LENGTH = 17;
// Hidden names of older runs end in eight hex digits and are held by a lock on the file itself.
constexpr size_t OLD_SUFFIX_LENGTH = 9;

// The folders cleaned, and those found to lack unnamed files: tables of the machine, so a fresh
// machine looks again.
struct FolderTable {
    std::set<std::string> cleaned;
    std::set<std::string> withoutUnnamed;
};

FolderTable& Folders() {
    return host::MachineTable<FolderTable>();
}

// The old file of the last replacement, waiting under its hidden name for the program's next
// call; or a name another writer took meanwhile, which the program's clean-up must not touch.
struct Pending {
    Folder folder;
    std::string hostPath;   // the name the new file took
    std::string name;       // its last component
    std::string hiddenName; // where the old file waits; empty for a name another writer took
    bool exchanged = false; // the old file went there by an exchange (else by a link)
};

struct PendingTable {
    Pending pending;
};

Pending& ThePending() {
    static const bool registered = (RegisterTableReset(SettleReplacement), true);
    (void)registered;
    return host::MachineTable<PendingTable>().pending;
}

uint64_t Seed() {
    static const uint64_t seed = [] {
        uint64_t word = 0;
        if (getrandom(&word, sizeof word, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof word)) {
            word = static_cast<uint64_t>(getpid()) * 2654435761u ^
                   static_cast<uint64_t>(time(nullptr));
        }
        return word;
    }();
    return seed;
}

// Random per name without a host call each: one seed per process, then a counter mixed in
// (splitmix64), so names differ between runs and between the files of one run.
uint32_t RandomWord() {
    static uint64_t counter = 0;
    uint64_t z = Seed() + 0x9E3779B97F4A7C15ull * ++counter;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>(z ^ (z >> 31));
}

void AppendHex(std::string* text, uint32_t word) {
    char digits[8];
    auto end = std::to_chars(digits, digits + sizeof digits, word, 16).ptr;
    text->append(static_cast<size_t>(8 - (end - digits)), '0');
    text->append(digits, end);
}

// The run's id: eight hex digits, fixed for the process.
const std::string& RunId() {
    static const std::string id = [] {
        std::string text;
        AppendHex(&text, static_cast<uint32_t>(Seed() >> 32) ^ static_cast<uint32_t>(getpid()));
        return text;
    }();
    return id;
}

// The folder of the runs' liveness locks: one file per live run, locked while it lives. The same
// for every run of the user whatever its environment, so that no cleaner misses a live run.
std::string LockFolder() {
    return std::string(P_tmpdir) + "/quorvane-runs-" + std::to_string(getuid());
}

// This run's liveness lock: a file named by the run's id in the lock folder, locked for the
// life of the process and removed at its normal end. Taken once, before the first hidden name is
// made. Where no lock can be taken (no writable folder for it) hidden names are still made; a
// cleaner then takes them for a gone run's.
class RunLock {
  public:
    RunLock() {
        std::string folder = LockFolder();
        mkdir(folder.c_str(), 0700);
        RemoveGoneRuns(folder);
        // Locked under a name of its own first, then given the run's name: a cleaner never finds
        // the run's name unlocked while the run lives.
        std::string path = folder + "/" + RunId();
        std::string making = path + ".new";
        int fd = open(making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            return;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || rename(making.c_str(), path.c_str()) != 0) {
            unlink(making.c_str());
            close(fd);
            return;
        }
        fd_ = fd;
        path_ = std::move(path);
    }
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;
    ~RunLock() {
        if (fd_ >= 0) {
            unlink(path_.c_str());
            close(fd_);
        }
    }

  private:
    // The locks of runs that were killed: nobody holds them, so they go (a missing lock says the
    // same as an unheld one).
    static void RemoveGoneRuns(const std::string& folder) {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
        if (!dir) {
            return;
        }
        while (const dirent* entry = readdir(dir.get())) {
            std::string name = entry->d_name;
            if (name.size() != 8 || !std::all_of(name.begin(), name.end(), [](char c) {
                    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                })) {
                continue;
            }
            std::string path = folder + "/" + name;
            int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd >= 0 && flock(fd, LOCK_SH | LOCK_NB) == 0) {
                unlink(path.c_str());
            }
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    int fd_ = -1;
    std::string path_;
};

void TakeRunLock() {
    static const RunLock lock;
}

// True when the run that made a hidden name of the new form is gone.
bool RunIsGone(const std::string& runId) {
    if (runId == RunId()) {
        return false;
    }
    std::string path = LockFolder() + "/" + runId;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return errno == ENOENT;
    }
    bool gone = flock(fd, LOCK_SH | LOCK_NB) == 0;
    if (gone) {
        unlink(path.c_str());
    }
    close(fd);
    return gone;
}

bool IsHex(const std::string& text, size_t from, size_t count) {
    return text.size() >= from + count &&
           std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                       text.begin() + static_cast<std::ptrdiff_t>(from + count),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// ".quorvane-<name>-<run><random>", the name cut (at a UTF-8 boundary) so that the whole fits.
std::string HiddenNameFor(const std::string& name) {
    std::string suffix = "-" + RunId();
    AppendHex(&suffix, RandomWord());
    std::string kept = name;
    size_t room = MAX_NAME - (sizeof TEMPORARY_PREFIX - 1) - suffix.size();
    if (kept.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        kept.resize(cut);
    }
    return TEMPORARY_PREFIX + kept + suffix;
}

// The tests force the hidden-name way, which some file systems take, on any file system.
bool HiddenNamesForced() {
    const char* value = std::getenv("QUORVANE_HIDDEN_NAMES");
    return value != nullptr && value[0] != '\0' && value[0] != '0';
}

// Whether this process can give an unnamed file a name: through its /proc link, or as root
// through the descriptor itself.
bool CanLinkUnnamed() {
    static const bool can = access("/proc/self/fd", X_OK) == 0;
    return can;
}

std::string ProcPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

int LinkUnnamed(int fd, int dirFd, const std::string& name) {
    return linkat(AT_FDCWD, ProcPath(fd).c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0
               ? 0
               : errno;
}

std::string ParentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

void RemoveLeftoversOnce(const std::string& hostDir, const Folder& folder) {
    if (Folders().cleaned.insert(hostDir).second) {
        RemoveLeftovers(folder);
    }
}

// Puts the old file of a replacement where the new one stands, or lets it go.
void EndPending(bool putBack) {
    Pending& pending = ThePending();
    if (!pending.folder) {
        return;
    }
    Pending ending = std::move(pending);
    pending = Pending();
    if (ending.hiddenName.empty()) {
        return;
    }
    int dirFd = ending.folder->Fd();
    if (putBack) {
        if (ending.exchanged && renameat2(dirFd, ending.hiddenName.c_str(), dirFd,
                                          ending.name.c_str(), RENAME_EXCHANGE) == 0) {
            unlinkat(dirFd, ending.hiddenName.c_str(), 0);
            return;
        }
        if (renameat(dirFd, ending.hiddenName.c_str(), dirFd, ending.name.c_str()) == 0) {
            return;
        }
    }
    unlinkat(dirFd, ending.hiddenName.c_str(), 0);
}

} // namespace

void RemoveLeftoversOnce(const std::string& hostDir) {
    if (Folders().cleaned.count(hostDir) != 0) {
        return;
    }
    if (Folder folder = HoldFolder(hostDir)) {
        RemoveLeftoversOnce(hostDir, folder);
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

int CreateFileFor(const std::string& finalPath, bool replacing, mode_t mode, int* fd,
                  CreatedFile* file, std::string* hostPath) {
    std::string dir = ParentOf(finalPath);
    std::string name = finalPath.substr(finalPath.rfind('/') + 1);
    if (name.size() > MAX_NAME) {
        return ENAMETOOLONG;
    }
    Folder folder = HoldFolder(dir);
    if (!folder) {
        return errno;
    }
    RemoveLeftoversOnce(dir, folder);
    // Made with its permission bits at once when the umask leaves them as they are (a new
    // file's mode has been masked already), else set afterwards.
    bool modeAsMade = (mode & ~static_cast<mode_t>(0777)) == 0 && (mode & ~CreationMask()) == 0;
    const mode_t madeMode = modeAsMade ? mode : 0600;
    int opened = -1;
    std::string hiddenName;
    if (!HiddenNamesForced() && CanLinkUnnamed() && !Folders().withoutUnnamed.contains(dir)) {
        opened = openat(folder->Fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, madeMode);
        struct stat held {};
        if (opened < 0 && (errno == ENOENT || errno == EPERM) && fstat(folder->Fd(), &held) == 0 &&
            held.st_nlink == 0) {
            // The held folder was removed from outside (and perhaps made again): walked anew.
            ReleaseHeldDirectory();
            folder = HoldFolder(dir);
            if (!folder) {
                return errno;
            }
            opened = openat(folder->Fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, madeMode);
        }
        if (opened < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            Folders().withoutUnnamed.insert(dir);
            host::Note("write", "files in " + host::HostPathForUser(dir) +
                                    " are written under hidden names and renamed: its file "
                                    "system has no unnamed files");
        } else if (opened < 0) {
            return errno;
        }
    }
    if (opened < 0) {
        TakeRunLock();
        for (int attempt = 0; attempt < CREATE_TRIES && opened < 0; ++attempt) {
            hiddenName = HiddenNameFor(name);
            opened = openat(folder->Fd(), hiddenName.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, madeMode);
            if (opened < 0 && errno == ENOENT && attempt == 0) {
                ReleaseHeldDirectory();
                folder = HoldFolder(dir);
                if (!folder) {
                    return errno;
                }
                continue;
            }
            if (opened < 0 && errno != EEXIST) {
                return errno;
            }
        }
        if (opened < 0) {
            return EEXIST;
        }
    }
    if (!modeAsMade && fchmod(opened, mode) != 0) {
        int error = errno;
        if (!hiddenName.empty()) {
            unlinkat(folder->Fd(), hiddenName.c_str(), 0);
        }
        close(opened);
        return error;
    }
    *fd = opened;
    *hostPath = hiddenName.empty() ? ProcPath(opened) : (dir == "/" ? "/" : dir + "/") + hiddenName;
    file->folder = std::move(folder);
    file->path = finalPath;
    file->name = std::move(name);
    file->hiddenName = std::move(hiddenName);
    file->replacing = replacing;
    return 0;
}

int CommitFile(int fd, const CreatedFile& file, CommitResult* result) {
    *result = CommitResult::Written;
    SettleReplacement();
    const int dirFd = file.folder->Fd();
    const char* name = file.name.c_str();
    std::string hidden = file.hiddenName;
    Pending pending;
    pending.folder = file.folder;
    pending.hostPath = file.path;
    pending.name = file.name;
    if (!file.replacing) {
        // A new name: linked in, never over something that appeared meanwhile.
        int error = 0;
        if (hidden.empty()) {
            error = LinkUnnamed(fd, dirFd, file.name);
        } else if (renameat2(dirFd, hidden.c_str(), dirFd, name, RENAME_NOREPLACE) != 0) {
            error = errno;
            if (error == EINVAL) {
                error = linkat(dirFd, hidden.c_str(), dirFd, name, 0) == 0 ? 0 : errno;
            }
            unlinkat(dirFd, hidden.c_str(), 0);
        }
        if (error == EEXIST) {
            *result = CommitResult::NameTaken;
            ThePending() = std::move(pending); // the program's clean-up must not reach it
            return 0;
        }
        return error;
    }
    if (hidden.empty()) {
        TakeRunLock();
        for (int attempt = 0; attempt < CREATE_TRIES; ++attempt) {
            hidden = HiddenNameFor(file.name);
            int error = LinkUnnamed(fd, dirFd, hidden);
            if (error == 0) {
                break;
            }
            hidden.clear();
            if (error != EEXIST) {
                return error;
            }
        }
        if (hidden.empty()) {
            return EEXIST;
        }
        if (renameat2(dirFd, hidden.c_str(), dirFd, name, RENAME_EXCHANGE) == 0) {
            pending.hiddenName = std::move(hidden);
            pending.exchanged = true;
            ThePending() = std::move(pending);
            return 0;
        }
        if (errno != EINVAL && errno != ENOENT) {
            int error = errno;
            unlinkat(dirFd, hidden.c_str(), 0);
            return error;
        }
    }
    // Without an exchange: the old file keeps a second name first, then the new one is renamed
    // over it. A file system without links costs the old file on a failure, as nothing else can.
    std::string keeper = HiddenNameFor(file.name);
    bool kept = linkat(dirFd, name, dirFd, keeper.c_str(), 0) == 0;
    if (renameat(dirFd, hidden.c_str(), dirFd, name) != 0) {
        int error = errno;
        unlinkat(dirFd, hidden.c_str(), 0);
        if (kept) {
            unlinkat(dirFd, keeper.c_str(), 0);
        }
        return error;
    }
    if (kept) {
        pending.hiddenName = std::move(keeper);
        ThePending() = std::move(pending);
    }
    return 0;
}

void DropFile(const CreatedFile& file) {
    if (file.folder && !file.hiddenName.empty()) {
        unlinkat(file.folder->Fd(), file.hiddenName.c_str(), 0);
    }
}

bool PutBackOnDelete(const std::string& hostPath) {
    Pending& pending = ThePending();
    if (!pending.folder || pending.hostPath != hostPath) {
        SettleReplacement();
        return false;
    }
    EndPending(true);
    return true;
}

bool SkipsAttributes(const std::string& hostPath) {
    Pending& pending = ThePending();
    if (!pending.folder) {
        return false;
    }
    if (pending.hostPath != hostPath) {
        SettleReplacement();
        return false;
    }
    return pending.hiddenName.empty(); // another writer's file: its attributes stay
}

void SettleReplacement() {
    EndPending(false);
}

void SettleUnlessAt(const std::string& hostPath) {
    if (ThePending().folder && ThePending().hostPath != hostPath) {
        EndPending(false);
    }
}

void PutBackReplacement() {
    EndPending(true);
}

int KeepBrokenFile(const std::string& hostPath, const std::string& keptPath) {
    if (ParentOf(hostPath) != ParentOf(keptPath)) {
        return EXDEV;
    }
    Folder folder = HoldFolder(ParentOf(hostPath));
    if (!folder) {
        return errno;
    }
    const int dirFd = folder->Fd();
    std::string name = hostPath.substr(hostPath.rfind('/') + 1);
    std::string kept = keptPath.substr(keptPath.rfind('/') + 1);
    if (renameat(dirFd, name.c_str(), dirFd, kept.c_str()) != 0) {
        return errno;
    }
    Pending& pending = ThePending();
    if (pending.folder && pending.hostPath == hostPath && !pending.hiddenName.empty() &&
        renameat(dirFd, pending.hiddenName.c_str(), dirFd, name.c_str()) == 0) {
        pending.hiddenName.clear(); // the name is the old file's again: the clean-up passes by
    }
    return 0;
}

void RemoveLeftovers(const Folder& folder) {
    int listFd = openat(folder->Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) {
        return;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(listFd), closedir);
    if (!dir) {
        close(listFd);
        return;
    }
    const int dirFd = folder->Fd();
    while (const dirent* entry = readdir(dir.get())) {
        std::string name = entry->d_name;
        if (!IsTemporaryName(name)) {
            continue;
        }
        size_t prefix = sizeof TEMPORARY_PREFIX - 1;
        bool newForm = name.size() > prefix + SUFFIX_LENGTH &&
                       name[name.size() - SUFFIX_LENGTH] == '-' &&
                       IsHex(name, name.size() - SUFFIX_LENGTH + 1, SUFFIX_LENGTH - 1);
        bool oldForm = !newForm && name.size() > prefix + OLD_SUFFIX_LENGTH &&
                       name[name.size() - OLD_SUFFIX_LENGTH] == '-' &&
                       IsHex(name, name.size() - OLD_SUFFIX_LENGTH + 1, OLD_SUFFIX_LENGTH - 1);
        struct stat info {};
        if ((!newForm && !oldForm) ||
            fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode)) {
            continue;
        }
        if (newForm) {
            if (RunIsGone(name.substr(name.size() - SUFFIX_LENGTH + 1, 8))) {
                unlinkat(dirFd, name.c_str(), 0);
            }
            continue;
        }
        // The older form: a live writer holds the file itself locked.
        int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue; // another user's, or gone already
        }
        struct stat opened {};
        struct stat named {};
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 &&
            fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            opened.st_ino == named.st_ino && opened.st_dev == named.st_dev) {
            unlinkat(dirFd, name.c_str(), 0);
        }
        close(fd);
    }
}

void ForgetCleanedDirectories() {
    Folders() = FolderTable();
}

} // namespace host::dos
