// File permissions that hold for root too: while a FilePermissionsApply
// lives, the calling thread runs without the capabilities that let root read
// and write past a file's mode (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so a
// file of mode 000 refuses it with EACCES as it refuses anyone. Only the
// effective set changes; the destructor puts it back. Other threads keep
// theirs.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace phxtest {

class FilePermissionsApply {
  public:
    FilePermissionsApply() {
        if (::getuid() != 0 && ::geteuid() != 0) {
            apply_ = true;
            return;
        }
        if (!Get(saved_)) return;
        __user_cap_data_struct lowered[_LINUX_CAPABILITY_U32S_3];
        for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i) lowered[i] = saved_[i];
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        changed_ = Set(lowered);
        apply_ = changed_;
    }
    ~FilePermissionsApply() {
        if (changed_) Set(saved_);
    }
    FilePermissionsApply(const FilePermissionsApply&) = delete;
    FilePermissionsApply& operator=(const FilePermissionsApply&) = delete;

    // True when a file's mode now binds this thread.
    bool apply() const { return apply_; }

  private:
    static bool Get(__user_cap_data_struct* data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, data) == 0;
    }
    static bool Set(__user_cap_data_struct* data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    __user_cap_data_struct saved_[_LINUX_CAPABILITY_U32S_3] = {};
    bool changed_ = false;
    bool apply_ = false;
};

}  // namespace phxtest
