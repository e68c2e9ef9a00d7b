// kisotool list, extract and pack, run as the command-line contract says.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "archive_builder.h"
#include "platform/native_file.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

using test::ArchiveBuilder;
using test::ArchiveEntry;
namespace fs = std::filesystem;

using Result = test::ProgramResult;
using test::Quote;

// Runs kisotool with the arguments as one command line and returns its status and output.
Result Kisotool(const std::string& arguments) {
    return test::RunProgram("kisotool", arguments);
}

// 6 MiB of bytes that vary with position, so the entry is not one repeated byte.
std::string Big() {
    std::string big(6 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 131 + i / 1000);
    return big;
}

// One archive entry together with the name list should print and the path extract should write.
struct Sample {
    ArchiveEntry entry;
    std::string listed;     // the name as list prints it
    std::string extracted;  // where extract writes it; empty: nowhere
};

// 表示\画像.txt and ソ.txt in Shift-JIS: both carry a '\' trail byte. The nameless entry before
// ソ consumes no scramble values. Entries are stored as is only where the layout has flags.
std::vector<Sample> Samples(int32_t version) {
    // Versions below 101 have no flag array, so entries stored raw from 101 are compressed there.
    const bool flags = version >= 101;
    return {
        {{"\x95\x5C\x8E\xA6\\\x89\xE6\x91\x9C.txt", std::string(2000, 'g'), true, 0x5A001000},
         "表示\\画像.txt",
         "表示/画像.txt"},
        {{"", "nameless", true, 0x5A001001}, "", ""},
        {{"\x83\x5C.txt", "so", true, 0x5A001002}, "ソ.txt", "ソ.txt"},
        {{"empty.dat", "", true, 0x5A001003}, "empty.dat", "empty.dat"},
        {{"/original_kiso.kpb", "project", true, 0x5A001004},
         "/original_kiso.kpb",
         "original_kiso.kpb"},
        {{"voice.wav", std::string(3000, 'w'), !flags, 0x5A001005}, "voice.wav", "voice.wav"},
        {{"bgm\\big.ogg", Big(), !flags, 0x5A001006}, "bgm\\big.ogg", "bgm/big.ogg"},
    };
}

TEST(KisotoolArchive, ListAndExtractEveryVersionAndForm) {
    for (const int32_t version : {0, 100, 101, 102}) {
        const std::vector<Sample> samples = Samples(version);
        std::vector<ArchiveEntry> entries;
        std::string listing;
        for (const Sample& s : samples) {
            entries.push_back(s.entry);
            // The listing's size column is the stored size: the zlib length for compressed
            // entries, the data length otherwise.
            const size_t size =
                s.entry.compressed ? test::ZlibCompress(s.entry.data).size() : s.entry.data.size();
            listing += s.listed + "\t" + std::to_string(size) + "\t" +
                       (s.entry.compressed ? "1" : "0") + "\n";
        }
        const std::string plain = ArchiveBuilder::Build(version, entries);
        // The same archive is read both as a plain .dat file and appended to a program behind a
        // trailer.
        for (const bool appended : {false, true}) {
            SCOPED_TRACE(std::to_string(version) + (appended ? " appended" : ""));
            test::TempDir dir;
            const std::string file = appended ? "game.exe" : "game.dat";
            dir.Write(file, appended ? ArchiveBuilder::Appended("MZ program", plain) : plain);

            const Result list = Kisotool("list " + Quote(dir.File(file)));
            EXPECT_EQ(list.status, 0);
            EXPECT_EQ(list.out, listing);

            const Result extract =
                Kisotool("extract " + Quote(dir.File(file)) + " " + Quote(dir.File("out")));
            ASSERT_EQ(extract.status, 0) << extract.out;
            // The nameless entry is skipped with a warning naming the file and index instead of
            // failing the extraction.
            EXPECT_THAT(extract.out, testing::HasSubstr("warning: " + dir.File(file) +
                                                        ": the entry at index 1 has no name"));
            size_t files = 0;
            for (const Sample& s : samples) {
                if (s.extracted.empty()) continue;
                ++files;
                EXPECT_EQ(dir.Read("out/" + s.extracted), s.entry.data) << s.extracted;
            }
            // Counting every regular file under out confirms that only the named entries were
            // written.
            size_t written = 0;
            for (const auto& e : fs::recursive_directory_iterator(dir.path() / "out"))
                written += e.is_regular_file();
            EXPECT_EQ(written, files);
        }
    }
}

TEST(KisotoolArchive, PackWritesTheLayoutByteForByte) {
    test::TempDir dir;
    fs::create_directories(dir.path() / "src/表示");
    dir.Write("src/表示/画像.txt", std::string(2000, 'g'));
    dir.Write("src/ソ.txt", "so");
    dir.Write("src/voice.wav", std::string(3000, 'w'));
    // Pack records each file's modification time in DOS form, so the expected times use the same
    // conversion.
    auto time = [&](const char* name) { return platform::FileDosTime(dir.File(name)); };
    // Sorted by Shift-JIS name: ソ (83) before 表 (95); the ASCII name first.
    const std::vector<ArchiveEntry> expected = {
        {"voice.wav", std::string(3000, 'w'), false, time("src/voice.wav")},
        {"\x83\x5C.txt", "so", false, time("src/ソ.txt")},  // deflate gains nothing
        {"\x95\x5C\x8E\xA6\\\x89\xE6\x91\x9C.txt", std::string(2000, 'g'), true,
         time("src/表示/画像.txt")},
    };
    // Without --version pack writes the 102 layout, and the whole file is compared, including
    // order, flags, times and CRCs.
    ASSERT_EQ(Kisotool("pack " + Quote(dir.File("src")) + " " + Quote(dir.File("a.dat"))).status,
              0);
    EXPECT_EQ(dir.Read("a.dat"), ArchiveBuilder::Build(102, expected));

    // Version 100 has no flags, so every entry is compressed there, including those stored raw at
    // 102.
    std::vector<ArchiveEntry> all_compressed = expected;
    for (auto& e : all_compressed)
        e.compressed = true;
    ASSERT_EQ(
        Kisotool("pack --version 100 " + Quote(dir.File("src")) + " " + Quote(dir.File("b.dat")))
            .status,
        0);
    EXPECT_EQ(dir.Read("b.dat"), ArchiveBuilder::Build(100, all_compressed));
}

TEST(KisotoolArchive, PackVolumesAndProgramTrailerExtractBack) {
    test::TempDir dir;
    fs::create_directories(dir.path() / "src/sub");
    std::string big(3 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 131 + i / 1000);
    dir.Write("src/sub/big.ogg", big);
    dir.Write("src/a.txt", "a");
    dir.Write("player",
              "\x7F"
              "ELF the player");
    // 3 MiB of data in 1000000-byte volumes needs at least game through game.003, and --exe puts
    // the player's bytes first.
    ASSERT_EQ(Kisotool("pack --volume-size 1000000 --exe " + Quote(dir.File("player")) + " " +
                       Quote(dir.File("src")) + " " + Quote(dir.File("game")))
                  .status,
              0);
    EXPECT_TRUE(fs::exists(dir.File("game.003")));
    EXPECT_EQ(dir.Read("game").substr(0, 15),
              "\x7F"
              "ELF the player");
    ASSERT_EQ(Kisotool("extract " + Quote(dir.File("game")) + " " + Quote(dir.File("out"))).status,
              0);
    // Extract reads through the program and across the volumes to recover every byte.
    EXPECT_EQ(dir.Read("out/sub/big.ogg"), big);
    EXPECT_EQ(dir.Read("out/a.txt"), "a");
}

TEST(KisotoolArchive, RefusesBadInputWithAMessage) {
    test::TempDir dir;
    // Magic, version 102 and a count of 0x7FFFFFFF entries that a 10-byte file cannot hold.
    dir.Write("bad.dat", "vf\x66\0\0\0\xFF\xFF\xFF\x7F");
    // The first name climbs two folders up; the second is an ordinary name.
    dir.Write("escape.dat", ArchiveBuilder::Build(
                                102, {{"..\\..\\evil.txt", "x", false}, {"good.txt", "g", false}}));
    // Status 1 marks a failure on the input and 2 a bad command line; each output must contain the
    // message.
    const struct {
        std::string arguments;
        int status;
        const char* message;
    } cases[] = {
        {"list " + Quote(dir.File("none.dat")), 1, "no such archive"},
        {"list " + Quote(dir.File("bad.dat")), 1, "bad.dat"},
        {"list", 2, "Usage"},
        {"extract " + Quote(dir.File("escape.dat")) + " " + Quote(dir.File("out")), 1,
         "..\\..\\evil.txt"},
        {"pack --version 103 a b", 2, "--version"},
        {"pack --volume-size 0 a b", 2, "--volume-size"},
        {"pack " + Quote(dir.File("none")) + " x.dat", 1, "no such folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Result result = Kisotool(c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_THAT(result.out, testing::HasSubstr(c.message));
    }
    // Extraction goes on past the refused name, and nothing is written above out or above the
    // temporary folder.
    EXPECT_EQ(dir.Read("out/good.txt"), "g");
    EXPECT_FALSE(fs::exists(dir.path() / "evil.txt"));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "evil.txt"));
}

}  // namespace
}  // namespace kiso
