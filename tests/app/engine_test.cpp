/*
 * Checks TEngine built from a test environment: the frame clock driven by Advance, and a one-time
 * warning when the font backend has no font. EngineTest::MakeEngine wires in a manual clock, a
 * fixed wall clock and a temporary game folder. It also installs a message hook that records each
 * message as UTF-8 in messages_, which the tests then count.
 */
#include "app/engine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/cp932.h"
#include "platform/fontbackend.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

class EngineTest : public ::testing::Test {
  protected:
    // Passing no backend leaves environment.fonts null, which the last test relies on to get an
    // engine that says nothing about fonts.
    std::unique_ptr<TEngine> MakeEngine(platform::IFontBackend* fonts = nullptr) {
        TEngineEnvironment environment;
        environment.fonts = fonts;
        environment.show_message = [this](std::string_view text, std::string_view, TMsgIcon,
                                          TMsgButtons) {
            messages_.push_back(Cp932ToUtf8(text));
            return TMsgAnswer::Ok;
        };
        environment.pc_clock = &clock_;
        environment.wall_clock = &wall_clock_;
        environment.media_roots = std::make_unique<platform::TFixedMediaRoots>();
        environment.paths = {dir_.path().string()};
        return std::make_unique<TEngine>(std::move(environment));
    }

    int32_t Variable(TEngine& engine, const char* name) {
        // Find's result is used without a check, so name must be a variable the engine already
        // has.
        return engine.ParamMan().Find(name)->GetInt();
    }

    test::TempDir dir_;
    std::vector<std::string> messages_;
    platform::TManualClock clock_;
    platform::TFixedWallClock wall_clock_;
};

TEST_F(EngineTest, ClockCountsFramesAndDropsStalls) {
    auto engine = MakeEngine();
    for (int i = 0; i < 200; ++i)
        engine->Advance(15);
    EXPECT_EQ(Variable(*engine, "@TickCount"), 3000);

    // A gap of 300 ms or more is not a frame at all; 299 still is.
    for (uint32_t delta : {15u, 300u, 15u, 299u, 100000u})
        engine->Advance(delta);
    // Traced: 200 frames of 15 give 3000; then 15 counts, 300 is dropped, 15 and 299 count, and
    // 100000 is dropped, for 3329.
    EXPECT_EQ(Variable(*engine, "@TickCount"), 3000 + 15 + 15 + 299);
    // The dropped 100000 leaves the last counted delta, 299, as the frame delta.
    EXPECT_EQ(engine->FrameDelta(), 299);
}

// Fonts that are not there: text draws nothing, and the player says so once, at start.
class NoFonts : public platform::IFontBackend {
  public:
    bool HasFont() const override { return false; }
    std::string ResolveFace(std::string_view) override { return {}; }
    bool SelectFont(std::string_view, int32_t, uint8_t) override { return false; }
    const platform::TFontMetrics& Metrics() const override { return metrics_; }
    bool RenderGlyph(char32_t, platform::TGlyphMode, platform::TGlyphImage&) override {
        return false;
    }
    bool CharAbcWidths(char32_t, platform::TAbcWidths&) override { return false; }

  private:
    platform::TFontMetrics metrics_;
};

TEST_F(EngineTest, WithoutAnyFontThePlayerSaysSoOnceAndDrawsNoText) {
    NoFonts fonts;
    auto engine = MakeEngine(&fonts);
    // Messages are compared after Cp932ToUtf8, so the expected text is written in UTF-8.
    const std::string no_font = "文字を描くフォントが見つかりません。文字は表示されません。";
    EXPECT_EQ(std::count(messages_.begin(), messages_.end(), no_font), 1);
    TKsWord text(&engine->TextContext());
    text.PageWidth = 100;
    text.PageHeight = 40;
    text.ParseMarkup({"abc"});
    TWdPages pages;
    text.LayoutPages(pages, 0, -1);
    pages[0]->Render(true);
    for (int x = 0; x < 100; ++x)
        EXPECT_EQ(text.MaskSurface.GetPixel(x, 6), 0u);
    for (int i = 0; i < 100; ++i)
        engine->Advance(15);
    EXPECT_EQ(std::count(messages_.begin(), messages_.end(), no_font), 1);
    // Without a backend at all (a test or tool that draws no text) nothing is said.
    messages_.clear();
    // This engine has no backend at all, so it must add no font message to the cleared list.
    MakeEngine();
    EXPECT_EQ(std::count(messages_.begin(), messages_.end(), no_font), 0);
}

}  // namespace
}  // namespace kiso
