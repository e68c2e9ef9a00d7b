/*
 * Runs RegisterDataSources against a temporary tree of executables, game folders and a kv bundle.
 * Each case checks the base folder, which archives are registered and in what order, and which
 * archive a name is read from. A separate test checks that a truncated archive is refused. Each
 * case uses a fresh file manager, so no registration carries over between cases.
 */
#include "app/datasources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/errors.h"
#include "platform/media_roots.h"
#include "support/temp_dir.h"
#include "vfs/archive_builder.h"
#include "vfs/vrmanager.h"

namespace kiso {
namespace {

using test::ArchiveBuilder;
namespace fs = std::filesystem;

// The start of a real program: its ELF header must not pass for an archive directory.
std::string ProgramBytes() {
    // On Linux this path opens the running executable. Up to 64 KiB are read, and the string is
    // cut to the count that gcount reports.
    std::ifstream in("/proc/self/exe", std::ios::binary);
    std::string bytes(64 << 10, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

// Player copies with and without an archive after them, game folders and a "kv" bundle.
class DataSources : public testing::Test {
  protected:
    void SetUp() override {
        const std::string program = ProgramBytes();
        // The ELF magic check ensures the bytes really are a program before they are used as the
        // prefix that is not an archive.
        ASSERT_TRUE(
            program.starts_with("\x7F"
                                "ELF"));
        for (const char* folder : {"exe", "plain", "game1", "game2"})
            fs::create_directories(dir_.path() / folder);
        // exe/player has an archive appended after the program bytes, while plain/player is the
        // program alone.
        dir_.Write("exe/player",
                   ArchiveBuilder::Appended(program,
                                            ArchiveBuilder::Build(102, {{"a.txt", "exe", true}})));
        dir_.Write("plain/player", program);
        // The game folders spell the data file GAME.DAT and game.dat, and the expected archives
        // show that both spellings are found.
        dir_.Write("game1/GAME.DAT", ArchiveBuilder::Build(102, {{"a.txt", "game1", true}}));
        dir_.Write("game2/game.dat",
                   ArchiveBuilder::Build(0, {{"a.txt", "game2"}, {"b.txt", "game2"}}));
        dir_.Write("bundle.kv", ArchiveBuilder::Appended(
                                    program, ArchiveBuilder::Build(
                                                 101, {{"b.txt", "bundle"}, {"c.txt", "bundle"}})));
        dir_.Write("notes.txt", "not an archive");
    }

    std::string Path(const std::string& relative) const {
        // An empty relative path stands for the test folder itself.
        return relative.empty() ? dir_.path().string() : dir_.File(relative);
    }

    test::TempDir dir_;
};

TEST_F(DataSources, BaseFolderAndArchivesFromTheExecutableOrThePaths) {
    const struct {
        const char* what;
        const char* executable;
        std::vector<std::string> paths;
        const char* base;  // relative to the test folder
        std::vector<std::string> archives;
        std::vector<std::pair<const char*, const char*>> reads;  // name, bytes
    } cases[] = {
        {"the executable's own archive",
         "exe/player",
         {},
         "exe",
         {"exe/player"},
         {{"a.txt", "exe"}}},
        {"a plain executable", "plain/player", {}, "plain", {}, {}},
        {"paths leave the executable alone",
         "exe/player",
         {"game1"},
         "game1",
         {"game1/GAME.DAT"},
         {{"a.txt", "game1"}}},
        {"game.dat of each folder, then a kv file, in order",
         "plain/player",
         {"game1", "game2", "bundle.kv"},
         "game1",
         {"game1/GAME.DAT", "game2/game.dat", "bundle.kv"},
         {{"a.txt", "game1"}, {"b.txt", "game2"}, {"c.txt", "bundle"}}},
        {"a kv file first gives its folder",
         "plain/player",
         {"bundle.kv", "game2"},
         "",
         {"bundle.kv", "game2/game.dat"},
         {{"a.txt", "game2"}, {"b.txt", "bundle"}}},
        {"neither a kv file nor a folder", "plain/player", {"notes.txt", "nowhere"}, "", {}, {}},
    };
    // In the fourth case b.txt comes from game2, and in the fifth it comes from the bundle: a name
    // present in several archives is read from the one registered first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TVrFileManager files(std::make_unique<platform::TFixedMediaRoots>());
        std::vector<std::string> paths;
        for (const std::string& path : c.paths)
            paths.push_back(Path(path));
        RegisterDataSources(files, Path(c.executable), paths);
        // The base folder always ends in a slash, and an empty base means the test folder itself.
        EXPECT_EQ(files.BaseFolder(), Path(c.base) + "/");
        std::vector<std::string> registered, expected;
        for (int i = 0; i < files.ArchiveCount(); ++i) {
            // Every registered entry must actually carry an archive.
            EXPECT_TRUE(files.Archive(i).HasArchive());
            registered.push_back(files.Archive(i).FileName());
        }
        for (const std::string& archive : c.archives)
            expected.push_back(Path(archive));
        EXPECT_EQ(registered, expected);
        for (const auto& [name, bytes] : c.reads)
            EXPECT_EQ(files.ReadFile(name), bytes) << name;
    }
}

TEST_F(DataSources, DamagedArchiveIsRefusedNamingTheFile) {
    const std::string good = ArchiveBuilder::Build(102, {{"a.txt", "alpha", true}});
    // Only the first 30 bytes of a valid archive follow the program, so the archive is cut short.
    dir_.Write("damaged.kv", ArchiveBuilder::Appended(ProgramBytes(), good.substr(0, 30)));
    TVrFileManager files(std::make_unique<platform::TFixedMediaRoots>());
    try {
        RegisterDataSources(files, Path("plain/player"), {Path("damaged.kv")});
        // This is reached only if nothing is thrown; an exception of another type escapes and
        // fails the test anyway.
        ADD_FAILURE() << "accepted";
    } catch (const EReadError& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr("damaged.kv"));
    }
    // A refused archive leaves nothing registered.
    EXPECT_EQ(files.ArchiveCount(), 0);
}

}  // namespace
}  // namespace kiso
