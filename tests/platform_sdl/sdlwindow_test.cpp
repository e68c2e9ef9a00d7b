/*
 * Exercises TSdlWindow on SDL's dummy video driver, with no display needed. Present hands frames
 * to the window as pixel views plus a list of areas. SetStrip and ShowStrip control a strip image
 * above the panel region. ReadPixels returns what the window currently shows, together with its
 * size. Each test builds a TSdlVideo before its window, and the suite fixes the driver before any
 * test runs.
 */
#include "platform/sdl/sdlwindow.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/sdl/ftuifont.h"
#include "platform/sdl/sdlvideo.h"

namespace kiso::platform {
namespace {

// Every test here runs on SDL's dummy video driver: windows in memory, no display needed.
class SdlWindowTest : public ::testing::Test {
  protected:
    // SDL reads SDL_VIDEODRIVER when video starts, so it must be set before any TSdlVideo exists.
    // Overwrite 1 replaces a driver already chosen in the environment.
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
};

TEST_F(SdlWindowTest, ShowsTheFrameAtThePanelAndTheStripAboveIt) {
    TSdlVideo video;
    TSdlWindow window("test", TSdlWindow::TFullScreenKind::Desktop);
    window.SetClientSize(8, 6);
    // The client area is 8 x 6 and the panel takes rows 2 to 5, leaving rows 0 and 1 for the
    // two-row strip.
    window.SetPanelBounds({0, 2, 8, 6});
    // A bottom-up 32-bit frame of 8 x 4, each pixel its own colour.
    std::vector<uint32_t> frame(8 * 4);
    for (uint32_t i = 0; i < frame.size(); ++i)
        frame[i] = 0x102030u + i;
    // The view starts at frame row 3, the last one stored, and its -32 stride walks back one
    // 8-pixel row at a time. As a result, picture row y is frame row 3 - y.
    const auto* bottom_up_top = reinterpret_cast<const uint8_t*>(&frame[3 * 8]);
    const TPixelView view{bottom_up_top, -32, 8, 4, 32};
    const TPresentArea all{{0, 0, 8, 4}, {0, 0, 8, 4}};
    // Both rectangles of the area cover the whole 8 x 4 frame, so every pixel reaches the panel.
    window.Present(view, {&all, 1}, 100);
    const uint32_t strip[8 * 2] = {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000,
                                   0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00,
                                   0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00};
    window.SetStrip({reinterpret_cast<const uint8_t*>(strip), 32, 8, 2, 32});

    TSize size;
    const std::vector<uint32_t> shown = window.ReadPixels(size);
    ASSERT_EQ(size, (TSize{8, 6}));
    // Index 0 is the first strip row, which is red; index 15 ends the second strip row, which is
    // green.
    EXPECT_EQ(shown[0], 0xFF0000u);
    EXPECT_EQ(shown[8 + 7], 0x00FF00u);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Shown row y + 2 must hold frame row 3 - y. This checks both the panel offset and the
            // bottom-up order: shown row 2 must equal frame[24..31].
            EXPECT_EQ(shown[static_cast<size_t>((y + 2) * 8 + x)],
                      frame[static_cast<size_t>((3 - y) * 8 + x)])
                << x << "," << y;
        }
    }

    // Only the area presented changes; the rest of the texture stays.
    frame[3 * 8] = 0xABCDEF;
    const TPresentArea corner{{0, 0, 1, 1}, {0, 0, 1, 1}};
    frame[3 * 8 + 1] = 0x111111;  // not in the area
    // Only view pixel (0, 0) is presented again. It reads frame[24], now 0xABCDEF, and lands at
    // shown index 16, the panel's top-left corner.
    window.Present(view, {&corner, 1}, 100);
    const std::vector<uint32_t> again = window.ReadPixels(size);
    EXPECT_EQ(again[2 * 8], 0xABCDEFu);
    // frame[25] changed as well but lies outside the presented area, so shown index 17 must keep
    // 0x102030 + 25.
    EXPECT_EQ(again[2 * 8 + 1], 0x102030u + 3 * 8 + 1);

    window.ShowStrip(false);
    // Once the strip is hidden, its rows must read 0.
    EXPECT_EQ(window.ReadPixels(size)[0], 0u);
}

// Desktop full screen scales the client area over the whole screen, keeping its proportions
// between black bars, and pointer positions come back in client coordinates.
TEST_F(SdlWindowTest, DesktopFullScreenLetterboxesAndMapsThePointerBack) {
    constexpr int32_t kWidth = 16;
    constexpr int32_t kHeight = 8;
    TSdlVideo video;
    TSdlWindow window("test", TSdlWindow::TFullScreenKind::Desktop);
    window.SetClientSize(kWidth, kHeight);
    window.SetPanelBounds({0, 0, kWidth, kHeight});
    window.Show();
    std::vector<uint32_t> frame(kWidth * kHeight);
    for (uint32_t i = 0; i < frame.size(); ++i)
        frame[i] = 0x405060u + i;
    const TPixelView view{reinterpret_cast<const uint8_t*>(frame.data()), kWidth * 4, kWidth,
                          kHeight, 32};
    const TPresentArea all{{0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight}};
    window.Present(view, {&all, 1}, 100);
    // The first reported mode is entered; the mode test below requires the list to be non-empty.
    ASSERT_TRUE(window.EnterFullScreen(window.Modes()[0]));

    TSize screen;
    const std::vector<uint32_t> shown = window.ReadPixels(screen);
    // The dummy screen is 1024 x 768: the 2:1 picture is scaled 64 times, with bars above and
    // below.
    ASSERT_EQ(screen, (TSize{1024, 768}));
    // The scale is the smaller of 1024 / 16 = 64 and 768 / 8 = 96. The picture therefore covers
    // 1024 x 512, and kTop = (768 - 512) / 2 = 128 rows of bar above and below.
    constexpr int32_t kScale = 64;
    constexpr int32_t kTop = (768 - kHeight * kScale) / 2;
    const auto at = [&](int32_t x, int32_t y) {
        return shown[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)];
    };
    int lit_bars = 0;
    for (int32_t x = 0; x < 1024; ++x) {
        // Samples the first and last screen rows plus the rows just outside the picture, y = 127
        // and y = 640, across the full width.
        for (int32_t y : {0, kTop - 1, kTop + kHeight * kScale, 767})
            lit_bars += at(x, y) != 0;
    }
    EXPECT_EQ(lit_bars, 0);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t want = frame[static_cast<size_t>(y * kWidth + x)];
            // Both the first and the last screen pixel of each 64 x 64 block must carry the source
            // pixel, so the scaling neither blends nor shifts.
            EXPECT_EQ(at(x * kScale, kTop + y * kScale), want) << x << "," << y;
            EXPECT_EQ(at(x * kScale + kScale - 1, kTop + y * kScale + kScale - 1), want)
                << x << "," << y;
        }
    }

    // A pointer over the picture's pixel (5, 3), as the screen reports it.
    SDL_Event motion{};
    motion.motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window.NativeHandle()));
    // This is the middle of block (5, 3): x = 5 * 64 + 32 = 352 and y = 128 + 192 + 32 = 352.
    motion.motion.x = 5 * kScale + kScale / 2;
    motion.motion.y = kTop + 3 * kScale + kScale / 2;
    SDL_PushEvent(&motion);
    TWindowEvent event;
    // The pushed screen position must come back divided into client coordinates: (352, 352)
    // becomes (5, 3).
    ASSERT_TRUE(window.WaitEvent(event, 100));
    EXPECT_EQ(event.kind, TWindowEvent::TKind::MouseMove);
    EXPECT_EQ(event.x, 5);
    EXPECT_EQ(event.y, 3);
}

TEST_F(SdlWindowTest, ReportsModesAndAThirtyTwoBitDesktop) {
    TSdlVideo video;
    TSdlWindow window("test", TSdlWindow::TFullScreenKind::Desktop);
    EXPECT_TRUE(window.Acquire());
    const auto modes = window.Modes();
    ASSERT_FALSE(modes.empty());
    EXPECT_GT(modes[0].Width, 0u);
    const auto desktop = window.DesktopFormat();
    ASSERT_TRUE(desktop.has_value());
    EXPECT_EQ(desktop->BitCount, 32u);
}

TEST_F(SdlWindowTest, UiFontRendersJapanese) {
    const auto font = OpenUiFont(12);
    // The test is skipped rather than failed when no suitable font is installed.
    if (!font)
        GTEST_SKIP() << "neither IPAPGothic nor IPAGothic is installed (fonts-ipafont-gothic)";
    EXPECT_GE(font->LineHeight(), 12);
    const TTextBitmap bitmap = font->Render("画面切替");
    // The rendered bitmap's width must agree with TextWidth for the same text.
    EXPECT_EQ(bitmap.width, font->TextWidth("画面切替"));
    EXPECT_GE(bitmap.width, 40);
    int inked = 0;
    for (uint8_t c : bitmap.coverage)
        inked += c > 128;
    EXPECT_GT(inked, 40);
    EXPECT_EQ(font->Render("").width, 0);
    // Malformed UTF-8 renders as replacement characters rather than reading past the text.
    EXPECT_GT(font->Render("\xE3\x81").width, 0);
}

}  // namespace
}  // namespace kiso::platform
