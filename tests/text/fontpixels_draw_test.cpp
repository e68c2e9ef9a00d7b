// Compositing glyphs with the box font: pixels worked out by hand, and a literal step-by-step
// reference the drawing code must match on random ground at every depth, with the box font and
// with a real one.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <string>

#include "base/cp932.h"
#include "base/sjis.h"
#include "platform/boxfont.h"
#include "platform/sdl/ftfontbackend.h"
#include "render/dibx.h"
#include "text/fontpixels.h"

namespace kiso {
namespace {

constexpr const char* kFace = "Box";

// A colour surface of the tested depth and an 8-bit mask of the same size: the pair DrawInto
// composites into, with colour in one and coverage in the other.
struct Surfaces {
    TDIBX color;
    TDIBX mask;
    Surfaces(int w, int h, int bits) : color(w, h, bits), mask(w, h, 8) {}
};

// A 1 x 1 glyph of coverage 79: the half-width "A" of the box font at size 5 (a corner pixel,
// gray 64, at quality 3). In a 5 x 5 cell at (10, 10) it is centred to x 13 + border, y 12 +
// border.
const TFontPixel* Dot(TFontPixelManager& cache) {
    const TFontPixel* dot = cache.GetGlyph('A', kFace, 0, 5);
    EXPECT_EQ(dot->Bitmap->Width(), 1);
    EXPECT_EQ(dot->Bitmap->GetPixel(0, 0), 79u);
    return dot;
}

TEST(GlyphDraw, BorderTwoStampsTwentyFourOffsetsThenTheTextOnTop) {
    platform::TBoxFont font;
    TFontPixelManager cache(&font);
    const TFontPixel* dot = Dot(cache);
    Surfaces s(32, 32, 32);
    TRect area;
    dot->DrawInto(s.color, s.mask, area, 0, 0xFF8040, 0x102030, false, false, 0, 2,
                  {10, 10, 15, 15});
    // The dot sits at (13, 12), and the area adds 2b + d = 4 to its 1 x 1 size on each axis.
    EXPECT_EQ(area, (TRect{13, 12, 18, 17}));
    for (int y = 10; y < 20; ++y) {
        for (int x = 10; x < 20; ++x) {
            const bool ring = x >= 13 && x < 18 && y >= 12 && y < 17;
            const bool centre = x == 15 && y == 14;
            // One over step on a clear pixel: m := 79, c := (255 x) >> 8. The centre: mask
            // hard, then the two colours mixed by 79.
            const uint32_t want_m = centre ? 255 : ring ? 79 : 0;
            // Centre red is (0x10 x 79 + 0xFF x 176) >> 8 = 180, green (32 x 79 + 128 x 176) >> 8
            // = 97, blue (48 x 79 + 64 x 176) >> 8 = 58; ring red is 255 x 255 >> 8 = 254.
            const uint32_t want_c = centre ? 0xB4613A : ring ? 0xFE7F3F : 0;
            EXPECT_EQ(s.mask.GetPixel(x, y), want_m) << x << "," << y;
            EXPECT_EQ(s.color.GetPixel(x, y), want_c) << x << "," << y;
        }
    }
}

TEST(GlyphDraw, OverAndTwoColourAtSixteenBits) {
    platform::TBoxFont font;
    TFontPixelManager cache(&font);
    const TFontPixel* dot = Dot(cache);
    // Shadow 1, no border: the shadow solid at (14, 13), then the text over the old mask 100:
    // m := 100 + 79 * 155 / 255 = 148, t := 79 * 255 / 148 = 136, each 5- or 6-bit channel
    // (x t + c (255 - t)) >> 8: red 31 -> 16, green 63 -> 29, blue 31 -> 14.
    Surfaces s(32, 32, 16);
    s.color.Fill(0x07FF);
    s.mask.Fill(100);
    TRect area;
    dot->DrawInto(s.color, s.mask, area, 0x1234, 0, 0xF800, false, false, 1, 0, {10, 10, 15, 15});
    EXPECT_EQ(area, (TRect{13, 12, 15, 14}));
    EXPECT_EQ(s.mask.GetPixel(13, 12), 148u);
    EXPECT_EQ(s.color.GetPixel(13, 12), 0x83AEu);
    // The shadow pixel takes the shadow colour outright and keeps the larger of the old mask 100
    // and the coverage 79.
    EXPECT_EQ(s.mask.GetPixel(14, 13), 100u);
    EXPECT_EQ(s.color.GetPixel(14, 13), 0x1234u);
    EXPECT_EQ(s.color.GetPixel(12, 12), 0x07FFu);

    // Border 1: the centre mixes text red and border blue by 79: red 31 * 79 >> 8 = 9, blue
    // 31 * 176 >> 8 = 21.
    Surfaces t(32, 32, 16);
    dot->DrawInto(t.color, t.mask, area, 0, 0x001F, 0xF800, false, false, 0, 1, {10, 10, 15, 15});
    EXPECT_EQ(t.mask.GetPixel(14, 13), 255u);
    EXPECT_EQ(t.color.GetPixel(14, 13), 0x4815u);
}

TEST(GlyphDraw, UnderlinesOfEqualGlyphsRunOnAndStopShadowShortAtTheEnds) {
    platform::TBoxFont font;
    TFontPixelManager cache(&font);
    const TFontPixel* a = cache.GetGlyph('A', kFace, kStyleUnderline, 24);
    ASSERT_EQ(a->UnderlineSize, 2);
    const uint32_t sc = 0x000001, bc = 0x000002, tc = 0x000003;
    Surfaces s(80, 32, 32);
    for (int i = 0; i < 3; ++i) {
        TRect area;
        // Only the last cell gets next and only the first gets prev, so the last cell's text and
        // border bars stop d = 2 short, and the first cell's shadow bar starts d = 2 in.
        a->DrawInto(s.color, s.mask, area, sc, bc, tc, i == 2, i == 0, 2, 1,
                    {24 * i, 0, 24 * i + 24, 32});
    }
    // Cells 32 high, border 1, shadow 2, underline 2: text bar rows 27-28, border bars rows 26
    // and 29, all ending 2 short of x 72; shadow bar rows 28-31 from x 2 to 72.
    const auto expect_row = [&](int y, int from, int to, uint32_t c) {
        for (int x = 0; x < 80; ++x) {
            const bool in = x >= from && x < to;
            EXPECT_EQ(s.mask.GetPixel(x, y), in ? 255u : 0u) << x << "," << y;
            if (in) {
                EXPECT_EQ(s.color.GetPixel(x, y), c) << x << "," << y;
            }
        }
    };
    // The glyph with its border and shadow ends before row 26 (top 2 + height 20 + 2b + d), so
    // rows 26 and below hold nothing but bars.
    expect_row(26, 0, 70, bc);
    expect_row(27, 0, 70, tc);
    expect_row(30, 2, 72, sc);
    // Rows 28 and 29 show the layering: the text bar and the lower border bar lie over the shadow
    // bar, which shows alone at x 70 and 71.
    for (int x = 0; x < 72; ++x) {
        EXPECT_EQ(s.color.GetPixel(x, 28), x < 70 ? tc : sc) << x;
        EXPECT_EQ(s.color.GetPixel(x, 29), x < 70 ? bc : sc) << x;
    }
}

TEST(GlyphDraw, NarrowGlyphsAreCentredAndFullCellsAreNot) {
    platform::TBoxFont font;
    TFontPixelManager cache(&font);
    Surfaces s(100, 30, 32);
    struct Case {
        uint16_t code;
        TRect cell;
        TRect area;
    };
    const Case cases[] = {
        // A: box 10 wide, A 1, C 1: (1 + 5) * 14 / 12 = 7, less the offset 1: 7 + 10 + 7.
        {'A', {0, 0, 24, 24}, {7, 2, 17, 22}},
        // The cell is narrower than the size: g = 20, (1 + 5) * 10 / 12 = 5.
        {'A', {30, 0, 50, 24}, {35, 2, 45, 22}},
        // A full-width box fills the cell: no shift.
        {0x82A0, {50, 0, 74, 24}, {51, 2, 73, 22}},
        // No advance (A + B + C = 0): half of (24 - 6).
        {0xDE, {74, 0, 98, 24}, {83, 2, 89, 22}},
    };
    for (const Case& c : cases) {
        TRect area;
        cache.GetGlyph(c.code, kFace, 0, 24)
            ->DrawInto(s.color, s.mask, area, 0, 0, 0xFFFFFF, false, false, 0, 0, c.cell);
        EXPECT_EQ(area, c.area) << c.code;
    }
}

// The steps as written, each over every pixel it covers before the next begins.
class Reference {
  public:
    // The reference never touches a pixel outside both the colour surface's clip and the mask's
    // bounds; the clip is read once, here.
    Reference(TDIBX& color, TDIBX& mask) : color_(color), mask_(mask), f_(color.PixelFormat()) {
        clip_ = Intersect(color.EffectiveClip(), mask.Bounds());
    }

    // Takes DrawInto's arguments plus the glyph's ABC widths, which only the centring uses; the
    // callers cap b at kMaxBorder first.
    void Draw(const TFontPixel& g, const platform::TAbcWidths& abc, TRect& area, uint32_t sc,
              uint32_t bc, uint32_t tc, bool next, bool prev, int d, int b, const TRect& cell) {
        area = {};
        // Without a bitmap nothing is drawn, bars included, and the area stays empty.
        if (!g.Bitmap) return;
        const int w = g.Bitmap->Width(), h = g.Bitmap->Height();
        const int L = cell.Left, T = cell.Top, W = cell.Right - cell.Left,
                  H = cell.Bottom - cell.Top;
        const int avail = std::min(W, g.Size) - w;
        int s = 0;
        // Only glyphs with more slack than their own side offsets take up are shifted; otherwise
        // the ink stays at OffsetX.
        if (g.OffsetX + g.RightGap < avail) {
            const int sum = abc.a + abc.b + abc.c;
            // Places the ink at its left bearing plus half its black box, scaled from the advance
            // to the room available and rounded to nearest. With no bearings or no advance it is
            // plain centring: for 0xDE, (24 - 6) / 2 = 9.
            s = abc.a + abc.c != 0 && sum != 0
                    ? static_cast<int>(std::nearbyint((abc.a + abc.b / 2.0) * avail / sum))
                    : avail / 2;
            // OffsetX is added back below, so it comes off the shift, which never goes negative.
            s = std::max(0, s - g.OffsetX);
        }
        const int gx = L + g.OffsetX + s, gy = T + g.OffsetY;
        area = {gx, gy, gx + w + 2 * b + d, gy + h + 2 * b + d};
        const int u = g.UnderlineSize, st = g.StrikeTop, ss = g.StrikeSize;
        // pc moves the start of the shadow bars d to the right when prev is set; nc cuts d off the
        // end of the text and border bars when next is set.
        const int pc = prev ? d : 0, nc = next ? d : 0;
        // With a border or a shadow, the layers go down as shadow, text underline bars, glyph,
        // then text strike bars, each over what the earlier ones left.
        if (b > 0 || d > 0) {
            if (d > 0) {
                // The shadow underline covers the whole bordered underline band, 2b + u rows,
                // moved down by d to the cell bottom.
                if (u > 0) Bar({L + pc, T + H - 2 * b - u, L + W, T + H}, sc, area);
                if (b == 0) {
                    // Without a border, the shadow replaces the colour wherever there is ink and
                    // raises the mask to the coverage; with a border it is the ring, stamped d
                    // lower and to the right.
                    Each(g, gx + d, gy + d, [&](int x, int y, uint32_t k) {
                        if (k == 0) return;
                        Set(x, y, sc, std::max(Mask(x, y), k));
                    });
                } else {
                    Stamp(g, gx + b + d, gy + b + d, b, sc);
                }
                // The shadow strike bar spans the text strike bar and both of its border bars, d
                // lower.
                if (ss > 0) Bar({L + pc, T + d + st, L + W, T + d + st + 2 * b + ss}, sc, area);
            }
            const int x1 = gx + b, y1 = gy + b;
            if (u > 0) {
                // The text underline sits b + d above the cell bottom, with a border bar b rows
                // high above it and below it.
                Bar({L, T + H - d - b - u, L + W - nc, T + H - d - b}, tc, area);
                Bar({L, T + H - d - 2 * b - u, L + W - nc, T + H - d - b - u}, bc, area);
                Bar({L, T + H - d - b, L + W - nc, T + H - d}, bc, area);
            }
            if (b == 0) {
                // Without a border, the glyph goes over whatever lies beneath, blended by
                // coverage.
                Each(g, x1, y1, [&](int x, int y, uint32_t k) { Over(x, y, k, tc); });
            } else {
                // With a border the ring goes down first; then every inked pixel turns opaque and
                // takes its colour from the border and text colours alone, mixed by coverage.
                Stamp(g, x1, y1, b, bc);
                Each(g, x1, y1, [&](int x, int y, uint32_t k) {
                    if (k != 0) Set(x, y, Color(x, y), 255);
                });
                Each(g, x1, y1, [&](int x, int y, uint32_t k) {
                    if (k == 255) Set(x, y, tc, Mask(x, y));
                    if (k > 0 && k < 255) Set(x, y, Mix(bc, tc, k), Mask(x, y));
                });
            }
            if (ss > 0) {
                Bar({L, T + b + st, L + W - nc, T + b + st + ss}, tc, area);
                Bar({L, T + st, L + W - nc, T + st + b}, bc, area);
                Bar({L, T + st + b + ss, L + W - nc, T + st + b + ss + b}, bc, area);
            }
        } else {
            // With neither border nor shadow, inked pixels take the text colour outright and the
            // larger of mask and coverage, and bars only make the mask opaque, keeping the colour.
            Each(g, gx, gy, [&](int x, int y, uint32_t k) {
                if (k != 0) Set(x, y, tc, std::max(Mask(x, y), k));
            });
            if (u > 0) MaskBar({L, T + H - u, L + W, T + H}, area);
            if (ss > 0) MaskBar({L, T + st, L + W, T + st + ss}, area);
        }
    }

  private:
    // Calls fn with the surface position and coverage of each glyph pixel that lands inside the
    // clip, zero coverage included, in row order.
    template <class Fn>
    void Each(const TFontPixel& g, int x0, int y0, Fn fn) {
        for (int j = 0; j < g.Bitmap->Height(); ++j) {
            for (int i = 0; i < g.Bitmap->Width(); ++i) {
                if (Contains(clip_, x0 + i, y0 + j)) fn(x0 + i, y0 + j, g.Bitmap->GetPixel(i, j));
            }
        }
    }
    // Composites the glyph at each offset of a (2r + 1)-wide square except the centre, each copy
    // over the last: r = 2 gives 24 copies.
    void Stamp(const TFontPixel& g, int x0, int y0, int r, uint32_t x) {
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                if (dx == 0 && dy == 0) continue;
                Each(g, x0 + dx, y0 + dy, [&](int px, int py, uint32_t k) { Over(px, py, k, x); });
            }
        }
    }
    // Over with coverage as alpha: the new mask m is the old one plus k of what it lacks, and t =
    // k x 255 / m gives the source its share. Since m is at least k, m is never 0 and t never
    // exceeds 255.
    void Over(int x, int y, uint32_t k, uint32_t px) {
        if (k == 0) return;
        if (k == 255) return Set(x, y, px, 255);
        const uint32_t m = Mask(x, y) + k * (255 - Mask(x, y)) / 255;
        Set(x, y, Mix(Color(x, y), px, k * 255 / m), m);
    }
    // A bar paints opaque in one colour; the area grows by the whole bar, even where the clip
    // hides it.
    void Bar(const TRect& r, uint32_t px, TRect& area) {
        if (IsEmpty(r)) return;
        area = Union(area, r);
        for (int y = r.Top; y < r.Bottom; ++y) {
            for (int x = r.Left; x < r.Right; ++x)
                if (Contains(clip_, x, y)) Set(x, y, px, 255);
        }
    }
    // Like Bar, but each pixel keeps its colour and only its mask turns opaque.
    void MaskBar(const TRect& r, TRect& area) {
        if (IsEmpty(r)) return;
        area = Union(area, r);
        for (int y = r.Top; y < r.Bottom; ++y) {
            for (int x = r.Left; x < r.Right; ++x)
                if (Contains(clip_, x, y)) Set(x, y, Color(x, y), 255);
        }
    }
    // Each channel (x t + c (255 - t)) >> 8.
    uint32_t Mix(uint32_t c, uint32_t x, uint32_t t) const {
        uint32_t out = 0;
        for (uint32_t m : {f_.red_mask, f_.green_mask, f_.blue_mask}) {
            // A channel's shift is the lowest set bit of its mask, so 0xF800 shifts by 11;
            // channels mix at their own width, so t = 255 turns 31 into 30.
            const int shift = std::countr_zero(m);
            const uint32_t cc = (c & m) >> shift, xc = (x & m) >> shift;
            out |= ((xc * t + cc * (255 - t)) >> 8) << shift;
        }
        return out;
    }
    uint32_t Color(int x, int y) const { return color_.GetPixel(x, y); }
    uint32_t Mask(int x, int y) const { return mask_.GetPixel(x, y); }
    void Set(int x, int y, uint32_t c, uint32_t m) {
        color_.SetPixel(x, y, c);
        mask_.SetPixel(x, y, m);
    }

    TDIBX& color_;
    TDIBX& mask_;
    TPixelFormat f_;
    TRect clip_;
};

TEST(GlyphDraw, MatchesTheStepsDoneOneAfterAnother) {
    platform::TBoxFont font;
    platform::TBoxFont abc_font;
    TFontPixelManager cache(&font);
    std::mt19937 rng(15);
    const uint16_t codes[] = {'A', 0x82A0, 'f', 0xDE, 0x81A1};
    const uint8_t styles[] = {0, kStyleUnderline, kStyleStrikeOut,
                              kStyleUnderline | kStyleStrikeOut | kStyleBold};
    const int depths[] = {15, 16, 32};
    for (int round = 0; round < 100; ++round) {
        const int bits = depths[round % 3];
        const uint16_t code = codes[rng() % 5];
        const uint8_t style = styles[rng() % 4];
        // Every tenth round a border beyond the widest drawn (31), on a small glyph.
        const bool widest = round % 10 == 9;
        const int size = widest ? 8 : 8 + static_cast<int>(rng() % 20);
        const int b = widest ? 40 : static_cast<int>(rng() % 5), d = static_cast<int>(rng() % 4);
        const bool next = rng() % 2, prev = rng() % 2;
        cache.SetQuality(static_cast<int32_t>(rng() % 4));
        const TFontPixel* g = cache.GetGlyph(code, kFace, style, size);
        abc_font.SelectFont(kFace, size, style);
        platform::TAbcWidths abc;
        abc_font.CharAbcWidths(Cp932CodeToUnicode(code), abc);

        Surfaces got(64, 56, bits), want(64, 56, bits);
        const uint32_t colors = got.color.PixelFormat().ColorBits();
        // A third of the rounds start from a clear ground; the rest give each pixel a random
        // colour and, half the time, a random mask.
        const bool clear = rng() % 3 == 0;
        for (int y = 0; y < 56; ++y) {
            for (int x = 0; x < 64; ++x) {
                const uint32_t c = clear ? 0 : rng() & colors;
                const uint32_t m = clear || rng() % 2 ? 0 : rng() & 0xFF;
                got.color.SetPixel(x, y, c);
                want.color.SetPixel(x, y, c);
                got.mask.SetPixel(x, y, m);
                want.mask.SetPixel(x, y, m);
            }
        }
        // A third of the rounds clip the colour surface alone, and the reference intersects that
        // clip with the mask's bounds.
        if (rng() % 3 == 0) {
            const TRect clip{static_cast<int>(rng() % 20), static_cast<int>(rng() % 20), 44, 40};
            got.color.SetClipRect(clip);
            want.color.SetClipRect(clip);
        }
        const uint32_t sc = rng() & colors, bc = rng() & colors, tc = rng() & colors;
        // The reference reads the clip once when it is built, so it has to come after SetClipRect.
        Reference reference(want.color, want.mask);
        // Twice, overlapping: the second draw meets the first one's pixels.
        for (const TRect& cell :
             {TRect{4, 6, 4 + size + 2, 6 + size + 4}, TRect{11, 9, 11 + size, 9 + size + 6}}) {
            TRect got_area, want_area;
            g->DrawInto(got.color, got.mask, got_area, sc, bc, tc, next, prev, d, b, cell);
            // The reference gets the border already capped, so the rounds with border 40 check
            // that DrawInto draws as if it were capped the same way.
            reference.Draw(*g, abc, want_area, sc, bc, tc, next, prev, d,
                           std::min(b, TFontPixel::kMaxBorder), cell);
            const std::string what = "round " + std::to_string(round) + " code " +
                                     std::to_string(code) + " bits " + std::to_string(bits);
            ASSERT_EQ(got_area, want_area) << what;
            for (int y = 0; y < 56; ++y) {
                for (int x = 0; x < 64; ++x) {
                    ASSERT_EQ(got.mask.GetPixel(x, y), want.mask.GetPixel(x, y))
                        << what << " at " << x << "," << y;
                    ASSERT_EQ(got.color.GetPixel(x, y), want.color.GetPixel(x, y))
                        << what << " at " << x << "," << y;
                }
            }
        }
    }
}

// Real glyphs mix full and partial coverages far more than the box font does, which is where a
// stamp's last full coverage is easy to get wrong. Each round draws a glyph into a row of cells
// that overlap alike, so that its composite meets its own edge at the same pixels again.
TEST(GlyphDraw, RealGlyphsMatchTheStepsDoneOneAfterAnother) {
    auto fonts = platform::OpenFreeTypeFonts();
    auto abc_fonts = platform::OpenFreeTypeFonts();
    ASSERT_TRUE(fonts->HasFont()) << "IPAGothic is not installed";
    TFontPixelManager cache(fonts.get());
    const std::string face = Utf8ToCp932("ＭＳ ゴシック");
    const std::string text = Utf8ToCp932("港町の灯台、嵐鬱薔薇かなＡＢＣabgjW");
    std::vector<uint16_t> codes;
    // Walks the text one character at a time: two-byte characters are packed as lead << 8 | trail,
    // so 0x82 0xA0 gives 0x82A0, and single bytes stand as they are.
    for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
        const auto lead = static_cast<uint8_t>(text[i]);
        codes.push_back(CharLength(text, i) == 2
                            ? static_cast<uint16_t>(lead << 8 | static_cast<uint8_t>(text[i + 1]))
                            : lead);
    }
    std::mt19937 rng(15);
    const int sizes[] = {12, 16, 24, 32};
    const uint8_t styles[] = {0, 0, kStyleUnderline, kStyleStrikeOut, kStyleBold | kStyleItalic};
    const int depths[] = {15, 16, 32};
    for (int round = 0; round < 30; ++round) {
        const int bits = depths[round % 3];
        const uint16_t code = codes[rng() % codes.size()];
        const uint8_t style = styles[rng() % 5];
        const bool widest = round % 10 == 9;
        const int size = widest ? 12 : sizes[rng() % 4];
        const int b = widest ? 40 : static_cast<int>(rng() % 5), d = static_cast<int>(rng() % 5);
        const bool next = rng() % 2, prev = rng() % 2;
        cache.SetQuality(static_cast<int32_t>(rng() % 4));
        const TFontPixel* g = cache.GetGlyph(code, face, style, size);
        // The centring reads the widths of the glyph as drawn.
        platform::TGlyphImage image;
        abc_fonts->SelectFont(Cp932ToUtf8(face), size, style & (kStyleBold | kStyleItalic));
        // Quality is read after GetGlyph, because a failed gray request drops the cache to 0, so
        // the widths come from the mode the glyph was made in.
        abc_fonts->RenderGlyph(
            Cp932CodeToUnicode(code),
            cache.Quality() > 0 ? platform::TGlyphMode::Gray : platform::TGlyphMode::Mono, image);
        // a is the left offset, b the ink width and c the rest of the advance; for example, left
        // 1, width 10 and advance 12 give c 1.
        const platform::TAbcWidths abc{image.left, image.width,
                                       image.advance - image.left - image.width};

        const int w = 3 * size + 80, h = size + 80;
        Surfaces got(w, h, bits), want(w, h, bits);
        const uint32_t colors = got.color.PixelFormat().ColorBits();
        const int ground = static_cast<int>(rng() % 3);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint32_t c = ground == 0 ? 0 : rng() & colors;
                const uint32_t m = ground == 0 || (ground == 1 && rng() % 2) ? 0 : rng() & 0xFF;
                got.color.SetPixel(x, y, c);
                want.color.SetPixel(x, y, c);
                got.mask.SetPixel(x, y, m);
                want.mask.SetPixel(x, y, m);
            }
        }
        if (rng() % 4 == 0) {
            const TRect clip{static_cast<int>(rng() % 20), static_cast<int>(rng() % 20),
                             w - static_cast<int>(rng() % 20), h - 10};
            got.color.SetClipRect(clip);
            want.color.SetClipRect(clip);
        }
        const uint32_t sc = rng() & colors, bc = rng() & colors, tc = rng() & colors;
        Reference reference(want.color, want.mask);
        for (int i = 0; i < 3; ++i) {
            // Each cell starts 3/4 of the size after the last one, so it overlaps the previous
            // cell by a quarter: at size 16 the cells start at x 6, 18 and 30.
            const TRect cell{6 + i * (size * 3 / 4), 8, 6 + i * (size * 3 / 4) + size, 8 + size};
            TRect got_area, want_area;
            g->DrawInto(got.color, got.mask, got_area, sc, bc, tc, next, prev, d, b, cell);
            reference.Draw(*g, abc, want_area, sc, bc, tc, next, prev, d,
                           std::min(b, TFontPixel::kMaxBorder), cell);
            const std::string what = "round " + std::to_string(round) + " code " +
                                     std::to_string(code) + " cell " + std::to_string(i);
            ASSERT_EQ(got_area, want_area) << what;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    ASSERT_EQ(got.mask.GetPixel(x, y), want.mask.GetPixel(x, y))
                        << what << " at " << x << "," << y;
                    ASSERT_EQ(got.color.GetPixel(x, y), want.color.GetPixel(x, y))
                        << what << " at " << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace kiso
