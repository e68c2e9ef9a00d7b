// Replacing a file in one step, moving a file aside without ever replacing another, and copying
// between files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/errors.h"
#include "platform/files.h"
#include "support/no_override.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

// Counts the entries in the folder, so a test can check that no temporary or leftover file remains
// beside the target.
size_t FileCount(const test::TempDir& dir) {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++count;
    return count;
}

TEST(FileReplacement, CommitPutsTheNewFileInPlaceWithTheOldPermissions) {
    test::TempDir dir;
    const std::string path = dir.File("save.dat");
    dir.Write("save.dat", "old");
    ::chmod(path.c_str(), 0640);
    {
        // Writes go to a separate file, and the target keeps its old content until Commit.
        platform::TFileReplacement replacement(path);
        replacement.File().WriteAt("new!", 4, 0);
        EXPECT_EQ(dir.Read("save.dat"), "old");  // nothing visible before the commit
        replacement.Commit();
    }
    EXPECT_EQ(dir.Read("save.dat"), "new!");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The committed file has the 0640 mode of the file it replaced, not the mode a newly created
    // file would get.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(FileCount(dir), 1u);
}

TEST(FileReplacement, WithoutACommitTheOldFileStaysAndNothingIsLeftBeside) {
    test::TempDir dir;
    dir.Write("save.dat", "old");
    {
        // When the replacement is destroyed without Commit, it removes its temporary file, so
        // save.dat is the only entry left.
        platform::TFileReplacement replacement(dir.File("save.dat"));
        replacement.File().WriteAt("half", 4, 0);
    }
    EXPECT_EQ(dir.Read("save.dat"), "old");
    EXPECT_EQ(FileCount(dir), 1u);
}

TEST(FileReplacement, AFolderThatCannotBeWrittenIsReportedByTheFileName) {
    test::TempDir dir;
    dir.Write("save.dat", "old");
    ::chmod(dir.path().c_str(), 0555);
    {
        // The write is attempted while as_plain_user is alive and the folder has mode 0555. The
        // error it raises must name the target file, not only the folder.
        test::NoPermissionOverride as_plain_user;
        try {
            platform::WriteFileAtomic(dir.File("save.dat"), "new");
            ADD_FAILURE() << "the write went through";
        } catch (const EKisoError& e) {
            EXPECT_NE(std::string(e.what()).find(dir.File("save.dat")), std::string::npos)
                << e.what();
        }
    }
    ::chmod(dir.path().c_str(), 0755);
    // The folder is made writable again before this check. The old content and the single entry
    // both show that the failed write left nothing behind.
    EXPECT_EQ(dir.Read("save.dat"), "old");
    EXPECT_EQ(FileCount(dir), 1u);
}

TEST(MoveAside, NeverReplacesAFileThatIsThereAlready) {
    test::TempDir dir;
    dir.Write("save.dat.broken", "first");
    dir.Write("save.dat.broken-2", "second");
    dir.Write("save.dat", "third");
    // The names .broken and .broken-2 are already taken, so MoveAside picks the first free suffix,
    // -3, and overwrites neither existing file.
    EXPECT_EQ(platform::MoveAside(dir.File("save.dat"), ".broken"), dir.File("save.dat.broken-3"));
    EXPECT_FALSE(platform::FileExists(dir.File("save.dat")));
    EXPECT_EQ(dir.Read("save.dat.broken"), "first");
    EXPECT_EQ(dir.Read("save.dat.broken-2"), "second");
    EXPECT_EQ(dir.Read("save.dat.broken-3"), "third");
    // A source that does not exist throws instead of returning a name.
    EXPECT_THROW(platform::MoveAside(dir.File("missing"), ".broken"), EKisoError);
}

// A range of one file copied into another at an offset, past the first megabyte; a source that
// ends before the range does is an error and says so.
TEST(NativeFileCopy, CopiesTheRangeAndRefusesAShortSource) {
    test::TempDir dir;
    // 3 << 20 is 3 MiB. The pattern i * 7 + i / 4096 changes both inside and across 4 KiB blocks,
    // so a block copied to the wrong place would show up.
    std::string bytes(3 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 4096);
    dir.Write("old", bytes);
    auto source = platform::NativeFile::OpenRead(dir.File("old"));
    auto target = platform::NativeFile::Create(dir.File("new"));
    target->WriteAt("head", 4, 0);
    // Copies bytes.size() - 2000 bytes, starting at source offset 1000, to target offset 4 just
    // after "head". The range runs past the first megabyte.
    target->CopyFrom(*source, 1000, bytes.size() - 2000, 4);
    EXPECT_EQ(dir.Read("new"), "head" + bytes.substr(1000, bytes.size() - 2000));
    // Asks for 20 bytes starting 10 bytes before the end of the source, so the source ends first.
    EXPECT_THROW(target->CopyFrom(*source, bytes.size() - 10, 20, 0), EReadError);
}

// What killed replacements left is cleared; files that only look alike are not.
TEST(FileReplacement, AbandonedReplacementsAreRemovedAndNothingElse) {
    test::TempDir dir;
    for (const char* name : {"save.dat", "save.dat.ab12CD", "save.dat.Zz9yX0", "save.dat.abc",
                             "save.dat.broken-20000101-000000", "other.dat.ab12CD"})
        dir.Write(name, "x");
    // Of the files named, only the two whose suffix after save.dat. is six letters and digits are
    // removed. The three-letter suffix, the broken copy and the file of other.dat stay, which
    // leaves 4 entries.
    EXPECT_EQ(platform::RemoveAbandonedReplacements(dir.File("save.dat")), 2);
    EXPECT_EQ(FileCount(dir), 4u);
    EXPECT_FALSE(platform::FileExists(dir.File("save.dat.ab12CD")));
}

}  // namespace
}  // namespace kiso
