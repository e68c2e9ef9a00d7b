#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace kiso::test {

// For its lifetime the process obeys file permissions even when it runs as root (tests in
// containers often do): the capabilities that override them leave the effective set and come
// back at the end. Without them it changes nothing.
class NoPermissionOverride {
  public:
    NoPermissionOverride() {
        if (Get(saved_)) {
            __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
            lowered[0].effective &= ~kOverrides;
            changed_ = Set(lowered);
        }
    }
    ~NoPermissionOverride() {
        if (changed_) Set(saved_);
    }
    NoPermissionOverride(const NoPermissionOverride&) = delete;
    NoPermissionOverride& operator=(const NoPermissionOverride&) = delete;

  private:
    static constexpr __u32 kOverrides =
        (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

    static bool Get(__user_cap_data_struct (&data)[2]) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, data) == 0;
    }
    static bool Set(__user_cap_data_struct (&data)[2]) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    __user_cap_data_struct saved_[2] = {};
    bool changed_ = false;
};

// The shell words that run a program of the build without those capabilities (as root only).
inline std::string WithoutPermissionOverride() {
    return ::geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search,-fowner " : "";
}

}  // namespace kiso::test
