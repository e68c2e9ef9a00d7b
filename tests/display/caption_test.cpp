// Captions: text through the glyph cache (the box font, whose every pixel is known) and text
// made of cells cut from a picture; their sizes, drawings and save blocks.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../render/blend_oracle.h"
#include "base/cp932.h"
#include "base/errors.h"
#include "display/baselist.h"
#include "display/caption.h"
#include "display/imagecaption.h"
#include "display/imagecontext.h"
#include "display_helpers.h"
#include "platform/boxfont.h"
#include "render/blendmath.h"
#include "render/brimwriter.h"
#include "support/le_bytes.h"
#include "text/fontpixels.h"
#include "text/kswords.h"

namespace kiso {
namespace {

using test::Bytes;
using testing::GetInt;
using testing::GetStr;
using testing::NewBox;
using testing::NewControl;
using testing::PutControlBlock;
using testing::SetInt;
using testing::SetStr;

// Every Redraw fills the surface with this colour, so any other pixel was drawn by the control.
constexpr uint32_t kBackground = 0x40A0C8;
constexpr uint32_t kBoxColor = 0x00FF00;
constexpr int32_t kRed = 0x0000FF;  // 0x00BBGGRR
// This is the same red as it appears in a pixel of the 32-bit surface; Inked mixes toward this
// value.
constexpr uint32_t kRedPixel = 0xFF0000;
// The three cells of cells.brm, left to right.
constexpr uint32_t kCell[3] = {0x102030, 0x405060, 0x708090};

// A picture of 8 x 8 cells in a row, each cell one colour; later frames are flat grey.
std::string Cells(int count, std::initializer_list<int32_t> delays = {100}) {
    // Cells(3) is one 24 x 8 frame; Cells(3, {100, 100}) adds a flat 0x111111 frame, so two.brm
    // animates.
    TBrimFrameList list;
    int n = 0;
    for (int32_t delay : delays) {
        auto frame = std::make_unique<TBrimFrame>();
        frame->delay = delay;
        frame->picture = std::make_unique<TDIBX>(8 * count, 8, 32);
        // The first frame picks its colour by cell with x / 8 % 3. For example, x = 20 lies in
        // cell 2 and gets kCell[2], and a fourth cell would repeat kCell[0].
        for (int x = 0; x < 8 * count; ++x) {
            for (int y = 0; y < 8; ++y)
                frame->picture->SetPixel(x, y, n == 0 ? kCell[x / 8 % 3] : 0x111111u * n);
        }
        list.AddFrame(std::move(frame));
        // n counts frames, so only frame 0 gets the cell colours; frame n is 0x111111 times n.
        ++n;
    }
    return WriteBrim(list);
}

class CaptionTest : public ::testing::Test {
  protected:
    // The reader looks up files_ at call time, so files added later, including those a test
    // replaces, are what the cache decodes. files_ is declared before cache_, so it exists when
    // the reader is stored.
    CaptionTest()
        : cache_(
              [this](std::string_view name) {
                  const auto it = files_.find(std::string(name));
                  if (it == files_.end()) throw EKisoError("missing " + std::string(name));
                  return it->second;
              },
              0) {
        files_["cells.brm"] = Cells(3);
        files_["two.brm"] = Cells(3, {100, 100});
        text_.glyphs = &glyphs_;
        context_.cache = &cache_;
        context_.text = &text_;
        // Attaching the context gives the list's controls the picture cache and the glyph cache;
        // without it an image caption has no frames.
        TImageContext::Attach(list_.get(), &context_);
        list_->SetSize(64, 48);
        surface_.SetSize(64, 48, 32);
        surface_.Fill(kBackground);
    }
    // The list and its controls are destroyed before any other member, while the cache, the glyph
    // cache and the surface they use still exist.
    ~CaptionTest() override { list_.reset(); }

    // The default height of 24 matches the Covered mask, and the text is set after the font height
    // and colour.
    TKisoLabel& Label(const char* text, int32_t left = 0, int32_t top = 0, int32_t height = 24) {
        auto& label = dynamic_cast<TKisoLabel&>(
            NewControl(*list_, LT_LABEL, "label", &list_->ActiveBase(), left, top));
        SetInt(label, PR_FONTHEIGHT, height);
        SetInt(label, PR_FONTCOLOR, kRed);
        SetStr(label, PR_TEXT, text);
        return label;
    }

    // Each character of map takes the cell at its position in the map, for example A is 0, B is 1
    // and C is 2. PR_ALPHA is left unset, so it stays 0.
    TKisoCGLabel& ImageCaption(const char* map, const char* text, int32_t left = 0,
                               int32_t top = 0) {
        auto& caption = dynamic_cast<TKisoCGLabel&>(
            NewControl(*list_, LT_CGLABEL, "caption", &list_->ActiveBase(), left, top));
        SetStr(caption, PR_SOURCE, "cells.brm");
        SetStr(caption, PR_MAPTEXT, map);
        SetInt(caption, PR_GLYPHWIDTH, 8);
        SetInt(caption, PR_GLYPHHEIGHT, 8);
        SetStr(caption, PR_TEXT, text);
        return caption;
    }

    // Refilling first means each check sees only this control's drawing, not leftovers from an
    // earlier draw.
    void Redraw(TKisoControl& control) {
        surface_.Fill(kBackground);
        control.Draw(surface_);
    }

    // Compares every pixel of the surface with want(x, y).
    void ExpectPixels(const std::function<uint32_t(int x, int y)>& want, const std::string& what) {
        // Pixels are compared through Channels for the surface's own format, so the 16-bit stretch
        // case can use the same check. ASSERT leaves the function at the first mismatch instead of
        // reporting every pixel.
        const test::Channels ch{surface_.PixelFormat()};
        for (int y = 0; y < surface_.Height(); ++y) {
            for (int x = 0; x < surface_.Width(); ++x)
                ASSERT_TRUE(ch.Same(surface_.GetPixel(x, y), want(x, y)))
                    << what << " at " << x << "," << y << ": " << std::hex
                    << surface_.GetPixel(x, y) << " not " << want(x, y);
        }
    }

    platform::TBoxFont font_;
    TFontPixelManager glyphs_{&font_};
    TTextContext text_;
    std::map<std::string, std::string> files_;
    TBrimMan cache_;
    TImageContext context_;
    std::unique_ptr<TKisoBaseList> list_ = std::make_unique<TKisoBaseList>();
    TDIBX surface_;
};

// The mask of a half-width box-font character at 24 pixels without anti-aliasing: the 10 x 20
// box from (1, 2) of its 12-pixel cell, less its four corners.
bool Covered(int x, int y) {
    // Taking x modulo 12 repeats the mask for each character cell. For example, x = 13 gives cx =
    // 1, the left edge of the second character.
    const int cx = x % 12;
    if (x < 0 || y < 0 || cx < 1 || cx > 10 || y < 2 || y > 21) return false;
    // The four corners are cut. For example, (1, 2) is a corner and stays uncovered, while (1, 3)
    // on the same edge is covered.
    return !((cx == 1 || cx == 10) && (y == 2 || y == 21));
}

// A solid colour through a full mask at alpha 255 weighs 255 * 255 >> 8.
uint32_t Inked(uint32_t under, uint32_t ink = kRedPixel, uint32_t weight = 254) {
    // Callers pass other weights for partial alpha: alpha 100 gives 100 * 255 >> 8 = 99.
    const test::Channels ch{TPixelFormat::ForBitCount(32)};
    return ch.Mix(under, ink, weight);
}

TEST_F(CaptionTest, TheTextReadsBackAsLinesAndSizesTheCaption) {
    struct Case {
        const char* text;
        const char* read;
        int32_t lines;
        int32_t widest;  // in half-width characters of 6 pixels at size 12
    };
    // One trailing break ends the last line without adding a line, so "a\r\nbc\r\n" has 2 lines,
    // but a second break adds an empty line. Bare \r and \n each break a line and read back as
    // \r\n. The empty text has no lines and no size.
    const Case cases[] = {
        {"a\r\nbc\r\n", "a\r\nbc", 2, 2},
        {"a\r\n\r\n", "a\r\n", 2, 1},
        {"x\ry\nzzz", "x\r\ny\r\nzzz", 3, 3},
        {"", "", 0, 0},
    };
    TKisoLabel& label = Label("", 0, 0, 12);
    // The line space is added after every line, the last included, so 2 lines at height 12 measure
    // 2 * (12 + 3) = 30.
    SetInt(label, PR_LINESPACE, 3);
    for (const Case& c : cases) {
        SetStr(label, PR_TEXT, c.text);
        EXPECT_EQ(GetStr(label, PR_TEXT), c.read) << c.text;
        EXPECT_EQ(label.NaturalHeight(), c.lines * (12 + 3)) << c.text;
        EXPECT_EQ(label.Height(), c.lines * (12 + 3)) << c.text;
        EXPECT_EQ(label.Width(), c.widest * 6) << c.text;
    }
    // A double-byte character is one full-width character.
    SetStr(label, PR_TEXT, Utf8ToCp932("あa"));
    // The double-byte character counts as full width: 12 + 6 = 18.
    EXPECT_EQ(label.Width(), 12 + 6);

    // Writing the text it already shows changes nothing, so nothing is redrawn.
    SetStr(label, PR_TEXT, "a\r\nbc");
    // Clearing the dirty areas here makes the counts below reflect only the next two writes. The
    // first of those differs only by a trailing break, so it counts as the same text.
    list_->ClearDirty();
    SetStr(label, PR_TEXT, "a\r\nbc\r\n");
    EXPECT_EQ(list_->ActiveBase().Dirty().Count(), 0);
    SetStr(label, PR_TEXT, "a\r\nbd");
    EXPECT_GT(list_->ActiveBase().Dirty().Count(), 0);
}

TEST_F(CaptionTest, ZoomScalesTheNaturalSizeAndNeverFallsBelowOne) {
    TKisoLabel& label = Label("ab", 0, 0, 12);
    ASSERT_EQ(label.NaturalWidth(), 12);
    struct Case {
        int32_t zoom, read, width;
    };
    // Zoom is in 256ths: 512 doubles the 12-pixel width to 24 and 128 halves it to 6. Zero and
    // negative values read back as 1, which gives a width of 0. The height stays 12 because only
    // the X zoom changes.
    for (const Case& c : {Case{512, 512, 24}, Case{128, 128, 6}, Case{0, 1, 0}, Case{-5, 1, 0},
                          Case{256, 256, 12}}) {
        SetInt(label, PR_ZOOMX, c.zoom);
        EXPECT_EQ(GetInt(label, PR_ZOOMX), c.read) << c.zoom;
        EXPECT_EQ(label.Width(), c.width) << c.zoom;
        EXPECT_EQ(label.Height(), 12) << c.zoom;
    }
    SetInt(label, PR_ZOOMY, 512);
    EXPECT_EQ(label.Height(), 24);
    // A new text keeps both zooms.
    SetStr(label, PR_TEXT, "abc");
    // The new text is measured again under the kept X zoom of 256, giving 3 * 6 = 18, and its
    // height stays doubled.
    EXPECT_EQ(label.Width(), 18);
    EXPECT_EQ(label.Height(), 24);
}

TEST_F(CaptionTest, LinesAreAlignedInTheNaturalWidth) {
    struct Case {
        int32_t align;
        TRect first;  // the painted part of "A" above "AA"
    };
    // The natural width is 24, from "AA". The lone A shifts by 0, 6 or 12 for alignments 0, 1 and
    // 2, and its painted part spans columns 1 to 11 of its cell.
    for (const Case& c :
         {Case{0, {1, 2, 11, 22}}, Case{1, {7, 2, 17, 22}}, Case{2, {13, 2, 23, 22}}}) {
        TKisoLabel& label = Label("A\r\nAA");
        SetInt(label, PR_HALIGN, c.align);
        ASSERT_EQ(label.LineRects().size(), 2u);
        EXPECT_EQ(label.LineRects()[0], c.first) << c.align;
        // The second line starts 24 pixels down, so its painted part begins at y = 24 + 2, and
        // "AA" paints from 1 to 12 + 11.
        EXPECT_EQ(label.LineRects()[1], (TRect{1, 26, 23, 46})) << c.align;
        list_->Release(label);
    }
}

TEST_F(CaptionTest, AntiAliasingChoosesTheGlyphQuality) {
    TKisoLabel& label = Label("A");
    // A corner of the box, an edge and the inside: gray coverage 64, 128 and 255.
    auto mask = [&](int x, int y) { return label.MaskSurface().GetPixel(x, y); };
    // Without anti-aliasing the mask is all or nothing, so the cut corner is 0 and the edge is
    // fully on, as Covered says.
    EXPECT_EQ(mask(1, 2), 0u);
    EXPECT_EQ(mask(1, 3), 255u);
    EXPECT_EQ(mask(2, 3), 255u);
    SetInt(label, PR_ANTIALIAS, 1);
    // Through the 65 levels: (v * 64 + 127) / 255, then the level's coverage.
    EXPECT_EQ(mask(1, 2), 79u);
    EXPECT_EQ(mask(1, 3), 143u);
    EXPECT_EQ(mask(2, 3), 255u);
}

TEST_F(CaptionTest, AtItsNaturalSizeTheMaskCoversASolidColourUnflipped) {
    // "AA" over "A": mirrored, the lone A would move to the right.
    TKisoLabel& label = Label("AA\r\nA", 5, 6);
    for (bool flipped : {false, true}) {
        if (flipped) {
            SetInt(label, PR_FLIPH, 1);
            SetInt(label, PR_LEFT, 5 + 23);  // the flipped anchor is the right edge
        }
        // The screen left stays 5 in both passes, and the expected pixels are the same: at the
        // natural size the flip does not mirror the mask.
        ASSERT_EQ(label.GetScreenLeft(), 5);
        Redraw(label);
        ExpectPixels(
            [](int x, int y) {
                const int lx = x - 5, ly = y - 6;
                // The first line is 24 high and holds two characters. The second line starts 24
                // rows down and holds one character, so only lx < 12 is inked there.
                const bool inked =
                    ly < 24 ? lx < 24 && Covered(lx, ly) : lx < 12 && Covered(lx, ly - 24);
                return inked ? Inked(kBackground) : kBackground;
            },
            flipped ? "flipped" : "plain");
    }
    SetInt(label, PR_ALPHA, 100);
    Redraw(label);
    // Mask pixel (2, 3) is fully covered, so alpha 100 alone sets its weight, 99.
    EXPECT_TRUE(test::Channels{surface_.PixelFormat()}.Same(
        surface_.GetPixel(5 + 2, 6 + 3), Inked(kBackground, kRedPixel, 100 * 255 >> 8)));
}

TEST_F(CaptionTest, ASizeOtherThanTheNaturalOneStretchesWithTheFlipsAndTheAlphaRule) {
    struct Case {
        int32_t alpha;
        bool flip;
        int bits;
    };
    // The cases cover a plain draw, a mirrored draw, an alpha above 255 and a 16-bit surface, all
    // at double width.
    const Case cases[] = {{255, false, 32}, {255, true, 32}, {300, false, 32}, {255, false, 16}};
    for (const Case& c : cases) {
        surface_.SetSize(64, 48, c.bits);
        const test::Channels ch{surface_.PixelFormat()};
        TKisoLabel& label = Label("A", 2, 3);
        SetInt(label, PR_ZOOMX, 512);
        SetInt(label, PR_ALPHA, c.alpha);
        if (c.flip) {
            SetInt(label, PR_FLIPH, 1);
            SetInt(label, PR_LEFT, 2 + 23);
        }
        ASSERT_EQ(label.Width(), 24);
        ASSERT_EQ(label.GetScreenLeft(), 2);
        // Both the fill and the expected colours go through ColorToPixel, so the same expectations
        // hold for the 16-bit surface.
        surface_.Fill(surface_.ColorToPixel(0xC8A040));
        const uint32_t under = surface_.ColorToPixel(0xC8A040);
        const uint32_t red = surface_.ColorToPixel(kRed);
        label.Draw(surface_);
        ExpectPixels(
            [&](int x, int y) {
                const int lx = x - 2, ly = y - 3;
                if (lx < 0 || lx >= 24 || ly < 0 || ly >= 24) return under;
                // Each source column covers two screen columns; mirrored, screen column 0 reads
                // source column 11.
                const int sx = c.flip ? 11 - lx / 2 : lx / 2;
                if (!Covered(sx, ly)) return under;
                // Above 255, the red is added through MaskedWeight(44, 255) instead of being mixed
                // at weight 254.
                return c.alpha > 255 ? ch.Add(under, red, blend::MaskedWeight(44, 255))
                                     : ch.Mix(under, red, 254);
            },
            "alpha " + std::to_string(c.alpha) + (c.flip ? " flipped" : "") + " bits " +
                std::to_string(c.bits));
        // Each case releases its label so the next case's label is the only one drawn.
        list_->Release(label);
    }
}

TEST_F(CaptionTest, ATurnedCaptionDrawsAndHitsLikeATurnedImage) {
    TKisoLabel& label = Label("A", 30, 10);
    SetInt(label, PR_ANGLE, 64);
    // Mask (x, y) lands on (30 - y, 10 + x).
    const TRect r = label.GetScreenRect();
    // A quarter turn swaps the sides: the 12 x 24 mask covers 24 columns ending at x = 30 and 12
    // rows down from y = 10.
    EXPECT_EQ(r, (TRect{30 - 23, 10, 31, 10 + 12}));
    Redraw(label);
    ExpectPixels(
        [](int x, int y) {
            // The check maps each screen pixel back to the mask, the inverse of the mapping above.
            const int sx = y - 10, sy = 30 - x;
            return sx >= 0 && sx < 12 && Covered(sx, sy) ? Inked(kBackground) : kBackground;
        },
        "quarter turn");
    EXPECT_EQ(list_->ActiveBase().HitTest(30 - 5, 10 + 5, {IM_NONE}), &label);
    // Column 31 lies just past the turned rectangle, so the hit falls through to the base.
    EXPECT_EQ(list_->ActiveBase().HitTest(31, 10 + 5, {IM_NONE}), &list_->ActiveBase());
}

TEST_F(CaptionTest, WithoutLinesOrAlphaNeitherTheCaptionNorItsChildrenDraw) {
    TKisoLabel& label = Label("A", 0, 0);
    // Covered(0, 0) is false, so screen pixel (0, 0) shows only whether the child box was drawn.
    TKisoControl& box = NewBox(*list_, "box", &label, 0, 0, 4, 4);
    SetInt(box, PR_COLOR, static_cast<int32_t>(kBoxColor));
    auto box_drawn = [&] { return surface_.GetPixel(0, 0) == kBoxColor; };
    Redraw(label);
    EXPECT_TRUE(box_drawn());
    SetInt(label, PR_ALPHA, 0);
    Redraw(label);
    // At alpha 0 the children are skipped along with the caption.
    EXPECT_FALSE(box_drawn());
    SetInt(label, PR_ALPHA, 255);
    SetStr(label, PR_TEXT, "");
    // An explicit size does not help an empty text: with no lines, the child still is not drawn.
    SetInt(label, PR_WIDTH, 10);
    SetInt(label, PR_HEIGHT, 10);
    Redraw(label);
    EXPECT_FALSE(box_drawn());
}

TEST_F(CaptionTest, WithoutAGlyphCacheCaptionsDrawNothing) {
    // The label is tried first with a text context that has no glyph cache, then with no text
    // context at all.
    for (TTextContext* text : {&text_, static_cast<TTextContext*>(nullptr)}) {
        TTextContext no_glyphs;
        context_.text = text ? &no_glyphs : nullptr;
        TKisoLabel& label = Label("AB\r\nC", 1, 1);
        SetInt(label, PR_ZOOMX, 512);
        // Zoom and angle are set so that the stretched and turned paths are also shown drawing
        // nothing.
        SetInt(label, PR_ANGLE, 10);
        EXPECT_EQ(label.NaturalWidth(), 0);
        EXPECT_TRUE(label.MaskSurface().IsEmpty());
        Redraw(label);
        ExpectPixels([](int, int) { return kBackground; }, "no glyphs");
        list_->Release(label);
    }
    // Detaching the context leaves the image caption without the picture cache, so it has no
    // frames to draw.
    TImageContext::Attach(list_.get(), nullptr);
    TKisoCGLabel& caption = ImageCaption("ABC", "CAB");
    SetInt(caption, PR_ALPHA, 255);
    EXPECT_EQ(caption.Frames().Count(), 0);
    Redraw(caption);
    ExpectPixels([](int, int) { return kBackground; }, "no cache");
}

// --- Image captions

TEST_F(CaptionTest, AnImageCaptionFindsItsCellsByCharacter) {
    struct Case {
        const char* map;
        const char* text;
        std::vector<TIntArray> rows;
    };
    const std::string i = Utf8ToCp932("い"), half_bracket = Utf8ToCp932("｢");
    // These asserts pin the byte values the cases below rely on: one character of two bytes and
    // one of a single byte.
    ASSERT_EQ(i, "\x82\xA2");
    ASSERT_EQ(half_bracket, "\xA2");
    // Characters missing from the map get -1, and a character mapped twice takes its first
    // position: "ABA" gives A the index 0.
    const Case cases[] = {
        {"ABC", "CAX", {{2, 0, -1}}},
        {"ABC", "A\r\nBC\r\n", {{0}, {1, 2}}},
        {"ABA", "A", {{0}}},
        // Counted in characters, not bytes.
        {"\x82\xA0\x82\xA2"
         "A",
         "A\x82\xA2",
         {{2, 1}}},
        // Never matched against the second byte of a double-byte character.
        {"\x82\xA2X\xA2", "\xA2X", {{2, 1}}},
        {"\x82\xA2", "\xA2", {{-1}}},
    };
    TKisoCGLabel& caption = ImageCaption("", "");
    for (const Case& c : cases) {
        SetStr(caption, PR_MAPTEXT, c.map);
        SetStr(caption, PR_TEXT, c.text);
        EXPECT_EQ(caption.GlyphRows(), c.rows) << c.text;
    }
}

TEST_F(CaptionTest, AnImageCaptionDrawsItsCellsAndLeavesGapsForOthers) {
    TKisoCGLabel& caption = ImageCaption("ABC", "CAX", 4, 5);
    // The caption is three cells wide even though X has no cell; its gap still takes up room.
    EXPECT_EQ(caption.Width(), 24);
    EXPECT_EQ(caption.Height(), 8);
    // Created without PR_ALPHA: no glyphs.
    EXPECT_EQ(GetInt(caption, PR_ALPHA), 0);
    Redraw(caption);
    ExpectPixels([](int, int) { return kBackground; }, "alpha 0");

    const test::Channels ch{surface_.PixelFormat()};
    struct Case {
        int32_t alpha;
        std::function<uint32_t(uint32_t d, uint32_t s)> expect;
    };
    // Alpha 255 copies the cell, 128 mixes it, 300 adds it, and 512 leaves the background
    // untouched.
    const Case cases[] = {
        {255, [](uint32_t, uint32_t s) { return s; }},
        {128, [&](uint32_t d, uint32_t s) { return ch.Mix(d, s, 128); }},
        {300, [&](uint32_t d, uint32_t s) { return ch.Add(d, s, 44); }},
        {512, [](uint32_t d, uint32_t) { return d; }},
    };
    for (const Case& c : cases) {
        SetInt(caption, PR_ALPHA, c.alpha);
        Redraw(caption);
        ExpectPixels(
            [&](int x, int y) {
                // Only 16 columns show: C, then A. X's cell, columns 20 to 27, stays background.
                if (y < 5 || y >= 13 || x < 4 || x >= 4 + 16) return kBackground;
                // Columns 4 to 11 hold C, the third cell; the next eight hold A.
                return c.expect(kBackground, x < 12 ? kCell[2] : kCell[0]);
            },
            "alpha " + std::to_string(c.alpha));
    }
}

TEST_F(CaptionTest, ImageCaptionRowsAreAlignedAndSpaced) {
    TKisoCGLabel& caption = ImageCaption("ABC", "A\r\nBBC", 0, 0);
    SetInt(caption, PR_ALPHA, 255);
    SetInt(caption, PR_LINESPACE, 2);
    // The width comes from the widest row, "BBC", and the height is two rows of 8 plus a line
    // space of 2.
    EXPECT_EQ(caption.Width(), 24);
    EXPECT_EQ(caption.Height(), 8 + 2 + 8);
    struct Case {
        int32_t align, start;  // where the lone A begins
    };
    // Within the 24-pixel width, the lone A starts at 0, 8 or 16 for left, centre and right.
    for (const Case& c : {Case{0, 0}, Case{1, 8}, Case{2, 16}}) {
        SetInt(caption, PR_HALIGN, c.align);
        Redraw(caption);
        ExpectPixels(
            [&](int x, int y) {
                if (y < 8) return x >= c.start && x < c.start + 8 ? kCell[0] : kBackground;
                if (y < 10 || y >= 18 || x >= 24) return kBackground;
                return x < 16 ? kCell[1] : kCell[2];
            },
            "align " + std::to_string(c.align));
    }
}

TEST_F(CaptionTest, ImageCaptionCellsOutsideThePictureAndTooNarrowPictures) {
    TKisoCGLabel& caption = ImageCaption("ABCD", "DA", 0, 0);
    SetInt(caption, PR_ALPHA, 255);
    TKisoControl& box = NewBox(*list_, "box", &caption, 0, 0, 2, 2);
    SetInt(box, PR_COLOR, static_cast<int32_t>(kBoxColor));
    Redraw(caption);
    // D is the fourth cell of a picture of three: a gap, then A.
    EXPECT_EQ(surface_.GetPixel(5, 5), kBackground);
    EXPECT_EQ(surface_.GetPixel(8, 5), kCell[0]);
    EXPECT_EQ(surface_.GetPixel(0, 0), kBoxColor);
    // Cells higher than the picture: none to cut, the children still drawn.
    SetInt(caption, PR_GLYPHHEIGHT, 9);
    Redraw(caption);
    EXPECT_EQ(surface_.GetPixel(8, 5), kBackground);
    EXPECT_EQ(surface_.GetPixel(0, 0), kBoxColor);
    // Cells wider than the picture: nothing at all.
    SetInt(caption, PR_GLYPHWIDTH, 25);
    Redraw(caption);
    EXPECT_EQ(surface_.GetPixel(0, 0), kBackground);
    SetInt(caption, PR_GLYPHWIDTH, 0);
    // A width of zero reads back as 1.
    EXPECT_EQ(GetInt(caption, PR_GLYPHWIDTH), 1);
}

TEST_F(CaptionTest, ImageCaptionFramesAnimateUntilPaused) {
    TKisoCGLabel& caption = ImageCaption("ABC", "A");
    // These are the picture's own size, 24 x 8, before any cutting into cells.
    EXPECT_EQ(GetInt(caption, PR_ORIGWIDTH), 24);
    EXPECT_EQ(GetInt(caption, PR_ORIGHEIGHT), 8);
    EXPECT_EQ(GetInt(caption, PR_PLAYING), 1);
    SetStr(caption, PR_SOURCE, "two.brm");
    // Each update adds 60 ms. The first update reaches 60 of the 100 ms frame and changes nothing,
    // and the second reaches 120, moves to frame 1 and marks the area dirty.
    context_.frame_elapsed_ms = 60;
    list_->ClearDirty();
    caption.Update();
    EXPECT_EQ(caption.Frames().Index(), 0);
    EXPECT_EQ(list_->ActiveBase().Dirty().Count(), 0);
    caption.Update();
    EXPECT_EQ(caption.Frames().Index(), 1);
    EXPECT_GT(list_->ActiveBase().Dirty().Count(), 0);
    // The animation pause and the control pause each stop playback; the first holds the frame
    // through four more updates.
    SetInt(caption, PR_ANIPAUSED, 1);
    EXPECT_EQ(GetInt(caption, PR_PLAYING), 0);
    for (int i = 0; i < 4; ++i)
        caption.Update();
    EXPECT_EQ(caption.Frames().Index(), 1);
    SetInt(caption, PR_ANIPAUSED, 0);
    SetInt(caption, PR_PAUSED, 1);
    EXPECT_EQ(GetInt(caption, PR_PLAYING), 0);
    EXPECT_TRUE(caption.IsPaused());
    // An empty source drops the picture, so the original size reads 0 and nothing is drawn.
    SetStr(caption, PR_SOURCE, "");
    EXPECT_EQ(GetInt(caption, PR_ORIGWIDTH), 0);
    Redraw(caption);
    ExpectPixels([](int, int) { return kBackground; }, "no frame");
}

// --- Save blocks

std::string Save(const TKisoObject& object) {
    std::string out;
    TByteWriter writer(out);
    object.SaveToStream(writer);
    return out;
}

TEST_F(CaptionTest, CaptionSaveBlocksAtEveryVersion) {
    struct Case {
        int32_t version;
        int32_t zoom_y;  // read, or the default
        std::string idle;
    };
    for (const Case& c : {Case{103, 256, ""}, Case{104, 512, "idle"}, Case{138, 512, "idle"}}) {
        Bytes b;
        // A zoom X of 512 and zoom Y of 512 make the "A" of 24 pixels 24 x 48.
        PutControlBlock(b, "cap", 24, c.version > 103 ? 48 : 24, c.version);
        b.Str("Box").I32(24).I32(0).U8(kStyleBold).I32(200).I32(kRed).U8(2).U8(0).U8(1).U8(0);
        b.I32(0).I32(512).Str("A");
        // The fields after the text exist only from version 104; at version 103 the zoom Y keeps
        // its default.
        if (c.version > 103) b.Str("idle").Str("walk.kmt").U8(1).U8(0).Str("end").U8(1).I32(512);
        TKisoControl& label = NewControl(*list_, LT_LABEL, "x", nullptr);
        TByteReader in(b.out, "save.dat");
        label.LoadFromStream(in, c.version);
        // Nothing left to read shows the block was read with exactly the layout of its version.
        EXPECT_EQ(in.Remaining(), 0u) << c.version;
        EXPECT_EQ(GetStr(label, PR_FONTNAME), "Box");
        EXPECT_EQ(GetInt(label, PR_FONTSTYLE), kStyleBold);
        EXPECT_EQ(GetInt(label, PR_ALPHA), 200);
        EXPECT_EQ(GetInt(label, PR_HALIGN), 2);
        EXPECT_EQ(GetInt(label, PR_FLIPH), 1);
        EXPECT_EQ(GetInt(label, PR_ZOOMY), c.zoom_y) << c.version;
        EXPECT_EQ(GetStr(label, PR_ONIDLE), c.idle) << c.version;
        // Rendered again as it is read, both zooms applied.
        EXPECT_EQ(label.Width(), 24);
        // The height is 24 * 512 / 256 = 48 from version 104, and 24 at 103.
        EXPECT_EQ(label.Height(), 24 * c.zoom_y / 256) << c.version;
        if (c.version == 138) {
            EXPECT_EQ(GetStr(label, PR_SOURCE), "walk.kmt");
            EXPECT_EQ(GetStr(label, PR_ONPLAYEND), "end");
            EXPECT_EQ(GetInt(label, PR_PAUSED), 1);
            EXPECT_EQ(Save(label), b.out);
        }
        list_->Release(label);
    }
}

TEST_F(CaptionTest, ImageCaptionSaveBlocksAtEveryVersion) {
    for (int32_t version : {124, 125, 138}) {
        Bytes b;
        PutControlBlock(b, "cg", 16, 8 + 3 + 8, version);
        b.Str("cells.brm").Str("AB\r\nC").Str("ABC").I32(8).I32(8).I32(3).U8(1).U8(1).I32(255);
        // The idle handler is stored only from version 125, so at 124 it reads back empty.
        if (version > 124) b.Str("idle");
        TKisoControl& caption = NewControl(*list_, LT_CGLABEL, "x", nullptr);
        TByteReader in(b.out, "save.dat");
        caption.LoadFromStream(in, version);
        EXPECT_EQ(in.Remaining(), 0u) << version;
        EXPECT_EQ(GetStr(caption, PR_ONIDLE), version > 124 ? "idle" : "") << version;
        // The picture is 24 wide, while the caption's width, 16, comes from its widest row, "AB".
        EXPECT_EQ(GetInt(caption, PR_ORIGWIDTH), 24) << version;
        EXPECT_EQ(caption.Width(), 16);
        EXPECT_EQ(caption.Height(), 8 + 3 + 8);
        EXPECT_EQ(dynamic_cast<TKisoCGLabel&>(caption).GlyphRows(),
                  (std::vector<TIntArray>{{0, 1}, {2}}));
        if (version == 138) {
            EXPECT_EQ(Save(caption), b.out);
        }
        list_->Release(caption);
    }
    // Cells of no size in the data are a pixel.
    Bytes b;
    PutControlBlock(b, "cg", 0, 0, 138);
    // The zero width and the height of -3 in the data are both read back as 1.
    b.Str("").Str("A").Str("A").I32(0).I32(-3).I32(0).U8(0).U8(0).I32(0).Str("");
    TKisoControl& caption = NewControl(*list_, LT_CGLABEL, "x", nullptr);
    TByteReader in(b.out, "save.dat");
    caption.LoadFromStream(in, 138);
    EXPECT_EQ(GetInt(caption, PR_GLYPHWIDTH), 1);
    EXPECT_EQ(GetInt(caption, PR_GLYPHHEIGHT), 1);
}

TEST_F(CaptionTest, SaveLoadSaveGivesTheSameBytes) {
    // The label gets mostly non-default settings and a child box, so the saved block carries more
    // than defaults.
    TKisoLabel& label = Label("a\r\nbc", 3, 4);
    SetStr(label, PR_FONTNAME, "");
    SetInt(label, PR_LINESPACE, -2);
    SetInt(label, PR_FONTSTYLE, 0x1F);
    SetInt(label, PR_ANTIALIAS, 1);
    SetInt(label, PR_ANGLE, 9);
    SetInt(label, PR_FLIPV, 1);
    SetInt(label, PR_ZOOMX, 300);
    SetInt(label, PR_ZOOMY, 100);
    SetStr(label, PR_SOURCE, "move.kmt");
    SetInt(label, PR_REPEAT, 1);
    SetInt(label, PR_AUTOSCRAP, 1);
    SetStr(label, PR_ONIDLE, "idle");
    NewBox(*list_, "child", &label, 1, 1, 2, 2);
    TKisoCGLabel& caption = ImageCaption(Utf8ToCp932("あいう").c_str(), Utf8ToCp932("いX").c_str());
    // Alpha 400 and a paused state are set on the image caption, so its save block also holds
    // values that differ from the defaults.
    SetInt(caption, PR_ALPHA, 400);
    SetInt(caption, PR_HALIGN, 2);
    SetInt(caption, PR_PAUSED, 1);
    for (TKisoControl* original : std::initializer_list<TKisoControl*>{&label, &caption}) {
        const std::string bytes = Save(*original);
        TKisoControl& copy = NewControl(*list_, original->Kind(), "copy", nullptr);
        TByteReader in(bytes, "save.dat");
        copy.LoadFromStream(in, 138);
        EXPECT_EQ(in.Remaining(), 0u);
        EXPECT_EQ(copy.Width(), original->Width());
        EXPECT_EQ(copy.Height(), original->Height());
        // The copy must measure the same and save the same bytes, which shows that nothing read is
        // lost or derived differently.
        EXPECT_EQ(Save(copy), bytes) << int(original->Kind());
    }
}

// Reading PR_TEXT drops the final line break, so an empty last line would be lost if the save
// block held that text; the block keeps it.
TEST_F(CaptionTest, AnEmptyLastLineSurvivesASave) {
    // Each text ends in one or more empty lines, which reading PR_TEXT back does not show.
    for (const char* text : {"a\r\n\r\n", "\r\n", "a\r\n\r\n\r\n"}) {
        TKisoLabel& label = Label(text, 0, 0, 12);
        const std::string bytes = Save(label);
        auto& copy = dynamic_cast<TKisoLabel&>(NewControl(*list_, LT_LABEL, "copy", nullptr));
        TByteReader in(bytes, "save.dat");
        copy.LoadFromStream(in, 138);
        // An equal natural height shows that the copy kept the empty last line.
        EXPECT_EQ(copy.NaturalHeight(), label.NaturalHeight()) << text;
        EXPECT_EQ(GetStr(copy, PR_TEXT), GetStr(label, PR_TEXT)) << text;
        EXPECT_EQ(Save(copy), bytes) << text;
        list_->Release(copy);
        list_->Release(label);
    }
}

}  // namespace
}  // namespace kiso
