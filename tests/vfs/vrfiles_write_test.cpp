#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "archive_builder.h"
#include "base/errors.h"
#include "platform/native_file.h"
#include "support/temp_dir.h"
#include "vfs/vrfiles.h"

namespace kiso {
namespace {

using test::ArchiveBuilder;
using test::ArchiveEntry;
using testing::HasSubstr;

std::string Noise(size_t size) {
    std::string out(size, '\0');
    uint32_t s = 12345;
    for (char& c : out) {
        s = s * 1664525u + 1013904223u;
        c = static_cast<char>(s >> 24);
    }
    return out;
}

std::string Written(TVrFileCollection& collection, int32_t version = 102) {
    TKsBigMemoryStream out;
    EXPECT_TRUE(collection.WriteArchive(out, version));
    return out.TakeBytes();
}

// In-memory entries (the save file's case) give exactly what an independent encoder gives.
TEST(WriteArchive, MemoryEntriesMatchTheLayoutByteForByte) {
    const std::string large(5 * 1024 * 1024, 'L');
    for (const int32_t version : {0, 100, 101, 102}) {
        SCOPED_TRACE(version);
        TVrFileCollection collection;
        collection.AddMemoryEntry("GAMESAVEDATA1").content = "caption and state";
        TVrFile& status = collection.AddMemoryEntry("STATUSSAVEDATA");
        status.content = "status";
        status.crc_source = 1;
        status.time = 0x1234;
        collection.AddMemoryEntry("save:\x95\x5C.dat").content = "";
        collection.AddMemoryEntry("big").content = large;
        const bool flags = version >= 101;
        const std::vector<ArchiveEntry> expected = {
            {"GAMESAVEDATA1", "caption and state", true, 0, 0},
            {"STATUSSAVEDATA", "status", true, flags ? 0x1234 : 0, 1},
            {"save:\x95\x5C.dat", "", true, 0, 0},
            {"big", large, !flags, 0, 0},
        };
        EXPECT_EQ(Written(collection, version), ArchiveBuilder::Build(version, expected));
    }
}

// Which files are compressed, with the CRC over the bytes written (new entries have crc
// source 0).
TEST(WriteArchive, FileEntriesFollowTheStoreRules) {
    test::TempDir dir;
    const std::string text(4000, 't');
    const std::string brm_plain = "Brim106" + std::string("\x30\0\0\0", 4) + std::string(22, '\0') +
                                  '\x01' + std::string(6 << 20, 'p');
    const std::string brm_zlib = "Brim106" + std::string("\x30\0\0\0", 4) + std::string(22, '\0') +
                                 '\x00' + std::string(6 << 20, 'z');
    const struct {
        const char* name;
        std::string data;
        bool compressed;
    } cases[] = {
        {"a.txt", text, true},
        {"voice.WAV", text, false},         // a media extension
        {"movie.mpeg", text, false},        //
        {"noext", text, false},             // the empty extension occurs in the list
        {"x.m", text, false},               // so does ".M" (a substring test)
        {"noise.bin", Noise(4000), false},  // deflate does not gain a tenth
        {"large.txt", std::string(5 << 20, 'x'), false},
        {"plain.brm", brm_plain, true},  // large, but its pixels are uncompressed
        {"packed.brm", brm_zlib, false},
    };
    TVrFileCollection collection;
    collection.Open(dir.path().string());
    for (const auto& c : cases) {
        dir.Write(c.name, c.data);
        collection.AddEntry(c.name);
    }
    TKsBigMemoryStream out;
    ASSERT_TRUE(collection.WriteArchive(out));
    dir.Write("out.dat", out.Bytes());
    TVrFileCollection back;
    back.Open(dir.File("out.dat"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TVrFile* entry = back.FindEntry(c.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->stored, c.compressed ? 0 : 1);
        EXPECT_EQ(back.ReadEntryData(*entry), c.data);
        const std::string written = c.compressed ? test::ZlibCompress(c.data) : c.data;
        EXPECT_EQ(static_cast<uint32_t>(entry->crc), test::ZlibCrc(written));
        EXPECT_EQ(entry->time, platform::FileDosTime(dir.File(c.name)));
        EXPECT_NE(entry->time, 0);
    }
}

TEST(WriteArchive, RewriteKeepsArchivedEntriesAndSkipsTheEndMarker) {
    test::TempDir dir;
    dir.Write("save.dat", ArchiveBuilder::Build(102, {{"STATUSSAVEDATA", "old status", true, 77, 1},
                                                      {"GAMESAVEDATA1", "slot one", true, 88, 0}}));
    // A loose file beside the archive with an entry's name must not replace the entry.
    dir.Write("GAMESAVEDATA1", "loose impostor");
    TVrFileCollection save;
    save.Open(dir.File("save.dat"));
    save.DeleteEntry("STATUSSAVEDATA");
    save.AddMemoryEntry("STATUSSAVEDATA").content = "new status";
    ASSERT_EQ(save.Count(), 3);  // with the end marker

    const std::string rewritten = Written(save);
    // The collection still reads its own archive afterwards.
    EXPECT_EQ(save.ReadEntry("GAMESAVEDATA1"), "slot one");
    EXPECT_EQ(rewritten, ArchiveBuilder::Build(102, {{"GAMESAVEDATA1", "slot one", true, 88, 0},
                                                     {"STATUSSAVEDATA", "new status", true}}));
}

// Archived entries are copied as stored, not inflated and compressed again: a compression the
// writer would not make itself survives byte for byte, with its flags and CRC. Only a layout
// without flags, which holds compressed data alone, compresses a stored entry; a source without
// flags has its CRCs worked out from the bytes.
TEST(WriteArchive, ArchivedEntriesKeepTheirStoredBytes) {
    const std::string text(4000, 'a');
    uLongf size = compressBound(text.size());
    std::string best(size, '\0');
    compress2(reinterpret_cast<Bytef*>(best.data()), &size,
              reinterpret_cast<const Bytef*>(text.data()), text.size(), Z_BEST_COMPRESSION);
    best.resize(size);
    ASSERT_NE(best, test::ZlibCompress(text));
    const ArchiveEntry plain{"plain", "as is", false, 7, 1};
    const ArchiveEntry packed{"packed", text, true, 5, 0, best};
    struct Case {
        int32_t from, to;
        std::vector<ArchiveEntry> expected;
    };
    const Case cases[] = {
        {102, 102, {plain, packed}},
        {0, 102, {{"plain", "as is", true, 0, 0}, {"packed", text, true, 0, 0, best}}},
        {102, 100, {{"plain", "as is", true}, packed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        test::TempDir dir;
        const std::vector<ArchiveEntry> source =
            c.from >= 101 ? std::vector<ArchiveEntry>{plain, packed}
                          : std::vector<ArchiveEntry>{{"plain", "as is", true}, packed};
        dir.Write("save.dat", ArchiveBuilder::Build(c.from, source));
        TVrFileCollection save;
        save.Open(dir.File("save.dat"));
        EXPECT_EQ(Written(save, c.to), ArchiveBuilder::Build(c.to, c.expected));
    }
}

TEST(WriteArchive, ProgressCanAbortAndErrorsNameTheEntry) {
    TVrFileCollection collection;
    collection.AddMemoryEntry("one").content = "1";
    collection.AddMemoryEntry("two").content = "2";
    std::vector<std::string> calls;
    collection.SetProgress([&](const TVrFileCollection&, const TVrFile& entry, bool& abort,
                               int count, int index, int64_t bytes) {
        calls.push_back(entry.Name() + " " + std::to_string(count) + " " + std::to_string(index) +
                        " " + std::to_string(bytes));
        abort = index == 1;
    });
    TKsBigMemoryStream out;
    EXPECT_FALSE(collection.WriteArchive(out));
    EXPECT_THAT(calls, testing::ElementsAre("one 2 0 0", "one 2 0 9", "two 2 1 0"));

    TVrFileCollection missing;
    missing.AddEntry("gone.txt");
    try {
        missing.WriteArchive(out);
        ADD_FAILURE() << "wrote a missing file";
    } catch (const EKisoError& e) {
        EXPECT_THAT(e.what(), HasSubstr("\x83\x47\x83\x89\x81\x5B:gone.txt"));  // エラー:
    }
}

}  // namespace
}  // namespace kiso
