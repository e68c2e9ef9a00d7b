/*
 * Tests TBrimMan, the picture cache, against an in-memory file table. Repeated acquisitions share
 * one decoded item and count its users. A plain request and an alpha-mapped request are separate
 * entries. Unreadable files give an 8 x 8 invisible placeholder. The dither switch reloads held
 * items in place and passes through the save stream. SmallBrim encodes test pictures with
 * WriteBrim, and Files supplies the reader callback while counting each name's reads, which is how
 * the tests tell a cache hit from a fresh decode.
 */
#include "display/brimman.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/errors.h"
#include "render/brimwriter.h"

namespace kiso {
namespace {

// A layered picture of frames of the given size and delays, each frame filled with its own pixel.
std::string SmallBrim(int w, int h, std::initializer_list<int32_t> delays, bool alpha = false) {
    TBrimFrameList list;
    // Each frame adds 0x010101 to the previous frame's pixel, so frame 0 is 0x102030, frame 1 is
    // 0x112131 and frame 2 is 0x122232, the value the first test reads back.
    uint32_t pixel = 0x102030;
    for (int32_t delay : delays) {
        auto frame = std::make_unique<TBrimFrame>();
        frame->delay = delay;
        frame->picture = std::make_unique<TDIBX>(w, h, 32);
        frame->picture->Fill(pixel);
        pixel += 0x010101;
        if (alpha) {
            frame->alpha = std::make_unique<TDIBX>(w, h, 8);
            frame->alpha->Fill(200);
        }
        list.AddFrame(std::move(frame));
    }
    return WriteBrim(list);
}

struct Files {
    std::map<std::string, std::string, std::less<>> bytes;
    std::map<std::string, int, std::less<>> reads;
    // The reader captures this, so a Files object must outlive every cache built from its reader.
    TBrimMan::TFileReader Reader() {
        return [this](std::string_view name) {
            // The count is raised before the lookup, so requests for missing names are counted as
            // well.
            ++reads[std::string(name)];
            const auto it = bytes.find(name);
            // A missing name throws, and the third test shows the cache turning this failure into
            // a placeholder picture.
            if (it == bytes.end()) throw EKisoError("missing " + std::string(name));
            return it->second;
        };
    }
};

TEST(BrimManTest, EveryAcquisitionCountsAndTheLastReleaseFrees) {
    Files files;
    files.bytes["a.brm"] = SmallBrim(3, 2, {10, 0, 30});
    TBrimMan cache(files.Reader(), 0);
    TBrimItem* first = cache.Acquire("a.brm", false);
    TBrimItem* second = cache.Acquire("a.brm", false);
    TBrimItem* third = cache.Acquire("a.brm", false);
    ASSERT_EQ(first, second);
    ASSERT_EQ(first, third);
    EXPECT_EQ(files.reads["a.brm"], 1);
    // Count() on an item is its number of frames: three delays give three frames.
    EXPECT_EQ(first->Count(), 3);
    EXPECT_EQ(first->Width(), 3);
    EXPECT_EQ(first->Height(), 2);
    EXPECT_EQ(first->Frame(1).delay, 1) << "a delay of 0 becomes 1";
    // The zero delay counts as 1, so the duration is 10 + 1 + 30 = 41.
    EXPECT_EQ(first->Duration(), 41);
    EXPECT_EQ(first->Frame(2).picture->GetPixel(2, 1), 0x122232u);
    // The same holder may take the picture twice (button states); one release keeps it.
    cache.Release(first);
    // Three acquisitions less two releases leave one user, so the entry survives.
    cache.Release(second);
    ASSERT_EQ(cache.Find("a.brm"), third);
    EXPECT_EQ(third->Users(), 1);
    cache.Release(third);
    // The last release removes the entry, so Find misses and the cache is empty.
    EXPECT_EQ(cache.Find("a.brm"), nullptr);
    EXPECT_EQ(cache.Count(), 0);
    // Freed means decoded again on the next use.
    cache.Release(cache.Acquire("a.brm", false));
    EXPECT_EQ(files.reads["a.brm"], 2);
}

TEST(BrimManTest, AlphaMapsAreAKeyOfTheirOwn) {
    Files files;
    files.bytes["a.brm"] = SmallBrim(2, 2, {5});
    TBrimMan cache(files.Reader(), 0);
    TBrimItem* plain = cache.Acquire("a.brm", false);
    TBrimItem* mapped = cache.Acquire("a.brm", true);
    EXPECT_NE(plain, mapped);
    // The "?m" suffix makes the alpha-mapped request a separate entry, decoded on its own; that is
    // the second read below.
    EXPECT_EQ(mapped->Key(), "a.brm?m");
    EXPECT_EQ(plain->Frame(0).alpha_map, nullptr);
    ASSERT_NE(mapped->Frame(0).alpha_map, nullptr);
    // The picture was written without alpha, yet its map reads 255 at (1, 1).
    EXPECT_EQ(mapped->Frame(0).alpha_map->GetPixel(1, 1), 255u);
    EXPECT_EQ(files.reads["a.brm"], 2);
    cache.Release(plain);
    cache.Release(mapped);
}

TEST(BrimManTest, MissingOrBrokenFilesGiveAnInvisiblePicture) {
    Files files;
    files.bytes["broken.brm"] = "Brim106 and then nothing";
    TBrimMan cache(files.Reader(), 0);
    for (const char* name : {"missing.brm", "broken.brm"}) {
        for (bool maps : {false, true}) {
            TBrimItem* item = cache.Acquire(name, maps);
            // Both the missing name and the broken data give the same one-frame placeholder, with
            // or without a map.
            ASSERT_EQ(item->Count(), 1) << name;
            const TBrimItemFrame& frame = item->Frame(0);
            EXPECT_EQ(item->Width(), 8);
            EXPECT_EQ(item->Height(), 8);
            EXPECT_EQ(frame.transparent_color, 0);
            EXPECT_EQ(frame.picture->GetPixel(7, 7), 0u);
            // The placeholder carries an alpha map only when one was asked for, and that map reads
            // 0.
            EXPECT_EQ(frame.alpha_map != nullptr, maps);
            if (maps) {
                EXPECT_EQ(frame.alpha_map->GetPixel(3, 3), 0u);
            }
            cache.Release(item);
        }
    }
}

TEST(BrimManTest, TheDitherSwitchReloadsAndIsSaved) {
    Files files;
    files.bytes["a.brm"] = SmallBrim(2, 2, {5});
    TBrimMan cache(files.Reader(), 0);
    TBrimItem* item = cache.Acquire("a.brm", false);
    // The raw surface pointer is taken before the reload, to check that the reload keeps the same
    // surface.
    const TDIBX* held = item->Frame(0).picture.get();
    // Turning dither on reloads every held item, which is the second read of the file.
    cache.SetDither(true);
    EXPECT_EQ(files.reads["a.brm"], 2);
    // Holders keep pointing at the same surface, which has the pixels again.
    EXPECT_EQ(item->Frame(0).picture.get(), held);
    EXPECT_EQ(held->GetPixel(0, 0), 0x102030u);
    // A file that now has other frames leaves the held ones alone.
    files.bytes["a.brm"] = SmallBrim(2, 2, {5, 5});
    cache.RestoreAll();
    EXPECT_EQ(item->Count(), 1);
    std::string bytes;
    TByteWriter out(bytes);
    cache.SaveToStream(out);
    TBrimMan other(files.Reader(), 0);
    TByteReader in(bytes, "save");
    // Read at version 101, the saved stream brings the dither flag back on; read at version 100,
    // the same bytes leave it off.
    other.LoadFromStream(in, 101);
    EXPECT_TRUE(other.Dither());
    TByteReader old(bytes, "save");
    TBrimMan older(files.Reader(), 0);
    older.LoadFromStream(old, 100);
    EXPECT_FALSE(older.Dither());
    cache.Release(item);
}

}  // namespace
}  // namespace kiso
