/*
 * Checks the split-file stream and the buffered stream. VolumeName maps a volume index to a file
 * name, and a TKsBigFileStream writes and reads one logical byte range spread over fixed-size
 * volumes. A TKsBuffBigStream over another stream leaves that stream at the position its own
 * reader reached.
 */
#include "vfs/bigstreams.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/errors.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

TEST(BigFileStream, VolumeNamesReplaceTheExtension) {
    EXPECT_EQ(TKsBigFileStream::VolumeName("d/game.dat", 0), "d/game.dat");
    EXPECT_EQ(TKsBigFileStream::VolumeName("d/game.dat", 1), "d/game.001");
    // Only the file name's extension is replaced; the dot in the folder d.x does not count, so the
    // suffix is appended.
    EXPECT_EQ(TKsBigFileStream::VolumeName("d.x/kisoplayer", 12), "d.x/kisoplayer.012");
}

TEST(BigFileStream, WritesVolumesAndReadsThemAsOne) {
    test::TempDir dir;
    const std::string path = dir.File("game.dat");
    // Leftover volumes of a longer archive must be overwritten or removed by the new one.
    for (const char* stale : {"game.001", "game.002", "game.003"})
        dir.Write(stale, "a volume of an older, longer archive");
    std::string data;
    for (int i = 0; i < 25; ++i)
        data += static_cast<char>('a' + i);
    {
        TKsBigFileStream out(path, TKsBigFileStream::TMode::Create, 10);
        out.WriteBytes(data.substr(0, 7));
        out.WriteBytes(data.substr(7));
        // Three bytes at position 8 land in bytes 8 and 9 of game.dat and byte 0 of game.001.
        out.SetPosition(8);  // overwrite across the first boundary
        out.WriteBytes("XYZ");
        // 25 bytes in volumes of 10 make 10, 10 and 5.
        EXPECT_EQ(out.VolumeCount(), 3);
    }
    data.replace(8, 3, "XYZ");
    EXPECT_EQ(dir.Read("game.dat"), data.substr(0, 10));
    EXPECT_EQ(dir.Read("game.001"), data.substr(10, 10));
    EXPECT_EQ(dir.Read("game.002"), data.substr(20));
    EXPECT_FALSE(std::filesystem::exists(dir.File("game.003")));

    TKsBigFileStream in(path, TKsBigFileStream::TMode::Read);
    EXPECT_EQ(in.Size(), 25);
    in.SetPosition(5);
    EXPECT_EQ(in.ReadBytes(20), data.substr(5));
    // A position past the end is clamped to the size.
    in.SetPosition(100);
    EXPECT_EQ(in.Position(), 25);
    char c;
    // Read at the end returns 0 bytes, while ReadExact throws.
    EXPECT_EQ(in.Read(&c, 1), 0u);
    EXPECT_THROW(in.ReadExact(&c, 1), EReadError);

    // kUnsplit opens only the named file, without its volumes.
    TKsBigFileStream plain(path, TKsBigFileStream::TMode::Read, TKsBigFileStream::kUnsplit);
    EXPECT_EQ(plain.Size(), 10);
}

TEST(BigFileStream, MissingFileIsAReadError) {
    test::TempDir dir;
    EXPECT_THROW(TKsBigFileStream(dir.File("none.dat"), TKsBigFileStream::TMode::Read), EReadError);
}

TEST(BuffBigStream, PutsBackWhatItReadAhead) {
    TKsBigMemoryStream source("source", std::string(300000, 'x') + "tail");
    source.SetPosition(5);
    {
        TKsBuffBigStream buffered(source);
        EXPECT_EQ(buffered.ReadBytes(3), "xxx");
        EXPECT_EQ(buffered.Position(), 8);
        std::string big(250000, '\0');
        buffered.ReadExact(big.data(), big.size());  // larger than a block: read directly
        // Direct reads still advance the position: 8 + 250000.
        EXPECT_EQ(buffered.Position(), 250008);
        buffered.ReadBytes(1);
    }
    // Destroying the buffered stream gives back its read-ahead, leaving the source at 5 + 3 +
    // 250000 + 1.
    EXPECT_EQ(source.Position(), 250009);
}

}  // namespace
}  // namespace kiso
