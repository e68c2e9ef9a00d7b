#include "platform/optical.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace kiso::platform {
namespace {

// An installed copy, wherever it lies, is no disc; nor is a path the system cannot look at.
TEST(OpticalDisc, OnlyIsoAndUdfFileSystemsAreDiscs) {
    test::TempDir dir;
    dir.Write("kisoplayer", "");
    EXPECT_FALSE(IsOnOpticalDisc(dir.path().string()));
    EXPECT_FALSE(IsOnOpticalDisc(dir.File("kisoplayer")));
    EXPECT_FALSE(IsOnOpticalDisc(dir.File("missing/kisoplayer")));
    EXPECT_FALSE(IsOnOpticalDisc(""));
    // A memory file system (tmpfs) and the kernel's own.
    if (std::filesystem::is_directory("/dev/shm")) {
        EXPECT_FALSE(IsOnOpticalDisc("/dev/shm"));
    }
    EXPECT_FALSE(IsOnOpticalDisc("/proc/self"));
}

}  // namespace
}  // namespace kiso::platform
