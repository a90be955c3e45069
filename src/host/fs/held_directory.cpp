/*
 * Keeps one open folder for the whole process and lends out its descriptor while the path is known
 * to show the same directory. HoldFolder reuses the held folder when it is fresh, checks it with a
 * stat of the path when it is not, and otherwise has WalkToFolder open it anew from the root of
 * its drive. The remaining entry points never start a walk: they answer from the held state, renew
 * its freshness or drop it.
 */
#include "fs/held_directory.h"

#include "base/host_paths.h"
#include "fs/drives.h"
#include "fs/freshness.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace host::dos {
namespace {

// The drive whose root holds hostDir (the deepest root, as drives may nest).
const Drive* DriveHolding(const std::string& hostDir) {
    // A drive without an open root is passed over, as the walk would have nowhere to start. With
    // roots /a and /a/b, the folder /a/b/c goes to /a/b, the longer string.
    const Drive* best = nullptr;
    for (const Drive& drive : Drives()) {
        if (drive.root && IsAtOrBelow(hostDir, drive.hostRoot) &&
            (best == nullptr || drive.hostRoot.size() > best->hostRoot.size())) {
            best = &drive;
        }
    }
    return best;
}

// One component at a time, each opened without following a link and checked to be a folder.
int WalkComponents(int rootFd, const std::string& relative) {
    // Each step closes the folder it leaves, so the walk starts on a duplicate; the drive's own
    // root descriptor must stay open. An empty path returns this duplicate.
    int current = fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    size_t start = 0;
    while (current >= 0 && start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) {
            end = relative.size();
        }
        std::string name = relative.substr(start, end - start);
        start = end + 1;
        if (name.empty()) {
            continue;
        }
        // ".." is refused outright, since it could climb above the root.
        int next = name == ".." ? -1
                                : openat(current, name.c_str(),
                                         O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved here because fstat and close may overwrite errno, and restored below for the
        // caller.
        int error = name == ".." ? EACCES : errno;
        struct stat info {};
        if (next >= 0 && (fstat(next, &info) != 0 || !S_ISDIR(info.st_mode))) {
            close(next);
            next = -1;
            error = ENOTDIR;
        }
        close(current);
        current = next;
        errno = error;
    }
    return current;
}

int OpenBeneath(int rootFd, const std::string& relative) {
    // Kernels without openat2 (or a seccomp filter that hides it) answer ENOSYS: the walk is
    // made by hand then, and that answer is kept.
    static bool haveOpenat2 = true;
    if (haveOpenat2) {
        struct open_how how {};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        // openat2 answers ENOENT for an empty path, so the root itself is asked for as ".".
        const char* path = relative.empty() ? "." : relative.c_str();
        long fd = syscall(SYS_openat2, rootFd, path, &how, sizeof how);
        // Other errors, such as ENOENT or ELOOP, are real answers about the path and go to the
        // caller without a second try by hand.
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != E2BIG)) {
            return static_cast<int>(fd);
        }
        haveOpenat2 = false;
    }
    return WalkComponents(rootFd, relative);
}

class HeldDirectory {
  public:
    bool Holds(const std::string& hostDir) const { return folder_ && path_ == hostDir; }
    bool IsFresh() const { return MonotonicNs() - checkedAt_ < FRESH_NS; }
    // Inode numbers are unique only within one file system, so the device has to match too.
    bool Shows(const struct stat& info) const {
        return inode_ == info.st_ino && device_ == info.st_dev;
    }
    int Fd() const { return folder_ ? folder_->Fd() : -1; }
    const Folder& Held() const { return folder_; }

    void Checked(const struct stat& info) {
        if (Shows(info)) {
            checkedAt_ = MonotonicNs();
        } else {
            Release();
        }
    }

    Folder Open(const std::string& hostDir) {
        // Letting go first means that a failed walk leaves nothing held.
        Release();
        Folder folder = WalkToFolder(hostDir);
        struct stat info {};
        if (!folder || fstat(folder->Fd(), &info) != 0) {
            return nullptr;
        }
        folder_ = std::move(folder);
        path_ = hostDir;
        device_ = info.st_dev;
        inode_ = info.st_ino;
        checkedAt_ = MonotonicNs();
        return folder_;
    }

    // Drops only this reference: a file still using the folder keeps the descriptor open. The
    // device and inode stay behind, so Shows means something only after Holds.
    void Release() {
        folder_.reset();
        path_.clear();
    }

    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    Folder folder_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    long long checkedAt_ = 0;
};

HeldDirectory& Held() {
    static HeldDirectory held;
    return held;
}

} // namespace

FolderDescriptor::~FolderDescriptor() {
    close(fd_);
}

Folder WalkToFolder(const std::string& hostDir) {
    const Drive* drive = DriveHolding(hostDir);
    if (drive == nullptr) {
        errno = EACCES;
        return nullptr;
    }
    // Root /srv/d and folder /srv/d/A/B leave /A/B, then A/B. The leading slash has to go because
    // RESOLVE_BENEATH refuses absolute paths.
    std::string relative = hostDir.substr(drive->hostRoot.size());
    while (!relative.empty() && relative[0] == '/') {
        relative.erase(0, 1);
    }
    int fd = OpenBeneath(drive->root->Fd(), relative);
    if (fd < 0) {
        // A link on the way is refused as the lookup refuses one that leads off the drive.
        if (errno == ELOOP || errno == EXDEV) {
            errno = EACCES;
        }
        return nullptr;
    }
    return std::make_shared<const FolderDescriptor>(fd);
}

Folder HoldFolder(const std::string& hostDir) {
    HeldDirectory& held = Held();
    if (held.Holds(hostDir)) {
        if (held.IsFresh()) {
            return held.Held();
        }
        struct stat info {};
        if (stat(hostDir.c_str(), &info) == 0) {
            held.Checked(info);
            // Checked lets the folder go when the path shows another directory, so Holds is asked
            // again before it is reused.
            if (held.Holds(hostDir)) {
                return held.Held();
            }
        }
    }
    return held.Open(hostDir);
}

// The number is borrowed: it can be closed once another folder is held, unless the caller also
// keeps a Folder.
int HoldDirectory(const std::string& hostDir) {
    Folder folder = HoldFolder(hostDir);
    return folder ? folder->Fd() : -1;
}

int HeldDirectoryFor(const std::string& hostDir, const struct stat& info) {
    const HeldDirectory& held = Held();
    return held.Holds(hostDir) && held.Shows(info) && held.IsFresh() ? held.Fd() : -1;
}

int FreshHeldDirectory(const std::string& hostDir) {
    const HeldDirectory& held = Held();
    return held.Holds(hostDir) && held.IsFresh() ? held.Fd() : -1;
}

void CheckHeldDirectory(const std::string& hostDir, const struct stat& info) {
    HeldDirectory& held = Held();
    if (held.Holds(hostDir)) {
        held.Checked(info);
    }
}

void ReleaseHeldDirectoryAt(const std::string& hostPath) {
    HeldDirectory& held = Held();
    // With /d/A/B held, a change at /d/A lets it go; one at /d/A/B/F does not.
    if (held.Fd() >= 0 && IsAtOrBelow(held.Path(), hostPath)) {
        held.Release();
    }
}

void ReleaseHeldDirectory() {
    Held().Release();
}

} // namespace host::dos
