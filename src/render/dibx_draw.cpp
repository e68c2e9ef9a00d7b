// The fills, frames and fixed-size blits of the surface catalogue.
#include <algorithm>

#include "render/blendmath.h"
#include "render/blitplan.h"
#include "render/dibx.h"
#include "render/spans.h"

namespace kiso {
namespace {

// Every rectangle fill goes through here. Nothing happens when the fill operation is not defined
// for this format. Otherwise r is cut to EffectiveClip and the operation runs once per row over
// the area's width. Rows whose LockPixels address is null are skipped, which is why the root kind
// draws nothing.
void FillWith(TCustomDIBX& dest, const TRect& r, TFillOp op, uint32_t pixel, uint32_t alpha) {
    const TPixelFormat f = dest.PixelFormat();
    if (!FillOpDefined(f, op)) return;
    const TRect area = Intersect(r, dest.EffectiveClip());
    if (IsEmpty(area)) return;
    for (int y = area.Top; y < area.Bottom; ++y) {
        // Each row is locked at its own left edge, so the loop never steps rows by Pitch and works
        // the same for bottom-up TDIBX rows.
        if (uint8_t* row = dest.LockPixels(area.Left, y))
            ApplyFill(f, op, pixel, alpha, row, area.Right - area.Left);
    }
    dest.UnlockPixels();
}

// The four strips of a frame, inside r and without overlap: top and bottom strips of the full
// width, side strips only when rows remain between them. Where strips of the full line width
// would overlap or reach outside r, the strip drawn later (bottom, right) keeps the shared pixels,
// as it would by drawing over the other; fill(strip, left, top) also gets the corner the strip
// has uncut, so that patterns keep their phase.
template <class FillStrip>
void ForEachFrameStrip(const TRect& r, int line_width, FillStrip fill) {
    // Example: r = (0, 0, 10, 10) and width 3 give top rows 0..3, bottom rows 7..10, left columns
    // 0..3 and right columns 7..10 over rows 3..7. If r is 4 rows high, the top strip gets row 0,
    // the bottom strip gets rows 1..4, and there are no sides.
    if (line_width <= 0 || IsEmpty(r)) return;
    // Widened to 64 bits so that r.Bottom - w and r.Top + w cannot overflow near the int32 limits.
    const int64_t w = line_width;
    const auto bottom_start = static_cast<int32_t>(std::max<int64_t>(r.Top, r.Bottom - w));
    const auto top_end = static_cast<int32_t>(std::min<int64_t>(r.Top + w, bottom_start));
    if (top_end > r.Top) fill(TRect{r.Left, r.Top, r.Right, top_end}, r.Left, r.Top);
    // The bottom strip is never empty here, since w > 0 and r is not empty. When w is taller than
    // r, its uncut top r.Bottom - w lies above r.
    fill(TRect{r.Left, bottom_start, r.Right, r.Bottom}, r.Left, r.Bottom - w);
    // top_end never exceeds bottom_start, so this returns exactly when no rows are left between
    // them.
    if (bottom_start <= top_end) return;
    const auto right_start = static_cast<int32_t>(std::max<int64_t>(r.Left, r.Right - w));
    const auto left_end = static_cast<int32_t>(std::min<int64_t>(r.Left + w, right_start));
    if (left_end > r.Left) fill(TRect{r.Left, top_end, left_end, bottom_start}, r.Left, top_end);
    fill(TRect{right_start, top_end, r.Right, bottom_start}, r.Right - w, top_end);
}

// A pattern offset moved by `shift` pixels, reduced to the pattern size.
int ShiftedPhase(int offset, int64_t shift, int size) {
    // An empty pattern leaves the offset as it is. Otherwise, offset 2 moved by 5 over a 4-wide
    // pattern gives 3.
    if (size <= 0) return offset;
    return static_cast<int>(PositiveMod(int64_t{offset} + shift, size));
}

// Blits need equal bit counts and at least byte-sized storage, so 1-bit and 4-bit sources are
// refused by Blit.
bool SameDepth(const TCustomDIBX& dest, const TCustomDIBX& source) {
    return source.GetBitCount() == dest.GetBitCount() && source.StorageBitCount() >= 8;
}

// Blit and DrawColorMask do nothing at all when the alpha map is not an 8-bit surface.
bool IsAlphaMap(const TCustomDIBX& map) {
    return map.GetBitCount() == 8;
}

// A fixed-size blit of one span operation.
void Blit(TCustomDIBX& dest, int x, int y, const TCustomDIBX& source, const TRect& source_rect,
          bool flip_h, bool flip_v, const TCustomDIBX* alpha_map, const TSpanParams& params) {
    // Checks run in order (span operation defined, same depth, 8-bit map), and any failure draws
    // nothing. PlanBlit then cuts the source rectangle to SourceBounds of the source and map, and
    // the destination to the clip. It returns false when nothing is left.
    const TPixelFormat f = dest.PixelFormat();
    if (!SpanOpDefined(f, params.op) || !SameDepth(dest, source)) return;
    if (alpha_map && !IsAlphaMap(*alpha_map)) return;
    TBlitPlan plan;
    if (!PlanBlit(x, y, source_rect, flip_h, flip_v, dest.EffectiveClip(),
                  SourceBounds(source, alpha_map), plan))
        return;
    ForEachBlitRow(dest, source, alpha_map, plan,
                   [&](uint8_t* d, const uint8_t* s, const uint8_t* k, int n) {
                       ApplySpan(f, params, d, s, k, n);
                   });
    dest.UnlockPixels();
    source.UnlockPixels();
}

// The source's key for operations that skip it: -1 is no key.
TSpanParams WithKey(TSpanParams params, const TCustomDIBX& source, bool use) {
    // A source key of -1 means every pixel is drawn even when transparency is asked for. Any other
    // key is compared as a pixel value.
    if (use && source.TransparentColor() != -1) {
        params.use_key = true;
        params.key = static_cast<uint32_t>(source.TransparentColor());
    }
    return params;
}

}  // namespace

// This is still cut by EffectiveClip inside FillWith, so a clip rectangle that has been set limits
// Fill as well.
void TCustomDIBX::Fill(uint32_t pixel) {
    FillRect({0, 0, Width(), Height()}, pixel);
}

void TCustomDIBX::FillRect(const TRect& r, uint32_t pixel) {
    FillWith(*this, r, TFillOp::Fill, pixel, 255);
}

void TCustomDIBX::FillRectAlpha(const TRect& r, uint32_t pixel, int alpha) {
    if (alpha <= 0) return;
    // Alpha 255 and above never reaches the Alpha fill operation.
    if (alpha >= 255) return FillRect(r, pixel);
    FillWith(*this, r, TFillOp::Alpha, pixel, static_cast<uint32_t>(alpha));
}

void TCustomDIBX::FillRectAdd(const TRect& r, uint32_t pixel) {
    FillWith(*this, r, TFillOp::Add, pixel, 255);
}

void TCustomDIBX::FillRectSub(const TRect& r, uint32_t pixel) {
    FillWith(*this, r, TFillOp::Sub, pixel, 255);
}

void TCustomDIBX::FrameRect(const TRect& r, int line_width, uint32_t pixel) {
    // Strips do not overlap, so no pixel is filled twice.
    ForEachFrameStrip(r, line_width,
                      [&](const TRect& strip, int64_t, int64_t) { FillRect(strip, pixel); });
}

void TCustomDIBX::FrameRectAlpha(const TRect& r, int line_width, uint32_t pixel, int alpha) {
    // Alpha is checked once here. Each strip then goes through FillRectAlpha, and because the
    // strips do not overlap, no pixel is blended twice.
    if (alpha <= 0) return;
    ForEachFrameStrip(r, line_width, [&](const TRect& strip, int64_t, int64_t) {
        FillRectAlpha(strip, pixel, alpha);
    });
}

void TCustomDIBX::FrameRectAdd(const TRect& r, int line_width, uint32_t pixel) {
    // With non-overlapping strips, each frame pixel is added exactly once.
    ForEachFrameStrip(r, line_width,
                      [&](const TRect& strip, int64_t, int64_t) { FillRectAdd(strip, pixel); });
}

void TCustomDIBX::FramePattern(const TRect& r, int line_width, const TCustomDIBX& pattern,
                               int offset_x, int offset_y) {
    // Each strip's phase is shifted by its distance from the strip's uncut corner, so the pattern
    // lines up as if the full strip had been filled. Example: for r = (0, 0, 10, 2) with width 3,
    // the bottom strip's corner top is -1 and its Top is 0, a shift of 1.
    ForEachFrameStrip(r, line_width, [&](const TRect& strip, int64_t left, int64_t top) {
        FillPattern(strip, pattern, ShiftedPhase(offset_x, strip.Left - left, pattern.Width()),
                    ShiftedPhase(offset_y, strip.Top - top, pattern.Height()), false, false);
    });
}

void TCustomDIBX::Draw(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                       bool transparent, bool flip_h, bool flip_v) {
    // The key is used only when transparent is true and the source has a key other than -1.
    Blit(*this, x, y, source, source_rect, flip_h, flip_v, nullptr,
         WithKey({TSpanOp::Copy}, source, transparent));
}

void TCustomDIBX::DrawAlphaMap(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                               bool flip_h, bool flip_v, const TCustomDIBX& alpha_map) {
    Blit(*this, x, y, source, source_rect, flip_h, flip_v, &alpha_map, {TSpanOp::AlphaMap});
}

void TCustomDIBX::DrawAlpha(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                            bool transparent, bool flip_h, bool flip_v, int alpha) {
    if (alpha <= 0) return;
    // Flips and the transparency flag carry over unchanged to the plain Draw.
    if (alpha >= 255) return Draw(x, y, source, source_rect, transparent, flip_h, flip_v);
    Blit(*this, x, y, source, source_rect, flip_h, flip_v, nullptr,
         WithKey({TSpanOp::Alpha, static_cast<uint32_t>(alpha)}, source, transparent));
}

void TCustomDIBX::DrawAlphaMasked(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                                  bool flip_h, bool flip_v, const TCustomDIBX& alpha_map,
                                  int alpha) {
    if (alpha <= 0) return;
    // Unlike DrawAlpha, alpha of 255 and above still goes through the masked operation, clamped to
    // 255.
    Blit(*this, x, y, source, source_rect, flip_h, flip_v, &alpha_map,
         {TSpanOp::AlphaMasked, static_cast<uint32_t>(std::min(alpha, 255))});
}

void TCustomDIBX::DrawAdd(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                          bool flip_h, bool flip_v, int intensity) {
    if (intensity <= 0) return;
    // The cap is blend::kMaxIntensity. The key is always applied, whatever the caller wants.
    const auto a = std::min(static_cast<uint32_t>(intensity), blend::kMaxIntensity);
    Blit(*this, x, y, source, source_rect, flip_h, flip_v, nullptr,
         WithKey({TSpanOp::Add, a}, source, true));
}

void TCustomDIBX::DrawAddMasked(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                                bool flip_h, bool flip_v, const TCustomDIBX& alpha_map,
                                int intensity) {
    if (intensity <= 0) return;
    // The masked variant allows up to 256 times the unmasked cap, and it never uses a key.
    const auto a = std::min(static_cast<uint32_t>(intensity), blend::kMaxIntensity * 256);
    Blit(*this, x, y, source, source_rect, flip_h, flip_v, &alpha_map, {TSpanOp::AddMasked, a});
}

void TCustomDIBX::DrawColorMask(int x, int y, const TCustomDIBX& alpha_map,
                                const TRect& source_rect, bool flip_h, bool flip_v, uint32_t pixel,
                                int alpha) {
    const TPixelFormat f = PixelFormat();
    // This needs a destination of 15 bits or more, a positive alpha and an 8-bit map. The map
    // itself is the source of the draw.
    if (alpha <= 0 || f.bits < 15 || !IsAlphaMap(alpha_map)) return;
    TBlitPlan plan;
    // No cut to the map here: a rectangle reaching outside the map draws nothing at all.
    const TRect unbounded{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    if (!PlanBlit(x, y, source_rect, flip_h, flip_v, EffectiveClip(), unbounded, plan)) return;
    // This checks the source rectangle left after the clip, which must lie wholly inside the map.
    if (!Contains(TRect{0, 0, alpha_map.Width(), alpha_map.Height()}, plan.src)) return;
    const auto a = static_cast<uint32_t>(std::min(alpha, 255));
    // The map is passed as the source, so the lambda's second pointer is the map row and its third
    // is unused.
    ForEachBlitRow(*this, alpha_map, nullptr, plan,
                   [&](uint8_t* d, const uint8_t* k, const uint8_t*, int n) {
                       ApplyColorMask(f, pixel, a, d, k, n);
                   });
    UnlockPixels();
}

}  // namespace kiso
