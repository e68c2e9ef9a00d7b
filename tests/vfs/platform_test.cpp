// The platform pieces the archives stand on: disc roots, the private temporary folder and the
// case-insensitive lookup of loose files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/loose_files.h"
#include "platform/media_roots.h"
#include "platform/process.h"
#include "platform/temp_folder.h"
#include "support/temp_dir.h"

namespace kiso::platform {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

// Only iso9660 and udf mounts are kept. Their octal escapes (\040 a space, \134 a backslash) are
// decoded and a '/' is appended, and lines that are not mounts are skipped.
TEST(MediaRoots, OnlyDiscFileSystemsFromTheMountTable) {
    const char* mounts =
        "/dev/sda1 / ext4 rw,relatime 0 0\n"
        "/dev/sr0 /media/user/GAME\\040DISC iso9660 ro,nosuid 0 0\n"
        "proc /proc proc rw 0 0\n"
        "/dev/sr1 /mnt/dvd udf ro 0 0\n"
        "/dev/loop0 /mnt/a\\134b iso9660 ro 0 0\n"
        "broken line\n";
    EXPECT_THAT(ParseMediaMounts(mounts),
                ElementsAre("/media/user/GAME DISC/", "/mnt/dvd/", "/mnt/a\\b/"));
}

TEST(Process, ExecutablePathIsThisProgram) {
    // The name of the running test binary shows the path is this process's own.
    EXPECT_EQ(fs::path(ExecutablePath()).filename(), "kiso_vfs_tests");
}

TEST(PrivateTempFolder, ExclusiveFilesInAnOwnerOnlyFolderRemovedAtTheEnd) {
    test::TempDir parent;
    std::string folder;
    {
        PrivateTempFolder temp(parent.path().string());
        EXPECT_EQ(temp.Path(), "");  // nothing is made before it is needed
        auto file = temp.CreateFile("~kv00000000.wav");
        ASSERT_NE(file, nullptr);
        folder = temp.Path();
        // The folder appears only with the first file, and only its owner may read, write or enter
        // it.
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        // Creation is exclusive: a name that already exists gives nullptr.
        EXPECT_EQ(temp.CreateFile("~kv00000000.wav"), nullptr);
        // Path ends with a separator, so the link is made inside the folder.
        fs::create_symlink(parent.File("target"), folder + "link");
        // A symbolic link is not followed, so its target is never created.
        EXPECT_EQ(temp.CreateFile("link"), nullptr);
        EXPECT_FALSE(fs::exists(parent.File("target")));
    }
    // Leaving scope removes the folder with everything in it.
    EXPECT_FALSE(fs::exists(folder));
}

// A root holding a mixed-case nested file, a UTF-8 name and a raw Shift-JIS name; root_ ends in
// '/'.
class LooseFilesTest : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir_.path() / "Data" / "BG");
        dir_.Write("Data/BG/Title.BRM", "title");
        dir_.Write("表示.txt", "utf-8 name");              // 95 5C 8E A6 in Shift-JIS
        dir_.Write("\x83\x5C.txt", "raw shift-jis name");  // ソ, copied byte for byte
        root_ = dir_.path().string() + "/";
    }

    test::TempDir dir_;
    std::string root_;
    LooseFiles files_;
};

TEST_F(LooseFilesTest, FindsAnySpellingOfAName) {
    const struct {
        const char* name;
        const char* found;  // relative to the root, or nullptr
    } cases[] = {
        {"Data\\BG\\Title.BRM", "Data/BG/Title.BRM"},
        {"data\\bg\\title.brm", "Data/BG/Title.BRM"},
        {"DATA/BG/TITLE.BRM", "Data/BG/Title.BRM"},
        {"\\data\\\\bg\\title.brm", "Data/BG/Title.BRM"},
        {"\x95\x5C\x8E\xA6.TXT", "表示.txt"},
        {"\x83\x5C.TXT", "\x83\x5C.txt"},
        {"data\\bg", nullptr},  // a folder is no file
        {"data\\none.brm", nullptr},
        {"", nullptr},
    };
    // A game name may use either separator, any letter case and leading or doubled separators, and
    // its Shift-JIS form matches files stored under UTF-8 or raw bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = files_.FindFile(root_, c.name);
        if (!c.found) {
            EXPECT_EQ(path, std::nullopt);
            continue;
        }
        ASSERT_TRUE(path);
        EXPECT_TRUE(fs::equivalent(*path, root_ + c.found));
    }
    // FindFolder returns the spelling on disk with a trailing '/', and the empty name gives the
    // root itself.
    EXPECT_EQ(files_.FindFolder(root_, "DATA\\bg"), root_ + "Data/BG/");
    EXPECT_EQ(files_.FindFolder(root_, ""), root_);
}

TEST_F(LooseFilesTest, SeesFilesAddedAfterALookup) {
    // A miss is not remembered: the file written next is found by the same lookup.
    EXPECT_EQ(files_.FindFile(root_, "DATA\\NEW.TXT"), std::nullopt);
    dir_.Write("Data/New.txt", "new");
    EXPECT_EQ(files_.FindFile(root_, "DATA\\NEW.TXT"), root_ + "Data/New.txt");
}

TEST_F(LooseFilesTest, ListsGameNamesRecursively) {
    // Names come back in game form, in the disk's spelling, relative to the root and in byte
    // order: 'D' (44), then 83, then 95. Game form is Shift-JIS with '\\' separators.
    EXPECT_THAT(files_.ListFiles(root_, "DATA"), ElementsAre("Data\\BG\\Title.BRM"));
    EXPECT_THAT(files_.ListFiles(root_, ""),
                ElementsAre("Data\\BG\\Title.BRM", "\x83\x5C.txt", "\x95\x5C\x8E\xA6.txt"));
    // GameNameOf and DiskNameOf convert between the two forms, separators included.
    EXPECT_EQ(GameNameOf("表示.txt"), "\x95\x5C\x8E\xA6.txt");
    EXPECT_EQ(DiskNameOf("\x95\x5C\x8E\xA6\\a.txt"), "表示/a.txt");
}

}  // namespace
}  // namespace kiso::platform
