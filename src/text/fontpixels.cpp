#include "text/fontpixels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <type_traits>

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
    std::array<TOp, 12> op;
    int count = 0;
    int radius = 0;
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

}  // namespace

// Where a border stamp of one radius last sets each pixel of the glyph's frame (its box grown by
// the radius on every side) whole, which depends on the coverage alone. The glyph's box lands at
// every offset (dx, dy) of the radius but (0, 0), dy outer and dx inner, both from -r to r, so
// frame pixel (cx, cy) takes coverage (cx - dx, cy - dy) from each: offset row dy reads box row
// cy - dy, and within it window bit j (column cx - r + j) is offset dx = r - j, so high bits come
// first. A coverage of 255 sets the pixel whole: only the steps after the last one matter, and
// after it m stays 255 and the over rule is a plain mix by k.
struct TStampPlan {
    static constexpr int8_t kNoRow = 127;
    int radius = -1;
    int32_t frame_width = 0;
    // Per frame pixel: the offset row of the last full coverage (kNoRow: none) and its window
    // bit, and whether any coverage reaches the pixel at all.
    std::vector<int8_t> last_row;
    std::vector<int8_t> last_bit;
    std::vector<uint8_t> reached;

    size_t Index(int32_t cx, int32_t cy) const {
        return static_cast<size_t>(cy + radius) * static_cast<size_t>(frame_width) +
               static_cast<size_t>(cx + radius);
    }
};

// The coverage in the forms compositing reads it, and the last composite drawn on clean ground.
struct TGlyphDrawCache {
    // Bit rows keep this many zero bits before column 0, and room after the last column, so that
    // windows and neighbourhoods of up to kMaxBorder columns either side never leave them.
    static constexpr int kPadBits = 64;

    const TDIBX* source = nullptr;
    int32_t width = 0;
    int32_t rows = 0;
    std::vector<uint8_t> coverage;  // top-down, `width` bytes a row
    int32_t words = 0;              // of a bit row
    std::vector<uint64_t> full;     // coverage 255
    std::vector<uint64_t> partial;  // coverage 1-254
    TStampPlan plan;                // for the border radius last used

    // What a glyph drawn without bars leaves on pixels whose mask was 0, which is then the same
    // whatever the colour there was (mask 0: the pixel stays as it was), and which pixels it sets
    // whole whatever they held. Pages are drawn on cleared surfaces, so most pixels of a redraw
    // come from here.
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
    std::vector<uint8_t> composite_whole;

    uint8_t At(int32_t x, int32_t y) const {
        return coverage[static_cast<size_t>(y) * static_cast<size_t>(width) +
                        static_cast<size_t>(x)];
    }
    uint8_t CoverageIn(const TRect& box, int32_t x, int32_t y) const {
        if (!Contains(box, x, y)) return 0;
        return At(x - box.Left, y - box.Top);
    }
    const uint64_t* Row(const std::vector<uint64_t>& bits, int32_t y) const {
        return bits.data() + static_cast<size_t>(y) * static_cast<size_t>(words);
    }

    // Bits first .. first + len - 1 (len <= 63) of a bit row.
    static uint64_t Window(const uint64_t* row, int32_t first, int len) {
        const int bit = first + kPadBits;
        const int shift = bit & 63;
        const uint64_t* word = row + (bit >> 6);
        uint64_t v = word[0] >> shift;
        if (shift != 0) v |= word[1] << (64 - shift);
        return v & ((uint64_t{1} << len) - 1);
    }
    static bool Bit(const uint64_t* row, int32_t col) {
        const int bit = col + kPadBits;
        return (row[bit >> 6] >> (bit & 63) & 1) != 0;
    }

    void Make(const TDIBX& bitmap) {
        source = &bitmap;
        width = bitmap.GetBitCount() == 8 ? bitmap.Width() : 0;
        rows = width > 0 ? bitmap.Height() : 0;
        plan.radius = -1;
        composite_made = false;
        words = (width + 2 * kPadBits + 63) / 64 + 1;
        coverage.assign(static_cast<size_t>(width) * static_cast<size_t>(rows), 0);
        full.assign(static_cast<size_t>(words) * static_cast<size_t>(rows), 0);
        partial.assign(full.size(), 0);
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* row = bitmap.Surface().Row(y);
            std::memcpy(coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(width), row,
                        static_cast<size_t>(width));
            for (int32_t x = 0; x < width; ++x) {
                if (row[x] == 0) continue;
                auto& bits = row[x] == 255 ? full : partial;
                const int bit = x + kPadBits;
                bits[static_cast<size_t>(y) * static_cast<size_t>(words) +
                     static_cast<size_t>(bit >> 6)] |= uint64_t{1} << (bit & 63);
            }
        }
    }

    // Row by row, for every frame pixel at once: the last offset row holding a full coverage
    // (scanning from the end), and whether any coverage is near.
    void PreparePlan(int r) {
        if (plan.radius == r) return;
        std::vector<uint64_t> near_full, near_full_side, near_partial, near_partial_side;
        Near(full, r, near_full, near_full_side);
        Near(partial, r, near_partial, near_partial_side);
        const int32_t fw = width + 2 * r, fh = rows + 2 * r;
        const size_t pixels = static_cast<size_t>(fw) * static_cast<size_t>(fh);
        plan.radius = r;
        plan.frame_width = fw;
        plan.last_row.assign(pixels, TStampPlan::kNoRow);
        plan.last_bit.assign(pixels, 0);
        plan.reached.assign(pixels, 0);
        std::vector<uint64_t> unresolved(static_cast<size_t>(words)), any(unresolved.size());
        const int len = 2 * r + 1;
        for (int32_t cy = -r; cy < rows + r; ++cy) {
            const size_t line = plan.Index(-r, cy);
            std::fill(unresolved.begin(), unresolved.end(), ~uint64_t{0});
            std::fill(any.begin(), any.end(), 0);
            for (int dy = r; dy >= -r; --dy) {
                const int32_t by = cy - dy;
                if (by < 0 || by >= rows) continue;
                const uint64_t* f = Row(dy == 0 ? near_full_side : near_full, by);
                const uint64_t* p = Row(dy == 0 ? near_partial_side : near_partial, by);
                for (size_t i = 0; i < unresolved.size(); ++i) {
                    for (uint64_t found = f[i] & unresolved[i]; found != 0; found &= found - 1) {
                        const int32_t cx =
                            static_cast<int32_t>(i) * 64 + std::countr_zero(found) - kPadBits;
                        uint64_t window = Window(Row(full, by), cx - r, len);
                        if (dy == 0) window &= ~(uint64_t{1} << r);
                        plan.last_row[line + static_cast<size_t>(cx + r)] = static_cast<int8_t>(dy);
                        plan.last_bit[line + static_cast<size_t>(cx + r)] =
                            static_cast<int8_t>(std::countr_zero(window));
                    }
                    unresolved[i] &= ~f[i];
                    any[i] |= f[i] | p[i];
                }
            }
            for (int32_t cx = -r; cx < width + r; ++cx)
                plan.reached[line + static_cast<size_t>(cx + r)] = Bit(any.data(), cx) ? 1 : 0;
        }
    }

    // Bit c of a row of `to` is set when the row of `from` has a bit within r columns of c; `side`
    // leaves column c itself out.
    void Near(const std::vector<uint64_t>& from, int r, std::vector<uint64_t>& to,
              std::vector<uint64_t>& side) const {
        to.assign(from.size(), 0);
        side.assign(from.size(), 0);
        for (size_t y = 0; y < static_cast<size_t>(rows); ++y) {
            const uint64_t* src = from.data() + y * static_cast<size_t>(words);
            uint64_t* all = to.data() + y * static_cast<size_t>(words);
            uint64_t* aside = side.data() + y * static_cast<size_t>(words);
            for (int k = 1; k <= r; ++k) {
                for (int32_t i = 0; i < words; ++i) {
                    // Bit c takes bits c + k and c - k.
                    uint64_t v = src[i] >> k | src[i] << k;
                    if (i + 1 < words) v |= src[i + 1] << (64 - k);
                    if (i > 0) v |= src[i - 1] >> (64 - k);
                    aside[i] |= v;
                }
            }
            for (int32_t i = 0; i < words; ++i)
                all[i] = aside[i] | src[i];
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

// The plan's entry for a pixel of a stamp whose box lands at `box`, or none out of its reach.
const TStampPlan* StampAt(const TDrawCache& g, const TRect& box, int32_t x, int32_t y,
                          size_t& index) {
    const int r = g.plan.radius;
    const int32_t cx = x - box.Left, cy = y - box.Top;
    if (cx < -r || cy < -r || cx >= g.width + r || cy >= g.rows + r) return nullptr;
    index = g.plan.Index(cx, cy);
    return g.plan.reached[index] != 0 ? &g.plan : nullptr;
}

// Applies the partial coverages of offset row dy at frame pixel (cx, cy) among the window bits
// `select`, in stamp order.
template <class Apply>
void ForPartials(const TDrawCache& g, int32_t cx, int32_t cy, int dy, uint64_t select,
                 Apply apply) {
    const int r = g.plan.radius;
    const int32_t by = cy - dy;
    if (by < 0 || by >= g.rows) return;
    uint64_t p = TDrawCache::Window(g.Row(g.partial, by), cx - r, 2 * r + 1) & select;
    if (dy == 0) p &= ~(uint64_t{1} << r);
    while (p != 0) {
        const int j = 63 - std::countl_zero(p);
        p &= ~(uint64_t{1} << j);
        apply(g.At(cx - r + j, by));
    }
}

template <class Px>
void Stamp(const TDrawCache& g, const TRect& box, int32_t x, int32_t y, uint32_t color, uint32_t& c,
           uint32_t& m) {
    size_t index = 0;
    const TStampPlan* plan = StampAt(g, box, x, y, index);
    if (!plan) return;
    const int r = plan->radius;
    const int32_t cx = x - box.Left, cy = y - box.Top;
    const int last = plan->last_row[index];
    if (last != TStampPlan::kNoRow) {
        c = color;
        m = 255;
        const auto mix = [&](uint32_t k) { c = Px::Mix(c, color, k); };
        ForPartials(g, cx, cy, last, (uint64_t{1} << plan->last_bit[index]) - 1, mix);
        for (int dy = last + 1; dy <= r; ++dy)
            ForPartials(g, cx, cy, dy, ~uint64_t{0}, mix);
    } else {
        const auto over = [&](uint32_t k) { OverPartial<Px>(c, m, color, k); };
        for (int dy = -r; dy <= r; ++dy)
            ForPartials(g, cx, cy, dy, ~uint64_t{0}, over);
    }
}

// Whether a step sets the pixel whole, whatever it held.
bool SetsWhole(const TDrawCache& g, const TOp& op, int32_t x, int32_t y) {
    switch (op.kind) {
        case TOpKind::Bar:
            return Contains(op.rect, x, y);
        case TOpKind::Stamp: {
            size_t index = 0;
            const TStampPlan* plan = StampAt(g, op.rect, x, y, index);
            return plan && plan->last_row[index] != TStampPlan::kNoRow;
        }
        case TOpKind::SolidMax:
        case TOpKind::Over:
            return g.CoverageIn(op.rect, x, y) == 255;
        case TOpKind::TwoColour:
            return g.CoverageIn(op.rect, x, y) != 0;
        case TOpKind::MaskBar:
            break;
    }
    return false;
}

// Runs the steps on one pixel; true when the result does not depend on what the pixel held.
template <class Px>
bool ApplyOps(const TDrawCache& g, const TOps& ops, int32_t x, int32_t y, uint32_t& c,
              uint32_t& m) {
    // Nothing before the last step that sets the pixel whole shows: start there.
    int first = ops.count - 1;
    while (first >= 0 && !SetsWhole(g, ops.op[static_cast<size_t>(first)], x, y))
        --first;
    const bool whole = first >= 0;
    for (int i = std::max(first, 0); i < ops.count; ++i) {
        const TOp& op = ops.op[static_cast<size_t>(i)];
        switch (op.kind) {
            case TOpKind::Bar:
                if (Contains(op.rect, x, y)) {
                    c = op.color;
                    m = 255;
                }
                break;
            case TOpKind::MaskBar:
                if (Contains(op.rect, x, y)) m = 255;
                break;
            case TOpKind::Stamp:
                Stamp<Px>(g, op.rect, x, y, op.color, c, m);
                break;
            case TOpKind::SolidMax:
                if (const uint32_t k = g.CoverageIn(op.rect, x, y); k != 0) {
                    c = op.color;
                    m = std::max(m, k);
                }
                break;
            case TOpKind::Over:
                Over<Px>(c, m, op.color, g.CoverageIn(op.rect, x, y));
                break;
            case TOpKind::TwoColour:
                if (const uint32_t k = g.CoverageIn(op.rect, x, y); k != 0) {
                    m = 255;
                    c = k == 255 ? op.color : Px::Mix(op.second, op.color, k);
                }
                break;
        }
    }
    return whole;
}

template <class Px>
void MakeComposite(TDrawCache& g, const TOps& ops, const TRect& area) {
    const int32_t w = area.Right - area.Left, h = area.Bottom - area.Top;
    g.composite_width = w;
    g.composite_color.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    g.composite_mask.assign(g.composite_color.size(), 0);
    g.composite_whole.assign(g.composite_color.size(), 0);
    size_t i = 0;
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        for (int32_t x = area.Left; x < area.Right; ++x, ++i) {
            uint32_t c = 0, m = 0;
            g.composite_whole[i] = ApplyOps<Px>(g, ops, x, y, c, m);
            g.composite_color[i] = c;
            g.composite_mask[i] = static_cast<uint8_t>(m);
        }
    }
}

template <class Px>
using TStored = std::conditional_t<Px::kBytes == 4, uint32_t, uint16_t>;

// Runs the steps on every pixel of `region`. With the composite (made for `area`), pixels it
// does not touch are left alone (no step reaches them, whatever they hold), and pixels whose
// mask is 0 or which the glyph sets whole take it; the steps run on the others only.
template <class Px>
void Compose(TCustomDIBX& color, TCustomDIBX& mask, const TRect& region, const TDrawCache& g,
             const TOps& ops, const TRect& area, bool use_composite) {
    uint8_t* color_origin = color.LockPixels(region.Left, region.Top);
    uint8_t* mask_origin = mask.LockPixels(region.Left, region.Top);
    if (!color_origin || !mask_origin) return;
    const int64_t color_pitch = color.Pitch(), mask_pitch = mask.Pitch();
    const int32_t n = region.Right - region.Left;
    for (int32_t y = region.Top; y < region.Bottom; ++y) {
        auto* pixels =
            reinterpret_cast<TStored<Px>*>(color_origin + (y - region.Top) * color_pitch);
        uint8_t* masks = mask_origin + (y - region.Top) * mask_pitch;
        const auto steps = [&](int32_t i) {
            uint32_t c = pixels[i] & Px::kColorBits, m = masks[i];
            ApplyOps<Px>(g, ops, region.Left + i, y, c, m);
            pixels[i] = static_cast<TStored<Px>>(c);
            masks[i] = static_cast<uint8_t>(m);
        };
        if (!use_composite) {
            for (int32_t i = 0; i < n; ++i)
                steps(i);
            continue;
        }
        const size_t line =
            static_cast<size_t>(y - area.Top) * static_cast<size_t>(g.composite_width) +
            static_cast<size_t>(region.Left - area.Left);
        const uint32_t* colors = &g.composite_color[line];
        const uint8_t* composite_masks = &g.composite_mask[line];
        const uint8_t* whole = &g.composite_whole[line];
        for (int32_t i = 0; i < n; ++i) {
            if (composite_masks[i] == 0) continue;
            if (masks[i] == 0 || whole[i] != 0) {
                pixels[i] = static_cast<TStored<Px>>(colors[i]);
                masks[i] = composite_masks[i];
            } else {
                steps(i);
            }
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
    if (ops.radius > 0) g.PreparePlan(ops.radius);
    // A glyph without border and shadow is one cheap step; bars depend on the cell; a composite
    // of a very large glyph would hold too much memory for the time it saves.
    const int64_t pixels = int64_t{area.Right - area.Left} * (area.Bottom - area.Top);
    const bool use_composite =
        !ops.has_bars && (key.border > 0 || key.shadow > 0) && pixels <= kMaxCompositePixels;
    if (use_composite && (!g.composite_made || !(g.key == key))) {
        MakeComposite<Px>(g, ops, area);
        g.composite_made = true;
        g.key = key;
    }
    Compose<Px>(color, mask, region, g, ops, area, use_composite);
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
