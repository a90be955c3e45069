#include "fs/held_directory.h"

#include "base/host_paths.h"
#include "fs/freshness.h"

#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace host::dos {
namespace {

class HeldDirectory {
  public:
    HeldDirectory() = default;
    HeldDirectory(const HeldDirectory&) = delete;
    HeldDirectory& operator=(const HeldDirectory&) = delete;
    ~HeldDirectory() { Release(); }

    bool Holds(const std::string& hostDir) const { return fd_ >= 0 && path_ == hostDir; }
    bool IsFresh() const { return MonotonicNs() - checkedAt_ < FRESH_NS; }
    bool Shows(const struct stat& info) const {
        return inode_ == info.st_ino && device_ == info.st_dev;
    }
    int Fd() const { return fd_; }

    void Checked(const struct stat& info) {
        if (Shows(info)) {
            checkedAt_ = MonotonicNs();
        } else {
            Release();
        }
    }

    int Open(const std::string& hostDir) {
        Release();
        int fd = open(hostDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || fstat(fd, &info) != 0) {
            if (fd >= 0) {
                close(fd);
            }
            return -1;
        }
        fd_ = fd;
        path_ = hostDir;
        device_ = info.st_dev;
        inode_ = info.st_ino;
        checkedAt_ = MonotonicNs();
        return fd_;
    }

    void Release() {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = -1;
        path_.clear();
    }

    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    long long checkedAt_ = 0;
};

HeldDirectory& Held() {
    static HeldDirectory held;
    return held;
}

} // namespace

int HoldDirectory(const std::string& hostDir) {
    HeldDirectory& held = Held();
    if (held.Holds(hostDir)) {
        if (held.IsFresh()) {
            return held.Fd();
        }
        struct stat info {};
        if (stat(hostDir.c_str(), &info) == 0) {
            held.Checked(info);
            if (held.Holds(hostDir)) {
                return held.Fd();
            }
        }
    }
    return held.Open(hostDir);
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
    if (held.Fd() >= 0 && IsAtOrBelow(held.Path(), hostPath)) {
        held.Release();
    }
}

void ReleaseHeldDirectory() {
    Held().Release();
}

} // namespace host::dos
