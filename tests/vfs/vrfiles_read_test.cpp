#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "archive_builder.h"
#include "base/errors.h"
#include "support/temp_dir.h"
#include "vfs/vrfiles.h"

namespace kiso {
namespace {

using test::ArchiveBuilder;
using test::ArchiveEntry;
using testing::HasSubstr;

// 表示\画像.brm: 表 (95 5C) and ソ (83 5C) carry a '\' byte that is not a separator.
const std::string kImageName = "\x95\x5C\x8E\xA6\\\x89\xE6\x91\x9C.brm";
const std::string kSoName = "\x83\x5C.txt";

// Deterministic text drawn from the 17 characters of "kiso player data ", so it compresses well
// and still differs with seed.
std::string Pattern(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        out[i] = static_cast<char>("kiso player data "[(seed >> 16) % 17]);
    }
    return out;
}

// From 101 every entry but the first and last is stored raw, and crc_source alternates so both CRC
// rules are covered.
std::vector<ArchiveEntry> SampleEntries(int32_t version) {
    const bool flags = version >= 101;
    std::vector<ArchiveEntry> entries = {
        {kImageName, Pattern(3000, 1), true, 0x5A3B1234, 0},
        {"", "unnamed", !flags, 7, 1},
        {kSoName, Pattern(100, 2), !flags, 8, 0},
        {"empty.dat", "", !flags, 9, 1},
        {"bgm\\big.ogg", Pattern(6 << 20, 3), !flags, 10, 0},
        {"DATA\\text.txt", "plain text", true, 11, 1},
    };
    return entries;
}

class ArchiveVersions : public testing::TestWithParam<int32_t> {};

TEST_P(ArchiveVersions, EveryNameAndByteComesBack) {
    const int32_t version = GetParam();
    const auto entries = SampleEntries(version);
    test::TempDir dir;
    dir.Write("game.dat", ArchiveBuilder::Build(version, entries));

    TVrFileCollection archive;
    archive.Open(dir.File("game.dat"));
    ASSERT_TRUE(archive.HasArchive());
    ASSERT_EQ(archive.Count(), static_cast<int>(entries.size()) + 1);
    EXPECT_EQ(archive.Entry(archive.Count() - 1).Name(), "\\EOF\\");
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        const TVrFile& entry = archive.Entry(static_cast<int>(i));
        EXPECT_EQ(entry.Name(), entries[i].name);
        EXPECT_EQ(archive.ReadEntryData(entry), entries[i].data);
        // stored mirrors the builder's flag byte: 0 for compressed, 1 for raw.
        EXPECT_EQ(entry.stored, entries[i].compressed ? 0 : 1);
        if (version >= 102) {
            EXPECT_EQ(entry.time, entries[i].time);
            EXPECT_EQ(entry.crc_source, entries[i].crc_source);
            // The CRC covers the data when crc_source is set or the entry is raw, since raw stored
            // bytes are the data; otherwise it covers the zlib stream.
            const std::string& over = entries[i].crc_source || !entries[i].compressed
                                          ? entries[i].data
                                          : test::ZlibCompress(entries[i].data);
            EXPECT_EQ(static_cast<uint32_t>(entry.crc), test::ZlibCrc(over));
        }
    }
    // Lookups ignore the case of single-byte letters only.
    EXPECT_EQ(archive.ReadEntry("data\\TEXT.TXT"), "plain text");
    // Only the single-byte .BRM differs in case; the double-byte characters and their 0x5C trail
    // bytes match exactly.
    EXPECT_EQ(archive.ReadEntry("\x95\x5C\x8E\xA6\\\x89\xE6\x91\x9C.BRM"), entries[0].data);
    EXPECT_EQ(archive.ReadEntry("empty.dat"), "");
    // An empty entry still opens as a range, of size 0.
    const auto empty_range = archive.OpenRange("empty.dat");
    ASSERT_NE(empty_range, nullptr);
    EXPECT_EQ(empty_range->Size(), 0);
}

// Every layout the builder makes: no magic, then 100, 101 and 102.
INSTANTIATE_TEST_SUITE_P(, ArchiveVersions, testing::Values(0, 100, 101, 102));

TEST(ArchiveForms, AppendedToAProgramWithOrWithoutExtension) {
    const std::vector<ArchiveEntry> entries = {{"a.txt", "alpha", true}, {"b.wav", "beta", false}};
    const std::string archive = ArchiveBuilder::Build(102, entries);
    test::TempDir dir;
    // The trailer is found whatever the program's extension, including none.
    for (const char* name : {"game.exe", "GAME.SCR", "game"}) {
        SCOPED_TRACE(name);
        dir.Write(name, ArchiveBuilder::Appended("\x7F"
                                                 "ELF program bytes",
                                                 archive));
        TVrFileCollection collection;
        collection.Open(dir.File(name));
        EXPECT_EQ(collection.ReadEntry("a.txt"), "alpha");
        EXPECT_EQ(collection.ReadEntry("b.wav"), "beta");
    }
}

TEST(ArchiveForms, DirectoryFromTheExtFile) {
    // The data file's last entry ends like a program trailer naming a start inside the file.
    const std::string tail = std::string("beta\x01\0\0\0", 8) + "kv";
    const std::vector<ArchiveEntry> entries = {{"a.txt", "alpha", true}, {"b.wav", tail, false}};
    std::string archive = ArchiveBuilder::Build(101, entries);
    test::TempDir dir;
    dir.Write("game.ext", archive);
    // The directory in the data file itself is not looked at.
    std::fill(archive.begin(), archive.begin() + 30, '\xFF');
    dir.Write("game.dat", archive);
    TVrFileCollection collection;
    collection.Open(dir.File("game.dat"));
    EXPECT_EQ(collection.ReadEntry("a.txt"), "alpha");
    EXPECT_EQ(collection.ReadEntry("b.wav"), tail);
}

// Bytes whose zlib stream ends in "kv": it ends with the low half of their Adler-32, 1 + the
// byte sum, high byte first.
std::string KvWhenCompressed() {
    std::string data = "compressed, this text ends in kv";
    // The low half of Adler-32 is 1 + the byte sum modulo 65521, so the bytes must sum to 0x6B76 -
    // 1. want is the shortfall, and the starting text's sum must stay below that target.
    int want = 0x6B76 - 1;
    for (const char c : data)
        want -= static_cast<unsigned char>(c);
    // Appends bytes of at most 0x7E until the sum is exact: a shortfall of 300 gives 0x7E, 0x7E,
    // then 48.
    for (; want > 0; want -= static_cast<unsigned char>(data.back()))
        data += static_cast<char>(std::min(want, 0x7E));
    return data;
}

// An archive without the magic may end in "kv" by chance; it is still read from its start.
TEST(ArchiveForms, VersionZeroEndingInKvIsReadFromItsStart) {
    const std::string tail = KvWhenCompressed();
    ASSERT_TRUE(test::ZlibCompress(tail).ends_with("kv"));
    const std::string chance = ArchiveBuilder::Build(0, {{"a.txt", "alpha"}, {"b.txt", tail}});

    // Its last entry is itself a program trailer naming an archive inside the file.
    const std::string inner = ArchiveBuilder::Build(102, {{"decoy.txt", "decoy", false}});
    // A version 0 archive whose raw last entry is a version 102 archive, then a trailer naming
    // inner_at, then "kv".
    auto with_inner = [&](uint32_t inner_at) {
        std::string last = inner;
        ArchiveBuilder::Put32(last, inner_at);
        return ArchiveBuilder::Build(0, {{"a.txt", "alpha"}, {"b.bin", last + "kv", false}});
    };
    const std::string layout = with_inner(0);
    // inner_at changes no size, so the inner archive starts at the file size minus its own size,
    // the 4-byte start and "kv"; the trailer then names it exactly.
    const std::string nested = with_inner(static_cast<uint32_t>(layout.size() - inner.size() - 6));

    for (const auto& [what, bytes] : {std::pair{"chance", chance}, std::pair{"nested", nested}}) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(bytes.ends_with("kv"));
        test::TempDir dir;
        dir.Write("game.dat", bytes);
        TVrFileCollection collection;
        collection.Open(dir.File("game.dat"));
        EXPECT_EQ(collection.Count(), 3);
        EXPECT_EQ(collection.ReadEntry("a.txt"), "alpha");
        EXPECT_EQ(collection.FindEntry("decoy.txt"), nullptr);
    }
    test::TempDir dir;
    dir.Write("game.dat", chance);
    TVrFileCollection collection;
    collection.Open(dir.File("game.dat"));
    // The entry whose zlib stream ends in "kv" still comes back unchanged.
    EXPECT_EQ(collection.ReadEntry("b.txt"), tail);
}

TEST(ArchiveForms, EntryAcrossTheFirstVolumeBoundary) {
    // game.dat is a sparse 1 GiB volume whose last 10 bytes begin the entry; game.001 holds
    // the rest, so the logical position 2^30 is byte 0 of game.001.
    constexpr int64_t kVolume = int64_t{1} << 30;
    const std::string data = "0123456789ABCDEFGHIJ";
    std::string head = ArchiveBuilder::Build(102, {{"x.bin", "", false}});
    // Point the entry at kVolume - 10 and the end at kVolume + 10 (offsets scrambled).
    const size_t offsets_at = 2 + 4 + 4 + 4 + 5;
    std::string offsets;
    uint32_t state = 0;
    // Recomputes the builder's offset scrambling for the first two values of its sequence.
    for (const int64_t offset : {kVolume - 10, kVolume + 10}) {
        state = state * 5 + 1583462804u;
        const uint64_t sign = (state & 0x80000000u) ? 0xFFFFFFFF00000000ull : 0;
        ArchiveBuilder::Put64(offsets, static_cast<uint64_t>(offset) ^ (sign | state));
    }
    head.replace(offsets_at, offsets.size(), offsets);
    test::TempDir dir;
    dir.Write("game.dat", head);
    // Made sparse up to kVolume - 10 and then given the first 10 data bytes, game.dat is exactly
    // 2^30 bytes long.
    std::filesystem::resize_file(dir.File("game.dat"), kVolume - 10);
    {
        std::ofstream out(dir.File("game.dat"), std::ios::binary | std::ios::app);
        out << data.substr(0, 10);
    }
    dir.Write("game.001", data.substr(10));

    TVrFileCollection collection;
    collection.Open(dir.File("game.dat"));
    EXPECT_EQ(collection.ReadEntry("x.bin"), data);
    auto range = collection.OpenRange("x.bin");
    char buffer[20];
    // One ranged read crosses the boundary and returns all 20 bytes.
    ASSERT_EQ(range->Read(buffer, sizeof buffer), 20u);
    EXPECT_EQ(std::string(buffer, 20), data);
}

// A collection reads its own entry first, then the loose file beside the archive, never the
// archive file itself.
TEST(ReadEntry, TheEntryThenTheLooseFileBesideTheArchive) {
    test::TempDir dir;
    dir.Write("game.dat", ArchiveBuilder::Build(102, {{"both.txt", "entry", true},
                                                      {"only_entry.txt", "entry", false}}));
    dir.Write("both.txt", "loose");
    dir.Write("only_loose.txt", "loose");
    TVrFileCollection collection;
    collection.Open(dir.File("game.dat"));
    const struct {
        const char* name;
        const char* bytes;  // nullptr: not found
    } cases[] = {
        {"both.txt", "entry"},       {"BOTH.TXT", "entry"},       {"only_entry.txt", "entry"},
        {"only_loose.txt", "loose"}, {"Only_Loose.TXT", "loose"}, {"game.dat", nullptr},
        {"GAME.DAT", nullptr},       {"none.txt", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes) {
            EXPECT_EQ(collection.ReadEntry(c.name), c.bytes);
            continue;
        }
        // A miss, including the archive's own file name in either case, throws an EKisoError
        // naming the looked-up name.
        try {
            collection.ReadEntry(c.name);
            ADD_FAILURE() << "found";
        } catch (const EKisoError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.name));
        }
    }
}

TEST(ArchiveForms, MissingFileIsAFolderAndTheEmptyNameAnEmptyCollection) {
    test::TempDir dir;
    dir.Write("loose.txt", "loose");
    TVrFileCollection folder;
    // A folder path opens no archive, but loose files in it are still found in any letter case.
    folder.Open(dir.path().string());
    EXPECT_FALSE(folder.HasArchive());
    EXPECT_EQ(folder.Count(), 0);
    EXPECT_EQ(folder.ReadEntry("LOOSE.TXT"), "loose");

    TVrFileCollection empty;
    // The empty name gives an empty folder, from which nothing can be read.
    empty.Open("");
    EXPECT_EQ(empty.Folder(), "");
    EXPECT_THROW(empty.ReadEntry("loose.txt"), EKisoError);
}

// Archives damaged in the ways that matter: each is refused with the read error naming the file.
TEST(ArchiveDamage, RefusedAtRegistration) {
    // good's layout: magic 0-1, version 2-5, count 6-9, name length 10-13, "a.txt" 14-18, two
    // offsets 19-34, flag 35, time 36-39, CRC 40-43, CRC source 44, data from 45.
    const std::string good = ArchiveBuilder::Build(102, {{"a.txt", "alpha", true}});
    auto with32 = [&](size_t at, uint32_t v) {
        std::string s = good;
        std::string bytes;
        ArchiveBuilder::Put32(bytes, v);
        s.replace(at, 4, bytes);
        return s;
    };
    // Replaces both scrambled 64-bit offsets, the entry's start and the end, at byte 19.
    auto with_offsets = [&](int64_t first, int64_t end) {
        std::string s = good;
        std::string bytes;
        uint32_t state = 0;
        for (const int64_t offset : {first, end}) {
            state = state * 5 + 1583462804u;
            const uint64_t sign = (state & 0x80000000u) ? 0xFFFFFFFF00000000ull : 0;
            ArchiveBuilder::Put64(bytes, static_cast<uint64_t>(offset) ^ (sign | state));
        }
        s.replace(19, bytes.size(), bytes);
        return s;
    };
    const struct {
        const char* what;
        std::string bytes;
        const char* file;
    } cases[] = {
        {"truncated names", good.substr(0, 16), "game.dat"},
        {"truncated arrays", good.substr(0, 40), "game.dat"},
        {"too short for a count", "vf", "game.dat"},
        {"absurd count", with32(6, 0x7FFFFFFF), "game.dat"},
        {"negative count", with32(6, 0xFFFFFFFF), "game.dat"},
        {"name longer than the file", with32(10, 1000), "game.dat"},
        {"offsets out of order", with_offsets(40, 30), "game.dat"},
        {"end past the file", with_offsets(30, 1 << 20), "game.dat"},
        {"negative offset", with_offsets(-5, 30), "game.dat"},
        {"trailer start outside",
         ArchiveBuilder::Appended("", good).substr(0, 10) + "\xFF\xFF\xFF\x7Fkv", "game.exe"},
        {"no room for a trailer", "kv", "game.exe"},
        {"damaged archive after a Linux program",
         ArchiveBuilder::Appended("\x7F"
                                  "ELF",
                                  good.substr(0, 40)),
         "game"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        dir.Write(c.file, c.bytes);
        TVrFileCollection collection;
        try {
            collection.Open(dir.File(c.file));
            ADD_FAILURE() << "accepted";
        } catch (const EReadError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.file));
        }
        // A refused Open leaves nothing registered.
        EXPECT_EQ(collection.Count(), 0);
        EXPECT_FALSE(collection.HasArchive());
    }
}

TEST(ArchiveDamage, BadCompressedDataIsRefusedAtRead) {
    std::string archive = ArchiveBuilder::Build(102, {{"a.txt", Pattern(500, 4), true}});
    // Overwrites 8 bytes 40 from the end, inside the stored zlib stream. Open still succeeds,
    // since entry data is not decoded while the directory is read.
    archive.replace(archive.size() - 40, 8, "garbage!");
    test::TempDir dir;
    dir.Write("game.dat", archive);
    TVrFileCollection collection;
    collection.Open(dir.File("game.dat"));
    try {
        collection.ReadEntry("a.txt");
        ADD_FAILURE() << "accepted";
    } catch (const EReadError& e) {
        EXPECT_THAT(e.what(), HasSubstr("game.dat"));
        EXPECT_THAT(e.what(), HasSubstr("a.txt"));
    }
    // OpenRange throws too, instead of returning a range over the damaged stream.
    EXPECT_THROW(collection.OpenRange("a.txt"), EReadError);
}

// The folder part keeps its last separator, '\\' or ':', but a '\\' that is a Shift-JIS trail byte
// is not one.
TEST(FolderPart, UpToTheLastSeparator) {
    EXPECT_EQ(FolderPart("bgm\\a.ogg"), "bgm\\");
    EXPECT_EQ(FolderPart("a.ogg"), "");
    EXPECT_EQ(FolderPart("\x95\x5C.txt"), "");  // 表's trail byte is no separator
    EXPECT_EQ(FolderPart("c:a.txt"), "c:");
    EXPECT_EQ(FolderPart("\\\\server\\share\\a"), "\\\\server\\share\\");
}

}  // namespace
}  // namespace kiso
