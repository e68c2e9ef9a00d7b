/*
 * Tests the virtual file manager across every source it consults: a base folder, archives, memory
 * entries in the unnamed first collection and disc roots. Covers lookup precedence for existence
 * checks, whole reads, range streams and local paths; extraction into a private temporary folder,
 * its lock counts and its cleanup; merged folder listings, archive bookkeeping and the deletion
 * queue; and concurrent range reads and seek clamping on range streams. Disc changes are driven
 * through a shared root list and a scripted prompt. The roots vector is shared with the manager
 * through FakeRoots, so rewriting it mid-test looks like a different disc in the drive.
 */
#include "vfs/vrmanager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "archive_builder.h"
#include "base/errors.h"
#include "base/installset.h"
#include "fake_roots.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

using test::ArchiveBuilder;
using test::ArchiveEntry;
namespace fs = std::filesystem;

// Tags each body with the source that holds it, so a read shows which source answered: source "a1"
// and name "only_a1.txt" give "a1:only_a1.txt".
std::string Content(const std::string& source, const std::string& name) {
    return source + ":" + name;
}

// Sizes the buffer from Size() and seeks to 0 first, since the stream's position may not be at the
// start. Shrinking to the count actually read makes a short read show up as a mismatch rather than
// trailing zeros.
std::string ReadRange(TRangeStream& range) {
    std::string out(static_cast<size_t>(range.Size()), '\0');
    range.Seek(0, TSeekOrigin::Beginning);
    out.resize(range.Read(out.data(), out.size()));
    return out;
}

// A base folder, two archives (the first compressed, the second stored), a memory entry in the
// unnamed first collection and a disc root, holding names in several of them at once.
class SearchOrder : public testing::Test {
  protected:
    // The order of calls sets the indices the asserts expect: the unnamed collection is 0 and
    // takes the memory entry, then the base folder is set, then a1 becomes 1 and a2 becomes 2.
    void SetUp() override {
        fs::create_directories(dir_.path() / "base");
        fs::create_directories(dir_.path() / "cd");
        for (const char* name : {"only_base.txt", "base_a1.txt"})
            dir_.Write(std::string("base/") + name, Content("base", name));
        for (const char* name : {"only_cd.txt", "a2_cd.txt"})
            dir_.Write(std::string("cd/") + name, Content("cd", name));
        std::vector<ArchiveEntry> a1, a2;
        for (const char* name : {"only_a1.txt", "base_a1.txt", "a1_a2.txt", "mem_a1.txt"})
            a1.push_back({name, Content("a1", name), true});
        for (const char* name : {"only_a2.txt", "a1_a2.txt", "a2_cd.txt"})
            a2.push_back({name, Content("a2", name), false});
        dir_.Write("a1.dat", ArchiveBuilder::Build(102, a1));
        dir_.Write("a2.dat", ArchiveBuilder::Build(102, a2));

        // The trailing slash is kept in the root string; FakeRoots reads the same shared vector,
        // so later edits to it reach the manager.
        roots_->push_back(dir_.File("cd") + "/");
        manager_ = std::make_unique<TVrFileManager>(std::make_unique<test::FakeRoots>(roots_),
                                                    dir_.File("tmp"));
        // The temporary folder exists before any extraction is asked for, which only starts in the
        // tests.
        fs::create_directories(dir_.path() / "tmp");
        ASSERT_EQ(manager_->AddArchive(""), 0);
        manager_->Archive(0).AddMemoryEntry("mem_a1.txt").content = Content("mem", "mem_a1.txt");
        manager_->SetBaseFolder(dir_.File("base"));
        ASSERT_EQ(manager_->AddArchive(dir_.File("a1.dat")), 1);
        ASSERT_EQ(manager_->AddArchive(dir_.File("a2.dat")), 2);
    }

    test::TempDir dir_;
    std::shared_ptr<std::vector<std::string>> roots_ = std::make_shared<std::vector<std::string>>();
    std::unique_ptr<TVrFileManager> manager_;
};

// The cases fix the precedence: base beats a1, the memory entry beats a1, a1 beats a2 and a2 beats
// the disc root. Base and disc files are used in place; archive and memory entries are extracted
// under the temporary folder.
TEST_F(SearchOrder, EachOperationFindsTheWinningSource) {
    enum Local { kBase, kTemp, kCd };
    const struct {
        const char* name;
        const char* winner;
        Local local;
    } cases[] = {
        {"only_base.txt", "base", kBase}, {"only_a1.txt", "a1", kTemp},
        {"only_a2.txt", "a2", kTemp},     {"only_cd.txt", "cd", kCd},
        {"base_a1.txt", "base", kBase},   {"a1_a2.txt", "a1", kTemp},
        {"mem_a1.txt", "mem", kTemp},     {"a2_cd.txt", "a2", kTemp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = Content(c.winner, c.name);
        EXPECT_TRUE(manager_->VfmExists(c.name));
        EXPECT_EQ(manager_->ReadFile(c.name), expected);
        EXPECT_EQ(ReadRange(*manager_->OpenRange(c.name)), expected);
        const std::string local = manager_->LocalPath(c.name);
        const std::string folder = local.substr(0, local.rfind('/'));
        switch (c.local) {
            case kBase:
                EXPECT_EQ(local, dir_.File("base") + "/" + c.name);
                break;
            case kCd:
                EXPECT_EQ(local, dir_.File("cd") + "/" + c.name);
                break;
            case kTemp:
                // An extracted file sits one folder below tmp, not in tmp itself.
                EXPECT_EQ(fs::path(folder).parent_path(), dir_.File("tmp"));
                break;
        }
        // Reading the file at the local path proves it holds the winning source's bytes.
        EXPECT_EQ(dir_.Read(fs::path(local).lexically_relative(dir_.path()).string()), expected);
    }
    EXPECT_FALSE(manager_->VfmExists("none.txt"));
    EXPECT_THROW(manager_->ReadFile("none.txt"), EKisoError);
    EXPECT_THROW(manager_->OpenRange("none.txt"), EKisoError);
    // A name that no source holds comes back unchanged except that backslashes become slashes, and
    // LocalPath does not throw for it.
    EXPECT_EQ(manager_->LocalPath("dir\\none.txt"), "dir/none.txt");
}

// Asking twice for one name reuses the extraction and raises its lock count to 2. Extracted names
// are "~kv", an eight-digit counter and the entry's own extension, so the differently cased name
// gets counter 1 and keeps ".TXT". The folder is owner-only and disappears with the manager.
TEST_F(SearchOrder, LocalPathExtractsOnceAndCleansUp) {
    const std::string first = manager_->LocalPath("only_a1.txt");
    EXPECT_EQ(manager_->LocalPath("only_a1.txt"), first);
    EXPECT_THAT(first, testing::EndsWith("/~kv00000000.txt"));
    EXPECT_EQ(manager_->Locks().Items().at(0).lock_count, 2);
    // The lock list compares names exactly: another spelling is another extraction.
    EXPECT_THAT(manager_->LocalPath("ONLY_A1.TXT"), testing::EndsWith("/~kv00000001.TXT"));
    const fs::path folder = fs::path(first).parent_path();
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    manager_.reset();
    EXPECT_FALSE(fs::exists(folder));
}

// Overwriting 8 bytes near the end of the compressed entry makes extraction fail with EReadError.
// No lock entry and no partly written file may remain under tmp.
TEST_F(SearchOrder, FailedExtractionLeavesNothingBehind) {
    std::string bad = ArchiveBuilder::Build(102, {{"bad.txt", std::string(300, 'b'), true}});
    bad.replace(bad.size() - 20, 8, "garbage!");
    dir_.Write("bad.dat", bad);
    manager_->AddArchive(dir_.File("bad.dat"));
    EXPECT_THROW(manager_->LocalPath("bad.txt"), EReadError);
    EXPECT_TRUE(manager_->Locks().Items().empty());
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path() / "tmp"))
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
}

// Duplicates are dropped without regard to case: a4's "BGM\A.OGG" repeats a3's entry, and base's
// "bgm/b.ogg" repeats another. Files in subfolders are listed with backslashes, and the disc's
// folder keeps its own spelling "BGM".
TEST_F(SearchOrder, ListFolderNamesEachFileOnce) {
    dir_.Write("a3.dat", ArchiveBuilder::Build(102, {{"bgm\\a.ogg", "1", false},
                                                     {"bgm\\b.ogg", "2", false},
                                                     {"se\\c.ogg", "3", false}}));
    dir_.Write("a4.dat", ArchiveBuilder::Build(102, {{"BGM\\A.OGG", "1", false}}));
    manager_->AddArchive(dir_.File("a3.dat"));
    manager_->AddArchive(dir_.File("a4.dat"));
    fs::create_directories(dir_.path() / "base/bgm/sub");
    fs::create_directories(dir_.path() / "cd/BGM");
    dir_.Write("base/bgm/b.ogg", "");
    dir_.Write("base/bgm/sub/d.ogg", "");
    dir_.Write("cd/BGM/e.ogg", "");
    std::vector<std::string> list;
    manager_->ListFolder("bgm\\", list);
    EXPECT_THAT(list,
                testing::ElementsAre("bgm\\a.ogg", "bgm\\b.ogg", "bgm\\sub\\d.ogg", "BGM\\e.ogg"));
}

// Adding an open archive again returns -1. A missing file still takes the next index, 3, holding
// no archive. Removing index 1 lets a2 answer for the name both held.
TEST_F(SearchOrder, SameArchiveTwiceAndMissingArchives) {
    EXPECT_EQ(manager_->AddArchive(dir_.File("a1.dat")), -1);
    const int missing = manager_->AddArchive(dir_.File("nowhere.dat"));
    EXPECT_EQ(missing, 3);
    EXPECT_FALSE(manager_->Archive(missing).HasArchive());
    manager_->RemoveArchive(1);
    EXPECT_EQ(manager_->ReadFile("a1_a2.txt"), Content("a2", "a1_a2.txt"));
}

// Queueing one path twice must not make DeleteQueuedFiles fail or leave the file.
TEST_F(SearchOrder, QueuedFilesAreDeleted) {
    dir_.Write("shot.brm", "x");
    manager_->QueueDeletion(dir_.File("shot.brm"));
    manager_->QueueDeletion(dir_.File("shot.brm"));
    manager_->DeleteQueuedFiles();
    EXPECT_FALSE(fs::exists(dir_.File("shot.brm")));
}

// Two independent streams over one entry are read from two threads at once, for a stored entry and
// a compressed one. The byte patterns change with the offset (i / 251, i / 4096), so a read from
// the wrong place shows up as wrong data.
TEST(RangeStreams, TwoThreadsReadExactBytes) {
    test::TempDir dir;
    std::string stored(1 << 20, '\0'), packed(300000, '\0');
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = static_cast<char>(i * 7 + i / 251);
    for (size_t i = 0; i < packed.size(); ++i)
        packed[i] = static_cast<char>("range"[i % 5] + i / 4096);
    dir.Write("game.dat",
              ArchiveBuilder::Build(102, {{"x.ogg", stored, false}, {"y.txt", packed, true}}));
    TVrFileManager manager(
        std::make_unique<test::FakeRoots>(std::make_shared<std::vector<std::string>>()));
    manager.AddArchive(dir.File("game.dat"));

    // Each reader makes 500 seeded seeks and reads up to 5000 bytes. A read near the end must stop
    // exactly at it: at = size - 100 expects 100 bytes.
    auto reader = [](TRangeStream* range, const std::string* expected, uint32_t seed, bool* ok) {
        std::string buffer(5000, '\0');
        for (int i = 0; i < 500; ++i) {
            seed = seed * 1103515245u + 12345u;
            const int64_t at = seed % expected->size();
            range->Seek(at, TSeekOrigin::Beginning);
            const size_t got = range->Read(buffer.data(), buffer.size());
            const size_t want = std::min<size_t>(buffer.size(), expected->size() - at);
            if (got != want || buffer.compare(0, got, *expected, at, got) != 0) *ok = false;
        }
    };
    for (const auto& [name, expected] :
         {std::pair{"x.ogg", &stored}, std::pair{"y.txt", &packed}}) {
        SCOPED_TRACE(name);
        auto first = manager.OpenRange(name);
        auto second = manager.OpenRange(name);
        bool ok1 = true, ok2 = true;
        std::thread t1(reader, first.get(), expected, 1u, &ok1);
        std::thread t2(reader, second.get(), expected, 2u, &ok2);
        t1.join();
        t2.join();
        EXPECT_TRUE(ok1);
        EXPECT_TRUE(ok2);
    }
}

// Seek returns the new position, clamped to [0, size]. Traced on 10 bytes: 3, then +2 gives 5,
// End-2 gives 8, -50 from 8 gives 0, 15 gives 10, End+5 gives 10. The extremes INT64_MIN from End
// and INT64_MAX from Current must clamp without overflowing.
TEST(RangeStreams, SeeksClampIntoTheWindow) {
    TMemoryRangeStream range("0123456789");
    const struct {
        int64_t offset;
        TSeekOrigin origin;
        int64_t result;
    } cases[] = {
        {3, TSeekOrigin::Beginning, 3},   {2, TSeekOrigin::Current, 5},
        {-2, TSeekOrigin::End, 8},        {-50, TSeekOrigin::Current, 0},
        {15, TSeekOrigin::Beginning, 10}, {5, TSeekOrigin::End, 10},
        {INT64_MIN, TSeekOrigin::End, 0}, {INT64_MAX, TSeekOrigin::Current, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(range.Seek(c.offset, c.origin), c.result) << c.offset;
    char buffer[10];
    EXPECT_EQ(range.Read(buffer, 10), 0u);
    range.Seek(8, TSeekOrigin::Beginning);
    EXPECT_EQ(range.Read(buffer, 10), 2u);
    // Range streams are read-only: Write accepts no bytes.
    EXPECT_EQ(range.Write(buffer, 2), 0u);

    TMemoryRangeStream empty("");
    EXPECT_EQ(empty.Size(), 0);
    EXPECT_EQ(empty.Read(buffer, 10), 0u);
}

// A fake pair of message boxes answering from a script.
class ScriptedPrompt : public IDiscPrompt {
  public:
    // on_disc has no default and must be set before the manager asks for a disc; on_exit declines
    // by default.
    std::function<bool(int32_t)> on_disc;
    std::function<bool()> on_exit = [] { return false; };
    bool AskForDisc(int32_t disc) override { return on_disc(disc); }
    bool ConfirmExit() override { return on_exit(); }
};

TEST(ChangeDisc, SwapsTheDiscArchiveWhenTheRightDiscAppears) {
    test::TempDir dir;
    // Each folder gets an install record with its id and index, and an archive whose "disc.txt"
    // holds the folder's name, so a read shows which disc is mounted.
    auto install = [&](const std::string& folder, const std::string& id, int32_t index) {
        fs::create_directories(dir.path() / folder);
        TKisoInstallSet record;
        record.disc_id = id;
        record.disc_index = index;
        dir.Write(folder + "/INSTALL.DAT", record.Save());
        dir.Write(folder + "/Game.dat", ArchiveBuilder::Build(102, {{"disc.txt", folder, false}}));
    };
    install("disc1", "GAME", 0);
    install("other", "OTHER", 1);
    install("disc2", "GAME", 1);
    auto roots = std::make_shared<std::vector<std::string>>(
        std::vector<std::string>{dir.File("disc1") + "/"});
    TVrFileManager manager(std::make_unique<test::FakeRoots>(roots));
    manager.AddArchive("");
    manager.AddArchive(dir.File("disc1/Game.dat"));
    EXPECT_EQ(manager.ReadFile("disc.txt"), "disc1");

    ScriptedPrompt prompt;
    int asked = 0;
    // Each answer swaps the roots as if a disc were inserted. The manager rejects the "OTHER" disc
    // and asks again until disc2, whose id matches and whose record index is 1, appears.
    prompt.on_disc = [&](int32_t disc) {
        EXPECT_EQ(disc, 2);
        // First the wrong game's disc is in the drive, then the right one.
        *roots = {dir.File(++asked == 1 ? "other" : "disc2") + "/"};
        return true;
    };
    EXPECT_TRUE(manager.ChangeDisc(2, "GAME", prompt));
    EXPECT_EQ(asked, 2);
    // The count stays 2, so the disc's archive was replaced rather than added.
    EXPECT_EQ(manager.ArchiveCount(), 2);
    EXPECT_EQ(manager.ReadFile("disc.txt"), "disc2");

    prompt.on_disc = [](int32_t) { return false; };
    int exits = 0;
    // Declining every disc prompt leads to the exit confirmation. The first answer (false) asks
    // again, the second (true) ends the request with false and removes the disc's archive.
    prompt.on_exit = [&] { return ++exits == 2; };  // Cancel, then OK
    EXPECT_FALSE(manager.ChangeDisc(3, "GAME", prompt));
    EXPECT_EQ(exits, 2);
    EXPECT_EQ(manager.ArchiveCount(), 1);  // the disc's archive went with the request
}

}  // namespace
}  // namespace kiso
