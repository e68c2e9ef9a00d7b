/*
 * Tells whether a path lies on an ISO 9660 or UDF file system by comparing the type from statfs
 * with two magic numbers; a failed statfs gives false.
 */
#include "platform/optical.h"

#include <sys/vfs.h>

namespace kiso::platform {
namespace {

// Magic numbers of statfs(2).
constexpr long kIso9660Magic = 0x9660;
constexpr long kUdfMagic = 0x15013346;

}  // namespace

bool IsOnOpticalDisc(const std::string& path) {
    struct statfs info;
    if (::statfs(path.c_str(), &info) != 0) return false;
    const long type = static_cast<long>(info.f_type);
    return type == kIso9660Magic || type == kUdfMagic;
}

}  // namespace kiso::platform
