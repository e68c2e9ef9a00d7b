/*
 * These tests drive TScreenManager against a recording fake display. They cover which display
 * modes it lists and chooses, the bit depth of its frame surface, and switching between windowed
 * and full screen. They also check how Present turns a source's dirty rectangles, zoom and
 * full-redraw rectangle into uploaded areas. Every mode change first calls ReleaseDevice, which
 * leaves ModeIndex at kReleased with no frame surface, and then calls SetMode. TTestSource lets
 * each test set the zoom, dirty list and full-redraw rectangle, and it counts how often the
 * manager empties the list.
 */
#include "render/screenman.h"

#include <gtest/gtest.h>

#include "support/fake_display.h"

namespace kiso {
namespace {

using platform::TDisplayMode;

// A present source with a dirty list, a zoom and a full-redraw rectangle set by the test.
class TTestSource : public IPresentSource {
  public:
    TTestSource(int32_t width, int32_t height) : width_(width), height_(height) {}

    // A zoom of 100 is 1:1; 200 doubles every destination rectangle in the Present test.
    int32_t zoom = 100;
    // A default rectangle means no full redraw, and the dirty list is used instead.
    TRect full_redraw;
    TClipList dirty;
    // Counts ClearDirtyRects calls, one for each Present that had something to draw.
    int clears = 0;

    int32_t Width() override { return width_; }
    int32_t Height() override { return height_; }
    int32_t DisplayZoom() override { return zoom; }
    TRect FullRedrawRect() override { return full_redraw; }
    const TClipList& DirtyRects() override { return dirty; }
    void ClearDirtyRects() override {
        dirty.Clear();
        ++clears;
    }

  private:
    int32_t width_;
    int32_t height_;
};

// chosen is the expected index into the listed modes, or -1 when none qualifies; listed is the
// expected ModeCount. Each mode is given as width, height, bits and refresh rate.
struct ChoiceCase {
    const char* what;
    std::vector<TDisplayMode> modes;
    uint32_t desktop_bits;
    int32_t chosen;
    size_t listed;
};

// Lets gtest name a failing parameter by its description instead of dumping its bytes.
void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.what;
}

class ModeChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ModeChoiceTest, ListsLargeEnoughModesAndChooses) {
    const ChoiceCase& c = GetParam();
    test::TRecordingDisplay display;
    display.modes = c.modes;
    display.desktop.BitCount = c.desktop_bits;
    // In these cases a mode is listed only when it is at least 800 x 600 and 16 bits deep, and 800
    // x 600 is also the preferred size.
    TScreenManager screen(display, 800, 600, 800, 600);
    EXPECT_EQ(screen.ChosenMode(), c.chosen) << c.what;
    EXPECT_EQ(static_cast<size_t>(screen.ModeCount()), c.listed) << c.what;
    // The reported desktop depth is the fake's bit count, passed through unchanged.
    EXPECT_EQ(screen.DesktopDepth(), static_cast<int32_t>(c.desktop_bits));
}

// In the first case only indices 1 and 2 match the 32-bit desktop, and the 60 Hz one wins. In the
// fourth, the 800 x 600 mode at index 1 beats the 32-bit 1024 x 768 mode even though its depth
// differs from the desktop. In the third, 640 x 480, the 8-bit mode and 799 x 600 are all dropped.
INSTANTIATE_TEST_SUITE_P(
    ScreenManager, ModeChoiceTest,
    ::testing::Values(ChoiceCase{"desktop depth, then the lowest refresh rate",
                                 {{800, 600, 16, 60}, {800, 600, 32, 75}, {800, 600, 32, 60}},
                                 32,
                                 2,
                                 3},
                      ChoiceCase{"no mode of the preferred size: the first one listed",
                                 {{1280, 1024, 32, 60}, {1024, 768, 32, 60}},
                                 32,
                                 0,
                                 2},
                      ChoiceCase{"every mode smaller than the screen, or below 16 bits",
                                 {{640, 480, 32, 60}, {1024, 768, 8, 60}, {799, 600, 32, 60}},
                                 32,
                                 -1,
                                 0},
                      ChoiceCase{"the preferred size beats an earlier larger mode",
                                 {{1024, 768, 32, 60}, {800, 600, 16, 85}},
                                 32,
                                 1,
                                 2},
                      ChoiceCase{"the desktop depth beats a lower refresh rate",
                                 {{800, 600, 32, 60}, {800, 600, 16, 50}},
                                 16,
                                 1,
                                 2}));

// When the display is unavailable, its one mode is ignored: nothing is listed, nothing is chosen,
// and the manager stays windowed with a 32-bit frame.
TEST(ScreenManager, WithoutDisplayWorksWindowedWithoutModes) {
    test::TRecordingDisplay display;
    display.available = false;
    display.modes = {{800, 600, 32, 60}};
    TScreenManager screen(display, 320, 240, 320, 240);
    EXPECT_EQ(screen.ModeCount(), 0);
    EXPECT_EQ(screen.ChosenMode(), -1);
    EXPECT_EQ(screen.ModeIndex(), TScreenManager::kWindowed);
    ASSERT_NE(screen.FrameSurface(), nullptr);
    EXPECT_EQ(screen.PixelDepth(), 32);
    EXPECT_TRUE(screen.MemorySurfaces());
}

TEST(ScreenManager, FrameDepthFollowsTheDisplay) {
    struct Case {
        platform::TDisplayFormat format;
        int32_t windowed;
        int32_t full;
    };
    // A 24-bit desktop still gives a 32-bit frame, and the 16-bit masks decide between 16 bits
    // (5-6-5) and 15 bits (5-5-5), both windowed and full screen.
    const Case cases[] = {
        {{32, 0xFF0000, 0x00FF00, 0x0000FF}, 32, 32},
        {{24, 0xFF0000, 0x00FF00, 0x0000FF}, 32, 32},
        {{16, 0xF800, 0x07E0, 0x001F}, 16, 16},
        {{16, 0x7C00, 0x03E0, 0x001F}, 15, 15},
    };
    for (const Case& c : cases) {
        test::TRecordingDisplay display;
        display.desktop = c.format;
        display.full_screen_format = c.format;
        display.modes = {{320, 240, 32, 60}};
        TScreenManager screen(display, 320, 240, 320, 240);
        EXPECT_EQ(screen.PixelDepth(), c.windowed) << c.format.BitCount;
        EXPECT_EQ(screen.FrameSurface()->GetBitCount(), c.windowed);
        // SetMode follows ReleaseDevice, as in every mode change here.
        screen.ReleaseDevice();
        screen.SetMode(0);
        EXPECT_TRUE(screen.FullScreen());
        EXPECT_EQ(screen.PixelDepth(), c.full) << c.format.BitCount;
    }
}

// display.full_screen is the fake's record of the state it was put in, and it must follow the
// manager both ways.
TEST(ScreenManager, SwitchesToFullScreenAndBack) {
    test::TRecordingDisplay display;
    display.modes = {{640, 480, 32, 60}};
    TScreenManager screen(display, 640, 480, 640, 480);
    screen.ReleaseDevice();
    EXPECT_EQ(screen.ModeIndex(), TScreenManager::kReleased);
    EXPECT_EQ(screen.FrameSurface(), nullptr);
    screen.SetMode(screen.ChosenMode());
    EXPECT_EQ(screen.ModeIndex(), 0);
    EXPECT_TRUE(screen.FullScreen());
    EXPECT_TRUE(display.full_screen);
    screen.ReleaseDevice();
    screen.SetMode(TScreenManager::kWindowed);
    EXPECT_FALSE(screen.FullScreen());
    EXPECT_FALSE(display.full_screen);
    ASSERT_NE(screen.FrameSurface(), nullptr);
    EXPECT_EQ(screen.FrameSurface()->Width(), 640);
}

// A refused switch leaves ModeIndex at kWindowed, not the chosen mode, with a frame still present,
// and the fake's acquired counter reads 1.
TEST(ScreenManager, RefusedFullScreenFallsBackToTheWindow) {
    test::TRecordingDisplay display;
    display.modes = {{640, 480, 32, 60}};
    display.refuse_full_screen = true;
    TScreenManager screen(display, 640, 480, 640, 480);
    screen.ReleaseDevice();
    screen.SetMode(0);
    EXPECT_EQ(screen.ModeIndex(), TScreenManager::kWindowed);
    EXPECT_NE(screen.ModeIndex(), screen.ChosenMode());
    EXPECT_FALSE(screen.FullScreen());
    EXPECT_NE(screen.FrameSurface(), nullptr);
    EXPECT_EQ(display.acquired, 1);
}

// Even when the window is refused, a 32-bit frame exists and the acquired counter stays 0.
TEST(ScreenManager, RefusedWindowStillHasAFrame) {
    test::TRecordingDisplay display;
    display.refuse_window = true;
    TScreenManager screen(display, 64, 48, 64, 48);
    ASSERT_NE(screen.FrameSurface(), nullptr);
    EXPECT_EQ(screen.PixelDepth(), 32);
    EXPECT_EQ(display.acquired, 0);
}

// 640 x 480 is listed because it meets the first size pair, while 800 x 600, the second pair, is
// chosen as index 1.
TEST(ScreenManager, ChosenModeAcceptsOnlyListedModes) {
    test::TRecordingDisplay display;
    display.modes = {{640, 480, 32, 60}, {800, 600, 32, 60}};
    TScreenManager screen(display, 640, 480, 800, 600);
    EXPECT_EQ(screen.ChosenMode(), 1);
    // 2 is one past the last of the two modes; like 99, -2 and INT32_MIN it leaves the choice at
    // 1, and only -1 is taken as "no mode".
    for (int32_t wrong : {99, 2, -2, INT32_MIN}) {
        screen.SetChosenMode(wrong);
        EXPECT_EQ(screen.ChosenMode(), 1) << wrong;
    }
    screen.SetChosenMode(-1);
    EXPECT_EQ(screen.ChosenMode(), -1);
    EXPECT_EQ(screen.GetMode(0), (TDisplayMode{640, 480, 32, 60}));
    // An index past the list yields a default mode.
    EXPECT_EQ(screen.GetMode(5), TDisplayMode{});
}

TEST(ScreenManager, PresentsDirtyRectanglesScaledByWholeZooms) {
    test::TRecordingDisplay display;
    TScreenManager screen(display, 100, 80, 100, 80);
    TTestSource source(100, 80);

    source.zoom = 200;
    // At zoom 200 the source rectangle is kept and the destination doubled: {1,2,11,12} becomes
    // {2,4,22,24}, and {60,50,71,63} becomes {120,100,142,126}.
    source.dirty.Add({1, 2, 11, 12});
    source.dirty.Add({60, 50, 71, 63});
    screen.Present(source);
    ASSERT_EQ(display.last_areas.size(), 2u);
    EXPECT_EQ(display.last_areas[0].source, (TRect{1, 2, 11, 12}));
    EXPECT_EQ(display.last_areas[0].dest, (TRect{2, 4, 22, 24}));
    EXPECT_EQ(display.last_areas[1].dest, (TRect{120, 100, 142, 126}));
    EXPECT_EQ(display.last_zoom, 200);
    EXPECT_EQ(source.dirty.Count(), 0);

    // A zoom that is no whole multiple stretches the whole frame, whatever changed.
    source.zoom = 150;
    // At 150 the upload is the whole 100 x 80 frame to 150 x 120, even though only one pixel
    // changed.
    source.dirty.Add({1, 1, 2, 2});
    screen.Present(source);
    ASSERT_EQ(display.last_areas.size(), 1u);
    EXPECT_EQ(display.last_areas[0].source, (TRect{0, 0, 100, 80}));
    EXPECT_EQ(display.last_areas[0].dest, (TRect{0, 0, 150, 120}));

    // A full redraw replaces the dirty list.
    source.zoom = 100;
    source.full_redraw = {10, 10, 30, 30};
    // This dirty rectangle lies outside the full-redraw one and is not uploaded; the list is still
    // cleared, making three clears in three presents.
    source.dirty.Add({50, 50, 60, 60});
    screen.Present(source);
    ASSERT_EQ(display.last_areas.size(), 1u);
    EXPECT_EQ(display.last_areas[0].source, (TRect{10, 10, 30, 30}));
    EXPECT_EQ(source.clears, 3);

    // Nothing changed: nothing is uploaded, and a zero zoom counts as 1:1.
    const int presents = display.presents;
    source.full_redraw = {};
    source.zoom = 0;
    screen.Present(source);
    // The fake's presents counter must stay unchanged.
    EXPECT_EQ(display.presents, presents);
}

TEST(ScreenManager, PresentShowsTheFramePixels) {
    test::TRecordingDisplay display;
    TScreenManager screen(display, 4, 3, 4, 3);
    TDIBX& frame = *screen.FrameSurface();
    // Pixel values 0x010203 * (index + 1) run row by row from the top and stay within 24 bits (at
    // most 0x0C1824).
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x)
            frame.SetPixel(x, y, static_cast<uint32_t>(0x010203 * (y * 4 + x + 1)));
    }
    TWholeFrameSource whole(screen);
    screen.Present(whole);
    // The fake receives the twelve values in the same top-first row order and unchanged.
    ASSERT_EQ(display.shown.size(), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(display.shown[static_cast<size_t>(i)], static_cast<uint32_t>(0x010203 * (i + 1)));
}

}  // namespace
}  // namespace kiso
