// Root passes every permission check, so a test of what a user meets in a folder without write
// permission would prove nothing when run as root. While a PermissionChecks lives, the process
// meets the mode bits as their owner does: as root, the capabilities that override them are
// dropped from the effective set (and raised again at the end); as anyone else nothing changes.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testing_support {

class PermissionChecks {
  public:
    PermissionChecks() {
        if (geteuid() != 0) {
            active_ = true;
            return;
        }
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (syscall(SYS_capget, &header_, saved_) != 0) {
            return;
        }
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &=
            ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        dropped_ = syscall(SYS_capset, &header_, lowered) == 0;
        active_ = dropped_;
    }
    ~PermissionChecks() {
        if (dropped_) {
            syscall(SYS_capset, &header_, saved_);
        }
    }
    PermissionChecks(const PermissionChecks&) = delete;
    PermissionChecks& operator=(const PermissionChecks&) = delete;

    // False when root could not drop the capabilities: the mode bits would not be checked.
    bool Active() const { return active_; }

  private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
    bool active_ = false;
};

} // namespace testing_support
