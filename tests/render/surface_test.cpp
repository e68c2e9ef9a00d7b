/*
 * These tests cover TDIBX's basic behaviour: masks and row pitch for each depth, and
 * colour-to-pixel conversion. They also check the clip rectangle as a dirty region that grows,
 * depth conversion of existing pixels, copy-on-write of shared pixels, and a base TCustomDIBX that
 * holds no pixels.
 */
#include <gtest/gtest.h>

#include "render/dibx.h"

namespace kiso {
namespace {

TEST(SurfaceTest, FormatsMasksAndStorage) {
    struct Case {
        int bits;
        int reported;
        uint32_t red, green, blue;
        int64_t pitch_for_3;  // row step of a 3-pixel-wide surface
    };
    // Rows are padded to 4 bytes and stored bottom-up, so the pitch is negative. Three pixels take
    // 6 bytes at 15 or 16 bits (padded to 8), 9 at 24 bits (padded to 12) and 12 at 32 bits; the
    // 8, 4 and 1 bit rows all pad to 4.
    for (const Case& c :
         {Case{15, 15, 0x7C00, 0x03E0, 0x001F, -8}, Case{16, 16, 0xF800, 0x07E0, 0x001F, -8},
          Case{24, 24, 0xFF0000, 0xFF00, 0xFF, -12}, Case{32, 32, 0xFF0000, 0xFF00, 0xFF, -12},
          Case{8, 8, 0, 0, 0, -4}, Case{4, 4, 0, 0, 0, -4}, Case{1, 1, 0, 0, 0, -4}}) {
        TDIBX s(3, 2, c.bits);
        EXPECT_EQ(s.GetBitCount(), c.reported) << c.bits;
        EXPECT_EQ(s.RedMask(), c.red) << c.bits;
        EXPECT_EQ(s.GreenMask(), c.green) << c.bits;
        EXPECT_EQ(s.BlueMask(), c.blue) << c.bits;
        EXPECT_EQ(s.Pitch(), c.pitch_for_3) << c.bits;
        // Bottom-up: row 1 lies one pitch after row 0.
        EXPECT_EQ(s.LockPixels(0, 1) - s.LockPixels(0, 0), s.Pitch()) << c.bits;
    }
    // A default surface reports 15 bits.
    EXPECT_EQ(TDIBX().GetBitCount(), 15);
}

TEST(SurfaceTest, ColorToPixelKeepsTheTopBitsOfEachChannel) {
    const int32_t color = 0x00336699;  // blue 0x33, green 0x66, red 0x99
    // The colour is read as blue-green-red from the top of the low three bytes, and the 32-bit
    // pixel comes out red-green-blue.
    EXPECT_EQ(TDIBX(1, 1, 32).ColorToPixel(color), 0x996633u);
    EXPECT_EQ(TDIBX(1, 1, 16).ColorToPixel(color),
              (0x99u >> 3) << 11 | (0x66u >> 2) << 5 | 0x33u >> 3);
    EXPECT_EQ(TDIBX(1, 1, 15).ColorToPixel(color),
              (0x99u >> 3) << 10 | (0x66u >> 3) << 5 | 0x33u >> 3);
    EXPECT_EQ(TDIBX(1, 1, 8).ColorToPixel(7), 7u);
    // A negative colour is not masked: -5 becomes all ones.
    EXPECT_EQ(TDIBX(1, 1, 32).ColorToPixel(-5), 0xFFFFFFFFu);
    EXPECT_EQ(TDIBX(1, 1, 16).PixelToColor(0xFFFF), 0x00FFFFFF);
}

TEST(SurfaceTest, ClipRectCollectsTheDirtyRegion) {
    TDIBX s(100, 50, 32);
    EXPECT_EQ(s.EffectiveClip(), (TRect{0, 0, 100, 50}));
    // ClipRect().Right of 0 shows the region is still empty.
    s.AddClipRect({200, 10, 300, 20});  // wholly outside: unchanged
    EXPECT_EQ(s.ClipRect().Right, 0);
    // The added rectangle is first cut to the surface, {-5,-5,10,10} to {0,0,10,10}, and later
    // additions form the bounding box {0,0,60,45}.
    s.AddClipRect({-5, -5, 10, 10});
    EXPECT_EQ(s.ClipRect(), (TRect{0, 0, 10, 10}));
    s.AddClipRect({50, 40, 60, 45});
    EXPECT_EQ(s.ClipRect(), (TRect{0, 0, 60, 45}));
    s.ResetClip();
    EXPECT_EQ(s.EffectiveClip(), (TRect{0, 0, 100, 50}));
}

TEST(SurfaceTest, SetBitCountConvertsPixelsAndClearEmpties) {
    TDIBX s(2, 1, 32);
    s.SetPixel(0, 0, 0xFFFFFF);
    s.SetPixel(1, 0, 0x123456);
    // White packs to 0xFFFF at 16 bits and comes back as 0xFFFFFF, since 16-bit full channels
    // expand to 0xFF.
    s.SetBitCount(16);
    EXPECT_EQ(s.GetPixel(0, 0), 0xFFFFu);
    s.SetBitCount(32);
    EXPECT_EQ(s.GetPixel(0, 0), 0xFFFFFFu);
    // Pixel 0x123456 is colour 0x563412 in the channel-swapped order, and its low bits are lost on
    // the way through 16 bits.
    EXPECT_EQ(s.GetPixel(1, 0),
              s.ColorToPixel(TDIBX(1, 1, 16).PixelToColor(TDIBX(1, 1, 16).ColorToPixel(0x563412))));
    s.Clear();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.LockPixels(0, 0), nullptr);
    s.FillRect({0, 0, 10, 10}, 1);  // draws nothing, and nothing breaks
}

TEST(SurfaceTest, SharedPixelsAreCopiedBeforeWriting) {
    TDIBX a(4, 4, 32);
    a.Fill(0x112233);
    TDIBX b;
    // b now shares a's pixels, and its first write must give b its own copy, leaving a untouched
    // and b's unwritten pixels as they were.
    b.ShareFrom(a);
    b.FillRect({0, 0, 2, 2}, 0xABCDEF);
    EXPECT_EQ(a.GetPixel(0, 0), 0x112233u);
    EXPECT_EQ(b.GetPixel(0, 0), 0xABCDEFu);
    EXPECT_EQ(b.GetPixel(3, 3), 0x112233u);
}

TEST(SurfaceTest, TheFourthByteOf32BitPixelsStaysZero) {
    TDIBX s(2, 1, 32);
    // Both SetPixel and FillRect drop the top byte.
    s.SetPixel(0, 0, 0xFFFFFFFF);
    s.FillRect({1, 0, 2, 1}, 0xFF123456);
    EXPECT_EQ(s.GetPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(s.GetPixel(1, 0), 0x123456u);
}

TEST(SurfaceTest, TheRootKindHasNoPixelsAndDrawsNothing) {
    TCustomDIBX root;
    // SetSize on the base kind leaves it with 0 bits and no storage, and drawing into it changes
    // nothing.
    root.SetSize(10, 10, 32);
    EXPECT_EQ(root.GetBitCount(), 0);
    EXPECT_EQ(root.LockPixels(0, 0), nullptr);
    TDIBX src(4, 4, 32);
    root.Draw(0, 0, src, {0, 0, 4, 4}, false, false, false);
    root.FillRect({0, 0, 10, 10}, 5);
    EXPECT_EQ(root.GetPixel(1, 1), 0u);
}

}  // namespace
}  // namespace kiso
