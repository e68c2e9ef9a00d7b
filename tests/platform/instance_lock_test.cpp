/*
 * Tests that the instance lock lets only one holder have a name until that holder is released. It
 * also checks that the lock file sits in the folder named by XDG_RUNTIME_DIR with a filename of
 * bounded length, and that the lock refuses a symbolic link already at that path. The fixture
 * points XDG_RUNTIME_DIR at a fresh temporary folder before each test and puts the old value back
 * afterwards, so no test touches the real runtime folder.
 */
#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace kiso::platform {
namespace {

class InstanceLockTest : public ::testing::Test {
  protected:
    // The old value is read before it is overwritten so that TearDown can put it back;
    // had_runtime_ tells an unset variable apart from an empty one.
    void SetUp() override {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime) saved_ = runtime;
        had_runtime_ = runtime != nullptr;
        setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    }
    void TearDown() override {
        if (had_runtime_) {
            setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
        } else {
            // The variable was unset before the test, so it is removed again rather than left
            // pointing at the temporary folder.
            unsetenv("XDG_RUNTIME_DIR");
        }
    }

    test::TempDir dir_;
    std::string saved_;
    bool had_runtime_ = false;
};

TEST_F(InstanceLockTest, OneHolderPerNameUntilReleased) {
    auto first = TInstanceLock::Acquire("-HOME-ME-ABC-");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TInstanceLock::Acquire("-HOME-ME-ABC-"), nullptr);
    EXPECT_NE(TInstanceLock::Acquire("-HOME-ME-OTHER-"), nullptr);
    // Destroying the holder gives up the name, so the same name can be acquired once more.
    first.reset();
    EXPECT_NE(TInstanceLock::Acquire("-HOME-ME-ABC-"), nullptr);
}

TEST_F(InstanceLockTest, LivesInTheRuntimeFolderWithABoundedName) {
    EXPECT_EQ(TInstanceLock::LockFilePath("-X-"), dir_.File("kisoplayer--X-.lock"));
    // Long names are cut at a character and completed by a hash of the whole name.
    std::string long_a(300, 'a');
    // long_b is 301 bytes and differs from the first 300 bytes of long_a only in its last byte, so
    // names cut by length alone would collide; the hash of the whole name keeps them apart.
    std::string long_b = long_a + "b";
    // Each added character is three UTF-8 bytes, so long_a grows to 600 bytes and must be cut on a
    // character boundary.
    for (int i = 0; i < 100; ++i)
        long_a += "表";
    const auto name_a = std::filesystem::path(TInstanceLock::LockFilePath(long_a)).filename();
    const auto name_b = std::filesystem::path(TInstanceLock::LockFilePath(long_b)).filename();
    EXPECT_LE(name_a.string().size(), 255u);
    EXPECT_NE(name_a, name_b);
    EXPECT_NE(TInstanceLock::Acquire(long_a), nullptr);
}

TEST_F(InstanceLockTest, RefusesALinkPlantedInItsPlace) {
    const std::string target = dir_.File("victim");
    dir_.Write("victim", "keep");
    // A symbolic link is placed at the lock path and points to an existing file. Acquire must
    // fail, and the file it points to must keep its content.
    std::filesystem::create_symlink(target, TInstanceLock::LockFilePath("-LINK-"));
    EXPECT_EQ(TInstanceLock::Acquire("-LINK-"), nullptr);
    EXPECT_EQ(dir_.Read("victim"), "keep");
}

}  // namespace
}  // namespace kiso::platform
