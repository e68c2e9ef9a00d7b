#include "text/fontpixels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

#include "base/cp932.h"
#include "platform/fontbackend.h"
#include "render/blendmath.h"
#include "render/pixelformat.h"

namespace kiso {
namespace {

// Coverage of each gray level at qualities 1, 2 and 3 (5, 17 and 65 levels).
constexpr uint8_t kLevels5[] = {0, 79, 127, 207, 255};
constexpr uint8_t kLevels17[] = {0,   43,  55,  67,  79,  91,  103, 115, 159,
                                 171, 183, 195, 207, 219, 231, 243, 255};
constexpr uint8_t kLevels65[] = {0,   18,  21,  24,  27,  30,  33,  36,  55,  58,  61,  64,  67,
                                 70,  73,  76,  79,  82,  85,  88,  91,  94,  97,  100, 119, 122,
                                 125, 128, 131, 134, 137, 140, 143, 146, 149, 152, 155, 158, 161,
                                 164, 183, 186, 189, 192, 195, 198, 201, 204, 207, 210, 213, 216,
                                 219, 222, 225, 228, 231, 234, 237, 240, 243, 246, 249, 252, 255};

using TCoverageTable = std::array<uint8_t, 256>;

// A backend's gray value v (0-255) as the coverage of its level among L: level (v(L - 1) + 127)
// / 255, then that level's row of the quality's table.
constexpr TCoverageTable MakeCoverageTable(std::span<const uint8_t> levels) {
    TCoverageTable table{};
    const auto top = static_cast<uint32_t>(levels.size() - 1);
    for (uint32_t v = 0; v < 256; ++v)
        table[v] = levels[(v * top + 127) / 255];
    return table;
}

const TCoverageTable& CoverageTable(int32_t quality) {
    static constexpr TCoverageTable kTables[] = {
        MakeCoverageTable(kLevels5), MakeCoverageTable(kLevels17), MakeCoverageTable(kLevels65)};
    return kTables[quality - 1];
}

// n / m for the n = k * 255 of the over rule, by a multiplication: ceil(2^24 / m) is exact for
// every n below 65793.
constexpr std::array<uint32_t, 256> MakeReciprocals() {
    std::array<uint32_t, 256> r{};
    for (uint32_t m = 1; m < 256; ++m)
        r[m] = ((uint32_t{1} << 24) + m - 1) / m;
    return r;
}
constexpr std::array<uint32_t, 256> kReciprocals = MakeReciprocals();

inline uint32_t DivideBy(uint32_t n, uint32_t m) {
    return static_cast<uint32_t>((uint64_t{n} * kReciprocals[m]) >> 24);
}

// --- Pixel formats. Mix(c, x, t) is (x * t + c * (255 - t)) >> 8 on every channel.

struct TPixel32 {
    static constexpr int kBytes = 4;
    static constexpr uint32_t kColorBits = kColorBits32;
    static uint32_t Mix(uint32_t c, uint32_t x, uint32_t t) {
        // Red and blue share a word: each product stays below 2^16, so they cannot carry.
        const uint32_t u = 255 - t;
        const uint32_t rb = (((x & 0xFF00FF) * t + (c & 0xFF00FF) * u) >> 8) & 0xFF00FF;
        const uint32_t g = (((x & 0x00FF00) * t + (c & 0x00FF00) * u) >> 8) & 0x00FF00;
        return rb | g;
    }
};

template <uint32_t R, uint32_t G, uint32_t B>
struct TPixel16 {
    static constexpr int kBytes = 2;
    static constexpr uint32_t kColorBits = R | G | B;
    static uint32_t Mix(uint32_t c, uint32_t x, uint32_t t) {
        return blend::PerChannel(
            c, x, R, G, B, std::countr_zero(R), std::countr_zero(G), std::countr_zero(B),
            [t](uint32_t d, uint32_t s, uint32_t) { return blend::Mix(d, s, t); });
    }
};

using TPixel565 = TPixel16<0xF800, 0x07E0, 0x001F>;
using TPixel555 = TPixel16<0x7C00, 0x03E0, 0x001F>;

// --- The steps of compositing a glyph, as operations on one pixel's colour c and mask m.

enum class TOpKind : uint8_t {
    Bar,        // inside: c := colour, m := 255
    MaskBar,    // inside: m := 255
    Stamp,      // the over rule at every offset of the border radius but (0, 0)
    SolidMax,   // coverage k != 0: c := colour, m := max(m, k)
    Over,       // the over rule
    TwoColour,  // k != 0: m := 255 and c := colour over `second` by k
};

struct TOp {
    TOpKind kind = TOpKind::Bar;
    TRect rect;  // a bar, or where the glyph's box lands
    uint32_t color = 0;
    uint32_t second = 0;
};

struct TOps {
    static constexpr size_t kMax = 12;
    static constexpr size_t kMaxStamps = 2;  // the shadow's and the border's
    std::array<TOp, kMax> op;
    int count = 0;
    int radius = 0;
    int32_t run = 64;  // pixels composited together: what a word holds with a window each side
    bool has_bars = false;

    void Add(TOpKind kind, const TRect& rect, uint32_t color, uint32_t second = 0) {
        if (kind == TOpKind::Bar || kind == TOpKind::MaskBar) {
            if (IsEmpty(rect)) return;
            has_bars = true;
        }
        op[static_cast<size_t>(count++)] = {kind, rect, color, second};
    }
};

// Whether a backend's glyph has the rows it claims, each of row_bytes at least, and fits a
// surface.
bool HoldsRows(const platform::TGlyphImage& image, int64_t row_bytes) {
    return image.pitch >= row_bytes &&
           static_cast<uint64_t>(image.pixels.size()) >=
               static_cast<uint64_t>(image.pitch) * static_cast<uint64_t>(image.rows) &&
           IsAllowedSurfaceSize(image.width, image.rows);
}

// Glyphs kept with their composite are at most this large with their border and shadow.
constexpr int64_t kMaxCompositePixels = 128 * 128;

// A rectangle from 64-bit arithmetic, held within the 32-bit range.
TRect MakeRect(int64_t left, int64_t top, int64_t width, int64_t height) {
    return {SaturateToInt32(left), SaturateToInt32(top), SaturateToInt32(left + width),
            SaturateToInt32(top + height)};
}

// The bits 0 .. n - 1.
uint64_t LowBits(int64_t n) {
    return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
}

}  // namespace

// The coverage in the forms compositing reads it, and the last composite drawn on clean ground.
struct TGlyphDrawCache {
    // Rows of bits, bit c of word c / 64 of a row standing for column c.
    struct TBitRows {
        int32_t words = 0;  // a row
        std::vector<uint64_t> bits;

        void Clear(int32_t rows, int32_t columns) {
            words = (columns + 63) / 64;
            bits.assign(static_cast<size_t>(words) * static_cast<size_t>(rows), 0);
        }
        uint64_t* Row(int64_t y) { return bits.data() + y * words; }
        const uint64_t* Row(int64_t y) const { return bits.data() + y * words; }
        void Set(int64_t y, int32_t x) { Row(y)[x >> 6] |= uint64_t{1} << (x & 63); }
        // Columns first .. first + 63 of row y, wherever they fall; 0 beyond the row.
        uint64_t Run(int64_t y, int64_t first) const {
            const uint64_t* row = Row(y);
            if (words == 1) {  // most glyphs
                if (first <= -64 || first >= 64) return 0;
                return first >= 0 ? row[0] >> first : row[0] << -first;
            }
            const auto word = [&](int64_t i) { return i >= 0 && i < words ? row[i] : 0; };
            const int64_t at = first >> 6;
            const int shift = static_cast<int>(first & 63);
            if (shift == 0) return word(at);
            return word(at) >> shift | word(at + 1) << (64 - shift);
        }
        // Sets bit c + j of each row of `to` for each bit c of the same row here (j < 64).
        void ShiftInto(TBitRows& to, int rows, int j) const {
            for (int64_t y = 0; y < rows; ++y) {
                const uint64_t* from = Row(y);
                uint64_t* row = to.Row(y);
                for (int32_t i = 0; i < to.words; ++i) {
                    if (i < words) row[i] |= from[i] << j;
                    if (j != 0 && i >= 1 && i - 1 < words) row[i] |= from[i - 1] >> (64 - j);
                }
            }
        }
    };

    const TDIBX* source = nullptr;
    int32_t width = 0;
    int32_t rows = 0;
    std::vector<uint8_t> coverage;  // top-down, `width` bytes a row
    TBitRows full;                  // coverage 255
    TBitRows partial;               // coverage 1-254
    // For the border radius r last used: bit c of a row is set when the row holds a full (partial)
    // coverage in one of the columns c - r + 1 .. c, half a stamp's window ending there.
    int radius = -1;
    TBitRows full_half, partial_half;

    // What a glyph drawn without bars leaves on pixels whose mask was 0, which is then the same
    // whatever the colour there was (mask 0: the pixel stays as it was). Pages are drawn on
    // cleared surfaces, so most pixels of a redraw come from here. Its mask is 255 exactly where
    // a step sets the pixel whole whatever it held: every such step leaves 255, and the over rule
    // with a partial coverage never reaches 255 from below.
    struct TKey {
        int bits = 0;
        int32_t border = 0;
        int64_t shadow = 0;
        uint32_t shadow_color = 0, border_color = 0, text_color = 0;
        bool operator==(const TKey&) const = default;
    };
    bool composite_made = false;
    TKey key;
    int32_t composite_width = 0;
    std::vector<uint32_t> composite_color;
    std::vector<uint8_t> composite_mask;
    // The steps of the composite's pixels it does not set whole, each recorded when first
    // drawn onto a pixel holding something (they then run on it): by pixel, where its steps
    // begin in `steps` and how many there are; a step is its index and its coverage there.
    struct TPixelSteps {
        uint32_t pixel = 0;
        uint32_t first = 0;
        uint32_t count = 0;
    };
    std::vector<TPixelSteps> pixel_steps;
    std::vector<uint16_t> steps;

    uint8_t At(int64_t x, int64_t y) const { return coverage[static_cast<size_t>(y * width + x)]; }

    void Make(const TDIBX& bitmap) {
        source = &bitmap;
        width = bitmap.GetBitCount() == 8 ? bitmap.Width() : 0;
        rows = width > 0 ? bitmap.Height() : 0;
        radius = -1;
        composite_made = false;
        pixel_steps.clear();
        steps.clear();
        coverage.assign(static_cast<size_t>(width) * static_cast<size_t>(rows), 0);
        full.Clear(rows, width);
        partial.Clear(rows, width);
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* row = bitmap.Surface().Row(y);
            std::memcpy(coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(width), row,
                        static_cast<size_t>(width));
            for (int32_t x = 0; x < width; ++x) {
                if (row[x] == 255) {
                    full.Set(y, x);
                } else if (row[x] != 0) {
                    partial.Set(y, x);
                }
            }
        }
    }

    void PrepareStamp(int r) {
        if (radius == r) return;
        radius = r;
        for (auto [from, half] :
             {std::pair{&full, &full_half}, std::pair{&partial, &partial_half}}) {
            half->Clear(rows, width + r - 1);
            for (int j = 0; j < r; ++j)
                from->ShiftInto(*half, rows, j);
        }
    }
};

namespace {

using TDrawCache = TGlyphDrawCache;

template <class Px>
inline void OverPartial(uint32_t& c, uint32_t& m, uint32_t x, uint32_t k) {
    m += k * (255 - m) / 255;
    c = Px::Mix(c, x, DivideBy(k * 255, m));
}

template <class Px>
inline void Over(uint32_t& c, uint32_t& m, uint32_t x, uint32_t k) {
    if (k == 255) {
        c = x;
        m = 255;
    } else if (k != 0) {
        OverPartial<Px>(c, m, x, k);
    }
}

// The pixels of a run that a step reaches, and those it sets whole whatever they held.
struct TReach {
    uint64_t any = 0;
    uint64_t whole = 0;
};

// A border stamp of radius r lands the glyph's box at every offset (dx, dy) but (0, 0), dy outer
// and dx inner, both from -r to r, so a pixel takes coverage (x - dx, y - dy) of the box from
// each: box rows y + r up to y - r, each from column x + r leftwards. A coverage of 255 sets the
// pixel whole, so only the last one and the steps after it show: the last one lies in the topmost
// box row holding one, leftmost in it, and after it m stays 255 and the over rule is a plain mix
// by k.
//
// For a run of pixels along a row (at most 64 - 2r of them), the box rows within reach: row q is
// box row top + q, and its bits are the columns from the run's first column less r, so that a
// pixel's window of 2r + 1 columns is a shift away.
struct TStampRows {
    static constexpr size_t kRows = 2 * TFontPixel::kMaxBorder + 1;

    // A box row as the runs of a row read it (its full and partial coverages, and its half
    // windows), kept for the next rows, whose stamps reach it again.
    struct TBoxRow {
        int64_t row = -1, first = 0;
        uint64_t full = 0, partial = 0, full_half = 0, partial_half = 0;
    };
    std::array<TBoxRow, 64> cache;

    int count = 0;
    std::array<uint64_t, kRows> full;
    std::array<uint64_t, kRows> partial;
    // The window bits each row takes: the pixels' own row leaves out the middle one, the pixel
    // itself.
    std::array<uint64_t, kRows> window;
    // The pixels whose window of the row holds a full or a partial coverage.
    std::array<uint64_t, kRows> full_near;
    std::array<uint64_t, kRows> partial_near;
    std::array<int64_t, kRows> coverage_at;  // where column 0 of the row's bits would be
    TReach reach;

    const TBoxRow& BoxRow(const TDrawCache& g, int64_t row, int64_t first) {
        TBoxRow& box_row = cache[static_cast<size_t>(row & 63)];
        if (box_row.row != row || box_row.first != first) {
            const int64_t half_first = first + g.radius - 1;
            box_row = {row,
                       first,
                       g.full.Run(row, first),
                       g.partial.Run(row, first),
                       g.full_half.Run(row, half_first),
                       g.partial_half.Run(row, half_first)};
        }
        return box_row;
    }

    void Read(const TDrawCache& g, const TRect& box, int32_t y, int32_t x0) {
        const int r = g.radius;
        const int64_t row = int64_t{y} - box.Top, first = int64_t{x0} - box.Left - r;
        const int64_t top = std::max<int64_t>(row - r, 0);
        count = static_cast<int>(
            std::clamp<int64_t>(std::min<int64_t>(row + r, g.rows - 1) - top + 1, 0, 2 * r + 1));
        reach = {};
        for (int q = 0; q < count; ++q) {
            const auto i = static_cast<size_t>(q);
            const TBoxRow& box_row = BoxRow(g, top + q, first);
            full[i] = box_row.full;
            partial[i] = box_row.partial;
            // A window: half of it, its middle column, the other half.
            const bool own = top + q == row;
            const auto near = [&](uint64_t half, uint64_t bits) {
                return half | (own ? 0 : bits >> r) | half >> (r + 1);
            };
            full_near[i] = near(box_row.full_half, box_row.full);
            partial_near[i] = near(box_row.partial_half, box_row.partial);
            window[i] = LowBits(2 * r + 1) & ~(own ? uint64_t{1} << r : 0);
            coverage_at[i] = (top + q) * g.width + first;
            reach.whole |= full_near[i];
            reach.any |= full_near[i] | partial_near[i];
        }
    }
};

// Stamps the pixels `todo` of a run: box rows from the bottom up, each pixel from its last full
// coverage on, or from the first step when it has none.
template <class Px, class TColor>
void StampRun(const TDrawCache& g, const TStampRows& rows, uint32_t color, uint64_t todo,
              TColor* colors, uint8_t* masks) {
    // The pixels whose last full coverage lies in row q.
    std::array<uint64_t, TStampRows::kRows> last;
    uint64_t placed = 0;
    for (size_t q = 0; q < static_cast<size_t>(rows.count); ++q) {
        last[q] = rows.full_near[q] & todo & ~placed;
        placed |= last[q];
    }
    // The partial coverages of row q in pixel p's window among the bits `select`, in stamp order.
    const auto partials = [&](size_t q, int p, uint64_t select, auto apply) {
        for (uint64_t bits = rows.partial[q] >> p & rows.window[q] & select; bits != 0;) {
            const int j = 63 - std::countl_zero(bits);
            bits &= ~(uint64_t{1} << j);
            apply(g.coverage[static_cast<size_t>(rows.coverage_at[q] + p + j)]);
        }
    };
    uint64_t mixing = 0;
    const uint64_t over = todo & ~placed;
    const uint32_t first_mix = Px::Mix(color, color, 0);
    for (size_t q = static_cast<size_t>(rows.count); q-- > 0;) {
        for (uint64_t bits = last[q]; bits != 0; bits &= bits - 1) {
            const int p = std::countr_zero(bits);
            // The first mix after the full coverage gives the same whatever k is.
            const uint64_t fulls = rows.full[q] >> p & rows.window[q];
            uint64_t after =
                rows.partial[q] >> p & rows.window[q] & LowBits(std::countr_zero(fulls));
            uint32_t c = color;
            if (after != 0) {
                c = first_mix;
                after &= ~(uint64_t{1} << (63 - std::countl_zero(after)));
                partials(q, p, after, [&](uint32_t k) { c = Px::Mix(c, color, k); });
            }
            colors[p] = static_cast<TColor>(c);
            masks[p] = 255;
        }
        for (uint64_t bits = mixing & rows.partial_near[q]; bits != 0; bits &= bits - 1) {
            const int p = std::countr_zero(bits);
            uint32_t c = colors[p];
            partials(q, p, ~uint64_t{0}, [&](uint32_t k) { c = Px::Mix(c, color, k); });
            colors[p] = static_cast<TColor>(c);
        }
        for (uint64_t bits = over & rows.partial_near[q]; bits != 0; bits &= bits - 1) {
            const int p = std::countr_zero(bits);
            uint32_t c = colors[p] & Px::kColorBits, m = masks[p];
            partials(q, p, ~uint64_t{0}, [&](uint32_t k) {
                // Over an empty pixel: t is 255, so the colour is that of the first mix.
                if (m == 0) {
                    m = k;
                    c = first_mix;
                } else {
                    OverPartial<Px>(c, m, color, k);
                }
            });
            colors[p] = static_cast<TColor>(c);
            masks[p] = static_cast<uint8_t>(m);
        }
        mixing |= last[q];
    }
}

// A bar's pixels in the run of row y from x0.
uint64_t BarRun(const TRect& bar, int32_t y, int32_t x0) {
    if (y < bar.Top || y >= bar.Bottom) return 0;
    const int64_t from = std::max<int64_t>(bar.Left, x0) - x0;
    const int64_t to = std::min<int64_t>(bar.Right, int64_t{x0} + 64) - x0;
    return from < to ? LowBits(to) & ~LowBits(from) : 0;
}

// What a step other than a stamp reaches in the run of row y from x0.
TReach ReachOf(const TDrawCache& g, const TOp& op, int32_t y, int32_t x0) {
    if (op.kind == TOpKind::Bar) {
        const uint64_t bar = BarRun(op.rect, y, x0);
        return {bar, bar};
    }
    if (op.kind == TOpKind::MaskBar) return {BarRun(op.rect, y, x0), 0};
    const int64_t by = int64_t{y} - op.rect.Top;
    if (by < 0 || by >= g.rows) return {};
    const int64_t first = int64_t{x0} - op.rect.Left;
    const uint64_t full = g.full.Run(by, first);
    const uint64_t any = full | g.partial.Run(by, first);
    return {any, op.kind == TOpKind::TwoColour ? any : full};
}

// Runs a step on a pixel where the glyph's coverage is k (of a stamp: one of its coverages).
template <class Px>
void Step(const TOp& op, uint32_t k, uint32_t& c, uint32_t& m) {
    switch (op.kind) {
        case TOpKind::Bar:
            c = op.color;
            m = 255;
            break;
        case TOpKind::MaskBar:
            m = 255;
            break;
        case TOpKind::Stamp:
        case TOpKind::Over:
            Over<Px>(c, m, op.color, k);
            break;
        case TOpKind::SolidMax:
            if (k != 0) {
                c = op.color;
                m = std::max(m, k);
            }
            break;
        case TOpKind::TwoColour:
            if (k != 0) {
                m = 255;
                c = k == 255 ? op.color : Px::Mix(op.second, op.color, k);
            }
            break;
    }
}

// The box rows of each stamp of a glyph's steps, in order.
using TStamps = std::array<TStampRows, TOps::kMaxStamps>;

// Runs the steps on the pixels `select` of the run of row y from x0, whose colours and masks are
// `colors` and `masks`. Nothing before the last step that sets a pixel whole shows, so each pixel
// starts there.
template <class Px, class TColor>
void RunSteps(const TDrawCache& g, const TOps& ops, TStamps& stamp_rows, int32_t y, int32_t x0,
              uint64_t select, TColor* colors, uint8_t* masks) {
    std::array<TReach, TOps::kMax> reach;
    std::array<const TStampRows*, TOps::kMax> rows_of{};
    size_t stamps = 0;
    for (size_t s = 0; s < static_cast<size_t>(ops.count); ++s) {
        const TOp& op = ops.op[s];
        if (op.kind == TOpKind::Stamp) {
            TStampRows& rows = stamp_rows[stamps++];
            rows.Read(g, op.rect, y, x0);
            reach[s] = rows.reach;
            rows_of[s] = &rows;
        } else {
            reach[s] = ReachOf(g, op, y, x0);
        }
    }
    std::array<uint64_t, TOps::kMax> starts{};
    uint64_t from_first = select;
    for (size_t s = static_cast<size_t>(ops.count); s-- > 0;) {
        starts[s] = from_first & reach[s].whole;
        from_first &= ~reach[s].whole;
    }
    uint64_t running = from_first;
    for (size_t s = 0; s < static_cast<size_t>(ops.count); ++s) {
        running |= starts[s];
        const uint64_t todo = running & reach[s].any;
        if (rows_of[s]) {
            StampRun<Px>(g, *rows_of[s], ops.op[s].color, todo, colors, masks);
            continue;
        }
        const TOp& op = ops.op[s];
        for (uint64_t bits = todo; bits != 0; bits &= bits - 1) {
            const int i = std::countr_zero(bits);
            uint32_t c = colors[i] & Px::kColorBits, m = masks[i];
            const bool bar = op.kind == TOpKind::Bar || op.kind == TOpKind::MaskBar;
            Step<Px>(op, bar ? 0 : g.At(int64_t{x0} + i - op.rect.Left, int64_t{y} - op.rect.Top),
                     c, m);
            colors[i] = static_cast<TColor>(c);
            masks[i] = static_cast<uint8_t>(m);
        }
    }
}

template <class Px>
void MakeComposite(TDrawCache& g, const TOps& ops, const TRect& area) {
    const int32_t w = area.Right - area.Left, h = area.Bottom - area.Top;
    g.composite_width = w;
    g.composite_color.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    g.composite_mask.assign(g.composite_color.size(), 0);
    g.pixel_steps.clear();
    g.steps.clear();
    size_t line = 0;
    TStamps stamps;
    for (int32_t y = area.Top; y < area.Bottom; ++y, line += static_cast<size_t>(w)) {
        for (int32_t x0 = area.Left; x0 < area.Right; x0 += ops.run) {
            const size_t at = line + static_cast<size_t>(x0 - area.Left);
            RunSteps<Px>(g, ops, stamps, y, x0, LowBits(std::min(area.Right - x0, ops.run)),
                         &g.composite_color[at], &g.composite_mask[at]);
        }
    }
}

// Records the steps that reach a pixel none of them sets whole, as a composite marks it: within
// reach of a stamp every coverage is then partial, each a step of its own.
void RecordPartialSteps(const TDrawCache& g, const TOps& ops, int32_t x, int32_t y,
                        std::vector<uint16_t>& steps) {
    const int r = g.radius;
    for (int i = 0; i < ops.count; ++i) {
        const TOp& op = ops.op[static_cast<size_t>(i)];
        const auto record = [&](uint32_t k) { steps.push_back(static_cast<uint16_t>(i << 8 | k)); };
        const int64_t cx = int64_t{x} - op.rect.Left, cy = int64_t{y} - op.rect.Top;
        if (op.kind == TOpKind::Bar || op.kind == TOpKind::MaskBar) {
            if (Contains(op.rect, x, y)) record(0);
        } else if (op.kind != TOpKind::Stamp) {
            if (Contains(op.rect, x, y) && g.At(cx, cy) != 0) record(g.At(cx, cy));
        } else {
            // Box rows from the bottom up, each from the right.
            for (int64_t by = std::min<int64_t>(cy + r, g.rows - 1);
                 by >= std::max<int64_t>(cy - r, 0); --by) {
                uint64_t bits = g.partial.Run(by, cx - r) & LowBits(2 * r + 1);
                if (by == cy) bits &= ~(uint64_t{1} << r);
                for (; bits != 0; bits &= ~(uint64_t{1} << (63 - std::countl_zero(bits))))
                    record(g.At(cx - r + 63 - std::countl_zero(bits), by));
            }
        }
    }
}

// Runs the steps of composite pixel `pixel` (at x, y), which none of them sets whole. A page's
// glyphs overlap their neighbours at the same pixels each time it is drawn, so they are kept,
// within bounds: a glyph drawn over a full surface would otherwise keep them all.
template <class Px>
void RunPartialSteps(TDrawCache& g, const TOps& ops, uint32_t pixel, int32_t x, int32_t y,
                     uint32_t& c, uint32_t& m) {
    constexpr size_t kMaxPixels = 1024, kMaxSteps = size_t{1} << 16;
    auto at =
        std::lower_bound(g.pixel_steps.begin(), g.pixel_steps.end(), pixel,
                         [](const TDrawCache::TPixelSteps& p, uint32_t i) { return p.pixel < i; });
    TDrawCache::TPixelSteps steps;
    if (at != g.pixel_steps.end() && at->pixel == pixel) {
        steps = *at;
    } else {
        steps.pixel = pixel;
        steps.first = static_cast<uint32_t>(g.steps.size());
        RecordPartialSteps(g, ops, x, y, g.steps);
        steps.count = static_cast<uint32_t>(g.steps.size()) - steps.first;
    }
    for (uint32_t i = steps.first; i < steps.first + steps.count; ++i)
        Step<Px>(ops.op[g.steps[i] >> 8], g.steps[i] & 0xFF, c, m);
    if (at != g.pixel_steps.end() && at->pixel == pixel) return;
    if (g.pixel_steps.size() < kMaxPixels && g.steps.size() <= kMaxSteps) {
        g.pixel_steps.insert(at, steps);
    } else {
        g.steps.resize(steps.first);
    }
}

template <class Px>
using TStored = std::conditional_t<Px::kBytes == 4, uint32_t, uint16_t>;

// Draws from the composite (made for `area`) onto `region`. A pixel it does not touch is left
// alone (no step reaches it, whatever it holds); one it sets whole, or whose mask is 0, takes
// it; the steps run on the others.
template <class Px>
void ComposeFromComposite(TCustomDIBX& color, TCustomDIBX& mask, const TRect& region, TDrawCache& g,
                          const TOps& ops, const TRect& area) {
    uint8_t* color_origin = color.LockPixels(region.Left, region.Top);
    uint8_t* mask_origin = mask.LockPixels(region.Left, region.Top);
    if (!color_origin || !mask_origin) return;
    const int64_t color_pitch = color.Pitch(), mask_pitch = mask.Pitch();
    const int32_t n = region.Right - region.Left;
    for (int32_t y = region.Top; y < region.Bottom; ++y) {
        auto* pixels =
            reinterpret_cast<TStored<Px>*>(color_origin + (y - region.Top) * color_pitch);
        uint8_t* masks = mask_origin + (y - region.Top) * mask_pitch;
        const size_t line =
            static_cast<size_t>(y - area.Top) * static_cast<size_t>(g.composite_width) +
            static_cast<size_t>(region.Left - area.Left);
        const uint32_t* colors = &g.composite_color[line];
        const uint8_t* composite_masks = &g.composite_mask[line];
        const auto draw = [&](int32_t i) {
            if (composite_masks[i] == 0) return;
            if (masks[i] == 0 || composite_masks[i] == 255) {
                pixels[i] = static_cast<TStored<Px>>(colors[i]);
                masks[i] = composite_masks[i];
                return;
            }
            uint32_t c = pixels[i] & Px::kColorBits, m = masks[i];
            RunPartialSteps<Px>(g, ops, static_cast<uint32_t>(line + static_cast<size_t>(i)),
                                region.Left + i, y, c, m);
            pixels[i] = static_cast<TStored<Px>>(c);
            masks[i] = static_cast<uint8_t>(m);
        };
        int32_t i = 0;
        for (; i + 8 <= n; i += 8) {
            // Most often the surface holds none of the eight: each takes the composite where it
            // touches it (the masks of the others stay 0).
            uint64_t held = 0;
            std::memcpy(&held, masks + i, 8);
            if (held != 0) {
                for (int32_t j = i; j < i + 8; ++j)
                    draw(j);
                continue;
            }
            std::memcpy(masks + i, composite_masks + i, 8);
            for (int32_t j = i; j < i + 8; ++j) {
                pixels[j] =
                    composite_masks[j] != 0 ? static_cast<TStored<Px>>(colors[j]) : pixels[j];
            }
        }
        for (; i < n; ++i)
            draw(i);
    }
    color.UnlockPixels();
    mask.UnlockPixels();
}

// Runs the steps on every pixel of `region`.
template <class Px>
void Compose(TCustomDIBX& color, TCustomDIBX& mask, const TRect& region, const TDrawCache& g,
             const TOps& ops) {
    uint8_t* color_origin = color.LockPixels(region.Left, region.Top);
    uint8_t* mask_origin = mask.LockPixels(region.Left, region.Top);
    if (!color_origin || !mask_origin) return;
    const int64_t color_pitch = color.Pitch(), mask_pitch = mask.Pitch();
    TStamps stamps;
    for (int32_t y = region.Top; y < region.Bottom; ++y) {
        auto* pixels =
            reinterpret_cast<TStored<Px>*>(color_origin + (y - region.Top) * color_pitch);
        uint8_t* masks = mask_origin + (y - region.Top) * mask_pitch;
        for (int32_t x0 = region.Left; x0 < region.Right; x0 += ops.run) {
            const int32_t at = x0 - region.Left;
            RunSteps<Px>(g, ops, stamps, y, x0, LowBits(std::min(region.Right - x0, ops.run)),
                         pixels + at, masks + at);
        }
    }
    color.UnlockPixels();
    mask.UnlockPixels();
}

template <class Px>
void ComposeIn(TCustomDIBX& color, TCustomDIBX& mask, const TRect& region, TDrawCache& g, TOps ops,
               const TRect& area, const TDrawCache::TKey& key) {
    for (int i = 0; i < ops.count; ++i) {
        ops.op[static_cast<size_t>(i)].color &= Px::kColorBits;
        ops.op[static_cast<size_t>(i)].second &= Px::kColorBits;
    }
    if (ops.radius > 0) g.PrepareStamp(ops.radius);
    // A glyph without border and shadow is one cheap step; bars depend on the cell; a composite
    // of a very large glyph would hold too much memory for the time it saves.
    const int64_t pixels = int64_t{area.Right - area.Left} * (area.Bottom - area.Top);
    const bool use_composite =
        !ops.has_bars && (key.border > 0 || key.shadow > 0) && pixels <= kMaxCompositePixels;
    if (!use_composite) return Compose<Px>(color, mask, region, g, ops);
    if (!g.composite_made || !(g.key == key)) {
        MakeComposite<Px>(g, ops, area);
        g.composite_made = true;
        g.key = key;
    }
    ComposeFromComposite<Px>(color, mask, region, g, ops, area);
}

}  // namespace

// --- TFontPixel

TFontPixel::TFontPixel() = default;
TFontPixel::~TFontPixel() = default;
TFontPixel::TFontPixel(TFontPixel&&) noexcept = default;
TFontPixel& TFontPixel::operator=(TFontPixel&&) noexcept = default;

TGlyphDrawCache& TFontPixel::DrawCache() const {
    if (!draw_cache_) draw_cache_ = std::make_unique<TGlyphDrawCache>();
    if (draw_cache_->source != Bitmap.get() || draw_cache_->width != Bitmap->Width() ||
        draw_cache_->rows != Bitmap->Height())
        draw_cache_->Make(*Bitmap);
    return *draw_cache_;
}

int32_t TFontPixel::CentringShift(int32_t cell_width) const {
    const int64_t avail = std::min<int64_t>(cell_width, Size) - Bitmap->Width();
    if (int64_t{OffsetX} + RightGap >= avail) return 0;
    const int64_t a = abc_a_, b = abc_b_, c = abc_c_;
    int64_t s = avail / 2;
    // A glyph without advance (A + B + C = 0) is centred like one without side bearings.
    if (a + c != 0 && a + b + c != 0)
        s = static_cast<int64_t>(std::nearbyint((a + b / 2.0) * avail / (a + b + c)));
    return SaturateToInt32(std::max<int64_t>(0, s - OffsetX));
}

void TFontPixel::DrawInto(TCustomDIBX& color, TCustomDIBX& mask, TRect& area, uint32_t shadow_color,
                          uint32_t border_color, uint32_t text_color, bool next_differs,
                          bool prev_differs, int32_t shadow, int32_t border,
                          const TRect& cell) const {
    area = {};
    if (!Bitmap || Bitmap->IsEmpty()) return;
    const int64_t b = std::clamp(border, 0, kMaxBorder);
    const int64_t d = std::max(shadow, 0);
    const int64_t w = Bitmap->Width(), h = Bitmap->Height();
    const int64_t L = cell.Left, T = cell.Top;
    const int64_t W = int64_t{cell.Right} - cell.Left, H = int64_t{cell.Bottom} - cell.Top;
    const int64_t gx = L + OffsetX + CentringShift(SaturateToInt32(W)), gy = T + OffsetY;
    const int64_t x1 = gx + b, y1 = gy + b;
    const int64_t u = UnderlineSize, strike = StrikeSize;
    const int64_t prev_cut = prev_differs ? d : 0, next_cut = next_differs ? d : 0;

    TOps ops;
    ops.radius = static_cast<int>(b);
    ops.run = 64 - 2 * ops.radius;
    if (b > 0 || d > 0) {
        if (d > 0) {
            if (u > 0)
                ops.Add(TOpKind::Bar,
                        MakeRect(L + prev_cut, T + H - 2 * b - u, W - prev_cut, 2 * b + u),
                        shadow_color);
            // Without a border the shadow's coverage goes into the mask as a maximum: a plain
            // copy would also write the empty corners of its box over earlier glyphs.
            if (b == 0)
                ops.Add(TOpKind::SolidMax, MakeRect(gx + d, gy + d, w, h), shadow_color);
            else
                ops.Add(TOpKind::Stamp, MakeRect(x1 + d, y1 + d, w, h), shadow_color);
            if (strike > 0)
                ops.Add(TOpKind::Bar,
                        MakeRect(L + prev_cut, T + d + StrikeTop, W - prev_cut, 2 * b + strike),
                        shadow_color);
        }
        if (u > 0) {
            ops.Add(TOpKind::Bar, MakeRect(L, T + H - d - b - u, W - next_cut, u), text_color);
            ops.Add(TOpKind::Bar, MakeRect(L, T + H - d - 2 * b - u, W - next_cut, b),
                    border_color);
            ops.Add(TOpKind::Bar, MakeRect(L, T + H - d - b, W - next_cut, b), border_color);
        }
        const TRect box = MakeRect(x1, y1, w, h);
        if (b == 0) {
            ops.Add(TOpKind::Over, box, text_color);
        } else {
            ops.Add(TOpKind::Stamp, box, border_color);
            ops.Add(TOpKind::TwoColour, box, text_color, border_color);
        }
        if (strike > 0) {
            ops.Add(TOpKind::Bar, MakeRect(L, T + b + StrikeTop, W - next_cut, strike), text_color);
            ops.Add(TOpKind::Bar, MakeRect(L, T + StrikeTop, W - next_cut, b), border_color);
            ops.Add(TOpKind::Bar, MakeRect(L, T + StrikeTop + b + strike, W - next_cut, b),
                    border_color);
        }
    } else {
        ops.Add(TOpKind::SolidMax, MakeRect(gx, gy, w, h), text_color);
        if (u > 0) ops.Add(TOpKind::MaskBar, MakeRect(L, T + H - u, W, u), 0);
        if (strike > 0) ops.Add(TOpKind::MaskBar, MakeRect(L, T + StrikeTop, W, strike), 0);
    }

    const TRect glyph_area = MakeRect(gx, gy, w + 2 * b + d, h + 2 * b + d);
    area = glyph_area;
    for (int i = 0; i < ops.count; ++i) {
        const TOp& op = ops.op[static_cast<size_t>(i)];
        if (op.kind == TOpKind::Bar || op.kind == TOpKind::MaskBar) area = Union(area, op.rect);
    }

    const int bits = color.GetBitCount();
    if (mask.GetBitCount() != 8 || (bits != 15 && bits != 16 && bits != 32)) return;
    const TRect clip = Intersect(Intersect(color.EffectiveClip(), color.Bounds()), mask.Bounds());
    const TRect region = Intersect(area, clip);
    if (IsEmpty(region)) return;
    TDrawCache& g = DrawCache();
    if (g.width == 0) return;
    const TDrawCache::TKey key{bits,      static_cast<int32_t>(b), d, shadow_color, border_color,
                               text_color};
    switch (bits) {
        case 32:
            ComposeIn<TPixel32>(color, mask, region, g, ops, glyph_area, key);
            break;
        case 16:
            ComposeIn<TPixel565>(color, mask, region, g, ops, glyph_area, key);
            break;
        default:
            ComposeIn<TPixel555>(color, mask, region, g, ops, glyph_area, key);
            break;
    }
}

// --- TFontPixelManager

TFontPixelManager::TFontPixelManager(platform::IFontBackend* backend, size_t capacity)
    : backend_(backend), capacity_(std::max<size_t>(capacity, 1)) {}

TFontPixelManager::~TFontPixelManager() = default;

int32_t TFontPixelManager::Quality() const {
    return quality_;
}

void TFontPixelManager::SetQuality(int32_t quality) {
    quality_ = std::clamp(quality, 0, 3);
}

const TFontPixelManager::TEntries::iterator* TFontPixelManager::Find(uint16_t code,
                                                                     std::string_view font_name,
                                                                     int32_t quality, uint8_t style,
                                                                     int32_t size) const {
    for (const TEntries::iterator& it : buckets_[code & 0xFF]) {
        if (it->CharCode == code && it->Quality == quality && it->Style == style &&
            it->Size == size && it->FontName == font_name)
            return &it;
    }
    return nullptr;
}

const TFontPixel* TFontPixelManager::FindGlyph(uint16_t code, std::string_view font_name,
                                               int32_t quality, uint8_t style, int32_t size) const {
    const TEntries::iterator* slot = Find(code, font_name, quality, style, size);
    return slot ? &**slot : nullptr;
}

const TFontPixel* TFontPixelManager::GetGlyph(uint16_t code, std::string_view font_name,
                                              uint8_t style, int32_t size) {
    if (const TEntries::iterator* slot = Find(code, font_name, quality_, style, size)) {
        recent_.splice(recent_.begin(), recent_, *slot);
        return &**slot;
    }
    TFontPixel& entry = recent_.emplace_front();
    entry.CharCode = code;
    entry.FontName = font_name;
    entry.Quality = quality_;
    entry.Style = style;
    entry.Size = size;
    buckets_[code & 0xFF].push_back(recent_.begin());
    if (recent_.size() > capacity_) {
        auto& bucket = buckets_[recent_.back().CharCode & 0xFF];
        const auto last = std::prev(recent_.end());
        bucket.erase(std::find(bucket.begin(), bucket.end(), last));
        recent_.pop_back();
    }
    MakeGlyph(entry);
    return &entry;
}

bool TFontPixelManager::SelectFont(std::string_view font_name, uint8_t style, int32_t size) {
    const auto font_style = static_cast<uint8_t>(style & (kStyleBold | kStyleItalic));
    if (font_selected_ && font_name_ == font_name && font_style_ == font_style &&
        font_size_ == size)
        return font_ok_;
    font_selected_ = true;
    font_name_ = font_name;
    font_style_ = font_style;
    font_size_ = size;
    font_ok_ = backend_ && size >= 1 && size <= kMaxFontSize &&
               backend_->SelectFont(Cp932ToUtf8(font_name), size, font_style);
    return font_ok_;
}

void TFontPixelManager::MakeGlyph(TFontPixel& entry) {
    if (!SelectFont(entry.FontName, entry.Style, entry.Size)) return;
    const char32_t character = Cp932CodeToUnicode(entry.CharCode);
    platform::TGlyphImage image;
    bool gray = quality_ > 0;
    if (gray && !backend_->RenderGlyph(character, platform::TGlyphMode::Gray, image)) {
        quality_ = 0;
        gray = false;
    }
    if (!gray && !backend_->RenderGlyph(character, platform::TGlyphMode::Mono, image)) return;
    if (image.width <= 0 || image.rows <= 0) {
        entry.RightGap = image.advance;
        return;
    }
    if (!HoldsRows(image, gray ? image.width : (int64_t{image.width} + 7) / 8)) return;
    const platform::TFontMetrics& metrics = backend_->Metrics();
    entry.Bitmap = std::make_unique<TDIBX>(image.width, image.rows, 8);
    for (int32_t y = 0; y < image.rows; ++y) {
        const uint8_t* from =
            image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.pitch);
        uint8_t* to = entry.Bitmap->MutableSurface().Row(y);
        if (gray) {
            const TCoverageTable& table = CoverageTable(quality_);
            for (int32_t x = 0; x < image.width; ++x)
                to[x] = table[from[x]];
        } else {
            for (int32_t x = 0; x < image.width; ++x)
                to[x] = (from[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
        }
    }
    entry.OffsetX = std::max(0, image.left);
    entry.OffsetY = SaturateToInt32(std::max<int64_t>(0, int64_t{metrics.ascent} - image.top));
    entry.RightGap =
        SaturateToInt32(std::max<int64_t>(0, int64_t{image.advance} - image.width - entry.OffsetX));
    if (entry.Style & kStyleUnderline) entry.UnderlineSize = metrics.underscore_size;
    if (entry.Style & kStyleStrikeOut) {
        entry.StrikeTop = metrics.ascent - metrics.strikeout_position;
        entry.StrikeSize = metrics.strikeout_size;
    }
    entry.abc_a_ = image.left;
    entry.abc_b_ = image.width;
    entry.abc_c_ = SaturateToInt32(int64_t{image.advance} - image.left - image.width);
}

int32_t TFontPixelManager::Ascent() const {
    return font_ok_ ? backend_->Metrics().ascent : 0;
}

bool TFontPixelManager::FontUsable() const {
    return backend_ && backend_->HasFont();
}

const platform::TFontMetrics* TFontPixelManager::FontMetrics(std::string_view font_name,
                                                             uint8_t style, int32_t size) {
    return SelectFont(font_name, style, size) ? &backend_->Metrics() : nullptr;
}

bool TFontPixelManager::CharAbcWidths(uint16_t code, std::string_view font_name, uint8_t style,
                                      int32_t size, platform::TAbcWidths& out) {
    out = {};
    return SelectFont(font_name, style, size) &&
           backend_->CharAbcWidths(Cp932CodeToUnicode(code), out);
}

}  // namespace kiso
