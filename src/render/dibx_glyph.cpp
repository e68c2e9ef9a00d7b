// Glyph downsampling and drawing indexed pictures through a colour table.
#include <algorithm>
#include <array>
#include <vector>

#include "render/blendmath.h"
#include "render/blitplan.h"
#include "render/dibx.h"
#include "render/spans.h"

namespace kiso {
namespace {

// The factor parameters are ignored. Each destination pixel covers a 4 x 4 box of 16 source
// pixels, which matches the divisor 16 in MixCounts.
constexpr int kFactor = 4;  // glyphs are drawn at four times the final size

// One pixel through a span operation: the colour-table operations choose per pixel.
void PutPixel(const TPixelFormat& f, const TSpanParams& p, uint8_t* d, uint32_t pixel) {
    // The pixel's own bytes serve as a one-pixel source span, so the value must already be in the
    // destination's format.
    ApplySpan(f, p, d, reinterpret_cast<const uint8_t*>(&pixel), nullptr, 1);
}

// Mixes up to three colours into a pixel by their counts out of 16: ((sum c_i * n_i) + d * (16 -
// sum n_i)) >> 4 per channel.
uint32_t MixCounts(const TPixelFormat& f, uint32_t d, const uint32_t* colors, const int* counts,
                   int levels) {
    // Callers keep the counts' sum at or below 16. Example: a 5-bit channel of 31 with count 8
    // over a destination channel of 0 gives (31 * 8 + 0 * 8) >> 4 = 15.
    uint32_t out = 0;
    for (uint32_t mask : {f.red_mask, f.green_mask, f.blue_mask}) {
        const int shift = MaskShift(mask);
        uint32_t total = 0, used = 0;
        for (int l = 0; l < levels; ++l) {
            total += ((colors[l] & mask) >> shift) * static_cast<uint32_t>(counts[l]);
            used += static_cast<uint32_t>(counts[l]);
        }
        total += ((d & mask) >> shift) * (16 - used);
        // The result is masked back so that a channel's carry cannot spill into its neighbour.
        out |= ((total >> 4) << shift) & mask;
    }
    return out;
}

// Boxes of kFactor x kFactor source pixels onto destination pixels, clipped with whole boxes;
// count(col, row) receives the box's top-left source pixel.
template <class PerBox>
void ForEachBox(TCustomDIBX& dest, int x, int y, const TCustomDIBX& source,
                const TRect& source_rect, bool flip_h, bool flip_v, PerBox per_box) {
    // The source rectangle must lie wholly inside the source; it is not cut. Box counts truncate,
    // so a 10-pixel width gives 2 boxes and its last 2 columns are never read.
    const TRect s = Intersect(source_rect, {0, 0, source.Width(), source.Height()});
    if (IsEmpty(s) || s != source_rect) return;
    const int boxes_w = (s.Right - s.Left) / kFactor, boxes_h = (s.Bottom - s.Top) / kFactor;
    const TRect area = Intersect({x, y, x + boxes_w, y + boxes_h}, dest.EffectiveClip());
    for (int dy = area.Top; dy < area.Bottom; ++dy) {
        // Flipping works on box indexes. With flip_v, the first destination row takes the last box
        // row.
        const int by = flip_v ? boxes_h - 1 - (dy - y) : dy - y;
        uint8_t* row = dest.LockPixels(area.Left, dy);
        if (!row) continue;
        for (int dx = area.Left; dx < area.Right; ++dx) {
            const int bx = flip_h ? boxes_w - 1 - (dx - x) : dx - x;
            // The offset from area.Left uses StorageBitCount / 8 bytes per pixel.
            per_box(row + static_cast<ptrdiff_t>(dx - area.Left) * (dest.StorageBitCount() / 8),
                    s.Left + bx * kFactor, s.Top + by * kFactor);
        }
    }
    dest.UnlockPixels();
}

// The colour table entry of an index, or nothing past the end of the table.
bool TableEntry(std::span<const uint32_t> colors, uint32_t index, uint32_t& entry) {
    // Past the end, the function returns false and leaves entry untouched.
    if (index >= colors.size()) return false;
    entry = colors[index];
    return true;
}

}  // namespace

void TCustomDIBX::DrawMonoSmooth(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                                 uint32_t pixel, bool flip_h, bool flip_v, int alpha,
                                 int /*factor*/) {
    const TPixelFormat f = PixelFormat();
    // Ink is the number of 0 bits in the box, from 0 to 16.
    if (alpha <= 0 || f.bits < 15 || source.GetBitCount() != 1) return;
    const int bytes = f.BytesPerPixel();
    ForEachBox(*this, x, y, source, source_rect, flip_h, flip_v, [&](uint8_t* d, int sx, int sy) {
        int ink = 0;
        for (int j = 0; j < kFactor; ++j) {
            for (int i = 0; i < kFactor; ++i)
                ink += source.GetPixel(sx + i, sy + j) == 0 ? 1 : 0;
        }
        // Below 255, alpha scales the count. Alpha 128 with 16 ink gives 8. Alpha 10 with 16 ink
        // gives 0, so the pixel is left untouched.
        if (alpha < 255) ink = (alpha * ink) >> 8;
        if (ink == 0) return;
        StorePixel(d, bytes, MixCounts(f, LoadPixel(d, bytes), &pixel, &ink, 1));
    });
}

void TCustomDIBX::DrawMonoSmoothTextured(int x, int y, const TCustomDIBX& source,
                                         const TRect& source_rect, const uint32_t (&colors)[3],
                                         bool flip_h, bool flip_v, int alpha, int /*factor*/) {
    const TPixelFormat f = PixelFormat();
    // Levels 0..3 are held in a 4-bit surface: there is no 2-bit storage format.
    if (alpha <= 0 || f.bits < 15 || source.GetBitCount() != 4) return;
    const int bytes = f.BytesPerPixel();
    ForEachBox(*this, x, y, source, source_rect, flip_h, flip_v, [&](uint8_t* d, int sx, int sy) {
        int counts[3] = {0, 0, 0};
        for (int j = 0; j < kFactor; ++j) {
            for (int i = 0; i < kFactor; ++i) {
                // The low two bits of each pixel are its level. Level 0 is background, and level l
                // counts toward colors[l - 1].
                const uint32_t level = source.GetPixel(sx + i, sy + j) & 3;
                if (level != 0) ++counts[level - 1];
            }
        }
        if (alpha < 255) {
            for (int& c : counts)
                c = (alpha * c) >> 8;
        }
        // After scaling, the three counts still sum to at most 16, as MixCounts needs.
        if (counts[0] + counts[1] + counts[2] == 0) return;
        StorePixel(d, bytes, MixCounts(f, LoadPixel(d, bytes), colors, counts, 3));
    });
}

void TCustomDIBX::DrawPaletted(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                               bool flip_h, bool flip_v, int alpha,
                               std::span<const uint32_t> colors) {
    const TPixelFormat f = PixelFormat();
    if (alpha <= 0 || f.bits < 15 || source.GetBitCount() != 4) return;
    TBlitPlan plan;
    if (!PlanBlit(x, y, source_rect, flip_h, flip_v, EffectiveClip(),
                  {0, 0, source.Width(), source.Height()}, plan))
        return;
    TSpanParams p;
    // Alpha 256 and above selects Add with intensity alpha & 255. Example: 300 adds at 44, while
    // 256 gives 0 and draws nothing. Exactly 255 copies, and 1..254 blends.
    if (alpha >= 256) {
        p = {TSpanOp::Add, static_cast<uint32_t>(alpha & 255)};
        if (p.alpha == 0) return;
    } else {
        p = {alpha >= 255 ? TSpanOp::Copy : TSpanOp::Alpha, static_cast<uint32_t>(alpha)};
    }
    const int bytes = f.BytesPerPixel();
    for (int j = 0; j < plan.Height(); ++j) {
        uint8_t* row = LockPixels(plan.dest_x, plan.dest_y + j);
        if (!row) continue;
        const int sy = plan.SourceRow(j);
        for (int i = 0; i < plan.Width(); ++i) {
            // Source pixels are read one at a time through GetPixel, because a 4-bit source has no
            // byte-addressed pixels.
            const int sx = plan.flip_h ? plan.src.Right - 1 - i : plan.src.Left + i;
            const uint32_t index = source.GetPixel(sx, sy);
            uint32_t entry;
            // An index equal to the source's TransparentColor, or one past the end of the table,
            // is skipped.
            if (static_cast<int32_t>(index) == source.TransparentColor() ||
                !TableEntry(colors, index, entry))
                continue;
            // In Add mode, table entries of 0 are skipped.
            if (p.op == TSpanOp::Add && entry == 0) continue;
            PutPixel(f, p, row + static_cast<ptrdiff_t>(i) * bytes, entry);
        }
    }
    UnlockPixels();
}

void TCustomDIBX::DrawPalettedAdd(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                                  bool flip_h, bool flip_v, int intensity,
                                  std::span<const uint32_t> colors) {
    const TPixelFormat f = PixelFormat();
    if (intensity <= 0 || f.bits < 15 || source.GetBitCount() != 8) return;
    TBlitPlan plan;
    if (!PlanBlit(x, y, source_rect, flip_h, flip_v, EffectiveClip(),
                  {0, 0, source.Width(), source.Height()}, plan))
        return;
    const TSpanParams p{TSpanOp::Add,
                        std::min(static_cast<uint32_t>(intensity), blend::kMaxIntensity)};
    const int bytes = f.BytesPerPixel();
    // The transparent colour is a threshold here: only greater indexes are drawn.
    const int32_t threshold = source.TransparentColor();
    for (int j = 0; j < plan.Height(); ++j) {
        uint8_t* row = LockPixels(plan.dest_x, plan.dest_y + j);
        const uint8_t* src = source.LockPixels(plan.src.Left, plan.SourceRow(j));
        // Rows where either surface has no address are skipped.
        if (!row || !src) continue;
        for (int i = 0; i < plan.Width(); ++i) {
            // Bytes are indexed directly, one per pixel, from the left of the source row, and are
            // reversed within that row when flipping.
            const uint32_t index = src[plan.flip_h ? plan.Width() - 1 - i : i];
            uint32_t entry;
            if (static_cast<int32_t>(index) <= threshold || !TableEntry(colors, index, entry))
                continue;
            PutPixel(f, p, row + static_cast<ptrdiff_t>(i) * bytes, entry);
        }
    }
    UnlockPixels();
}

void TCustomDIBX::StretchDrawPaletted(const TRect& dest, const TCustomDIBX& source,
                                      const TRect& source_rect, bool flip_h, bool flip_v, int alpha,
                                      std::span<const uint32_t> colors) {
    const TPixelFormat f = PixelFormat();
    // Only 15-, 16- and 32-bit destinations, with an 8-bit source and both rectangles non-empty,
    // are drawn.
    if (alpha <= 0 || (f.bits != 15 && f.bits != 16 && f.bits != 32) || source.GetBitCount() != 8 ||
        kiso::IsEmpty(dest) || kiso::IsEmpty(source_rect))
        return;
    // Through a true-colour copy of the source rectangle, stretched like any picture; indexes
    // past the end of the table are black.
    const TRect s = Intersect(source_rect, {0, 0, source.Width(), source.Height()});
    // A rectangle reaching outside the source draws nothing, since it is not cut.
    if (s != source_rect) return;
    // The copy has the destination's depth and the rectangle's size, so table entries can be
    // stored as they are.
    TDIBX colored(s.Right - s.Left, s.Bottom - s.Top, f.bits);
    for (int y = s.Top; y < s.Bottom; ++y) {
        for (int x = s.Left; x < s.Right; ++x) {
            uint32_t entry = 0;
            TableEntry(colors, source.GetPixel(x, y), entry);
            colored.SetPixel(x - s.Left, y - s.Top, entry);
        }
    }
    // Transparency is passed as false, so the source key plays no part once the indexes have
    // become colours.
    StretchDraw(dest, colored, {0, 0, colored.Width(), colored.Height()}, false, flip_h, flip_v,
                alpha);
}

}  // namespace kiso
