/*
 * Routes every drawing operation of the wave surface to its target surface one horizontal band at
 * a time, so each run of rows sharing an offset lands shifted sideways by that offset. ForEachBand
 * does this for every method: it walks the wave's effective clip row by row, groups consecutive
 * rows whose row_offsets_ entries match, clips the target to that band and calls back with the
 * offset. Each public draw or fill method is a thin lambda that repeats its call on the target
 * with the horizontal destination moved by the band offset, as x + dx or through Shifted, while y
 * and all source parameters pass unchanged. Nothing is drawn without a target, and the target's
 * clip rectangle is restored after each band.
 */
#include "render/dibxwave.h"

namespace kiso {
namespace {

// Moves a rectangle sideways only: both horizontal edges gain dx and the vertical edges stay,
// because a band's rows map to the same target rows. Example: {10, 5, 30, 8} with dx = -4 gives
// {6, 5, 26, 8}.
TRect Shifted(const TRect& r, int dx) {
    return {r.Left + dx, r.Top, r.Right + dx, r.Bottom};
}

}  // namespace

// Worked example: y_ = 10, offsets {0, 0, 3, 3, 3, -2}, and a clip over rows 8 to 20 and columns 0
// to 100. This gives a band of rows 10-11 at dx 0 over columns 0-100, rows 12-14 at dx 3 over
// 3-103, and row 15 at dx -2 over -2-98, each cut further by the target's clip. Rows 8, 9 and
// 16-19 have no offset entry and are skipped.
template <class DrawBand>
void TDIBXWave::ForEachBand(DrawBand draw) {
    // Without a target there is nothing to draw into, so every operation routed through here
    // becomes a no-op.
    if (!target_) return;
    // The wave's clip is in target coordinates; its rows are walked from the top edge up to, not
    // including, the bottom edge.
    const TRect clip = EffectiveClip();
    // The lookup is bounded by the vector's actual length, not by Height, so offsets the owner
    // resized through RowOffsets() are never read past their end.
    const auto rows = static_cast<int64_t>(row_offsets_.size());
    for (int row = clip.Top; row < clip.Bottom;) {
        // Done in 64 bits so that row minus y_ cannot overflow for any pair of int values; index 0
        // is the target row at y_.
        const int64_t index = int64_t{row} - y_;
        // Clip rows above y_, or past the last offset entry, have no offset and draw nothing; they
        // are stepped over one at a time.
        if (index < 0 || index >= rows) {
            ++row;
            continue;
        }
        const int32_t offset = row_offsets_[static_cast<size_t>(index)];
        // The band grows while the next row is still inside the clip, still has an offset entry
        // and carries exactly the same offset, so a run of equal rows costs one call. Example:
        // offsets {0, 0, 3} starting at y_ stop end at y_ + 2.
        int end = row + 1;
        while (end < clip.Bottom && end - int64_t{y_} < rows &&
               row_offsets_[static_cast<size_t>(end - y_)] == offset)
            ++end;
        // The band takes the clip's columns moved by the offset and the run's rows. It is then cut
        // to the target's effective clip, so a band call can never reach beyond what the target
        // already permits.
        const TRect band = Intersect(TRect{clip.Left + offset, row, clip.Right + offset, end},
                                     target_->EffectiveClip());
        // An empty intersection, such as a band shifted wholly past the target's clip, is skipped
        // without touching the target's clip.
        if (!kiso::IsEmpty(band)) {
            // The target's clip rectangle is saved and put back around the call, so one band's
            // clip never carries into the next band or later target use. Any clip change made
            // inside draw is undone by the restore.
            const TRect saved = target_->ClipRect();
            target_->SetClipRect(band);
            draw(*target_, offset);
            target_->SetClipRect(saved);
        }
        // end is always greater than row here, so the loop always advances and the next band
        // starts where this one stopped.
        row = end;
    }
}

// The bit depth is ignored, since the pixels belong to the target. The offsets follow the height:
// a negative height gives an empty vector, so nothing draws. std::vector::resize keeps existing
// offsets and zero-fills new rows, so those rows draw unshifted.
void TDIBXWave::SetSize(int width, int height, int /*bits*/) {
    SetDimensions(width, height);
    row_offsets_.resize(static_cast<size_t>(std::max(height, 0)));
}

// The wave's clip and the target's clip are reset together, keeping the two in step for the
// AddClipRect calls that follow.
void TDIBXWave::ResetClip() {
    TCustomDIBX::ResetClip();
    if (target_) target_->ResetClip();
}

// After the base class merges r, the wave's combined ClipRect, not r itself, is passed on
// unshifted to the target. The target gets nothing when that rectangle's right edge is 0.
void TDIBXWave::AddClipRect(const TRect& r) {
    TCustomDIBX::AddClipRect(r);
    if (target_ && ClipRect().Right != 0) target_->AddClipRect(ClipRect());
}

// The fill is repeated once per band with the rectangle shifted by the band's offset. The band
// clip keeps only that band's rows of each repetition, so the filled area's side edges follow the
// wave.
void TDIBXWave::FillRect(const TRect& r, uint32_t pixel) {
    ForEachBand([&](TCustomDIBX& t, int dx) { t.FillRect(Shifted(r, dx), pixel); });
}

// Bands never share rows, so each target pixel is blended at most once even though the call
// repeats per band.
void TDIBXWave::FillRectAlpha(const TRect& r, uint32_t pixel, int alpha) {
    ForEachBand([&](TCustomDIBX& t, int dx) { t.FillRectAlpha(Shifted(r, dx), pixel, alpha); });
}

// Additive filling depends on the same row-disjoint bands: each pixel receives pixel once, never
// once per band.
void TDIBXWave::FillRectAdd(const TRect& r, uint32_t pixel) {
    ForEachBand([&](TCustomDIBX& t, int dx) { t.FillRectAdd(Shifted(r, dx), pixel); });
}

// Subtractive fill likewise removes pixel once per covered target pixel; only the rectangle moves
// between bands.
void TDIBXWave::FillRectSub(const TRect& r, uint32_t pixel) {
    ForEachBand([&](TCustomDIBX& t, int dx) { t.FillRectSub(Shifted(r, dx), pixel); });
}

// The full source is drawn at the wave's position (x_, y_), without transparency or flipping, so
// it reaches the target through the wave. The wave's size and offsets stay as they were whatever
// the source's dimensions.
void TDIBXWave::Assign(const TCustomDIBX& source) {
    Draw(x_, y_, source, {0, 0, source.Width(), source.Height()}, false, false, false);
}

// Only the horizontal destination moves; y stays because band rows map to the same target rows.
// Each band call draws the whole source, and the band clip keeps just that band's rows.
void TDIBXWave::Draw(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                     bool transparent, bool flip_h, bool flip_v) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.Draw(x + dx, y, source, source_rect, transparent, flip_h, flip_v);
    });
}

// The alpha map reaches every band call unchanged while only x moves, so map and source stay
// aligned with each other inside each band.
void TDIBXWave::DrawAlphaMap(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                             bool flip_h, bool flip_v, const TCustomDIBX& alpha_map) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.DrawAlphaMap(x + dx, y, source, source_rect, flip_h, flip_v, alpha_map);
    });
}

// Alpha and transparency apply per band on the target, and bands never overlap, so no pixel is
// blended twice.
void TDIBXWave::DrawAlpha(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                          bool transparent, bool flip_h, bool flip_v, int alpha) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.DrawAlpha(x + dx, y, source, source_rect, transparent, flip_h, flip_v, alpha);
    });
}

void TDIBXWave::DrawAlphaMasked(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                                bool flip_h, bool flip_v, const TCustomDIBX& alpha_map, int alpha) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.DrawAlphaMasked(x + dx, y, source, source_rect, flip_h, flip_v, alpha_map, alpha);
    });
}

// Each band call adds into its own rows only, so the target never receives the source added twice.
void TDIBXWave::DrawAdd(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                        bool flip_h, bool flip_v, int intensity) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.DrawAdd(x + dx, y, source, source_rect, flip_h, flip_v, intensity);
    });
}

void TDIBXWave::DrawAddMasked(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                              bool flip_h, bool flip_v, const TCustomDIBX& alpha_map,
                              int intensity) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.DrawAddMasked(x + dx, y, source, source_rect, flip_h, flip_v, alpha_map, intensity);
    });
}

// The rotation centre, scale and angle pass through untouched, so the whole rotated image is moved
// sideways per band as one piece.
void TDIBXWave::DrawRotate(int x, int y, int scale_x, int scale_y, const TCustomDIBX& source,
                           const TRect& source_rect, int center_x, int center_y, int angle,
                           bool transparent, bool flip_h, bool flip_v, int alpha) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.DrawRotate(x + dx, y, scale_x, scale_y, source, source_rect, center_x, center_y, angle,
                     transparent, flip_h, flip_v, alpha);
    });
}

// Same banding as DrawRotate, with the alpha map passed unchanged to every band.
void TDIBXWave::DrawRotateMasked(int x, int y, int scale_x, int scale_y, const TCustomDIBX& source,
                                 const TRect& source_rect, int center_x, int center_y, int angle,
                                 bool flip_h, bool flip_v, const TCustomDIBX& alpha_map,
                                 int alpha) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.DrawRotateMasked(x + dx, y, scale_x, scale_y, source, source_rect, center_x, center_y,
                           angle, flip_h, flip_v, alpha_map, alpha);
    });
}

// The destination rectangle is shifted whole, keeping its width, so the stretch ratio is the same
// in every band.
void TDIBXWave::StretchDraw(const TRect& dest, const TCustomDIBX& source, const TRect& source_rect,
                            bool transparent, bool flip_h, bool flip_v, int alpha) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.StretchDraw(Shifted(dest, dx), source, source_rect, transparent, flip_h, flip_v, alpha);
    });
}

void TDIBXWave::StretchDrawMasked(const TRect& dest, const TCustomDIBX& source,
                                  const TRect& source_rect, bool flip_h, bool flip_v,
                                  const TCustomDIBX& alpha_map, int alpha) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.StretchDrawMasked(Shifted(dest, dx), source, source_rect, flip_h, flip_v, alpha_map,
                            alpha);
    });
}

// Additive stretching keeps the width of the destination, and each band adds only into its own
// rows.
void TDIBXWave::StretchDrawAdd(const TRect& dest, const TCustomDIBX& source,
                               const TRect& source_rect, bool transparent, bool flip_h, bool flip_v,
                               int intensity) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.StretchDrawAdd(Shifted(dest, dx), source, source_rect, transparent, flip_h, flip_v,
                         intensity);
    });
}

void TDIBXWave::StretchDrawAddMasked(const TRect& dest, const TCustomDIBX& source,
                                     const TRect& source_rect, bool flip_h, bool flip_v,
                                     const TCustomDIBX& alpha_map, int intensity) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.StretchDrawAddMasked(Shifted(dest, dx), source, source_rect, flip_h, flip_v, alpha_map,
                               intensity);
    });
}

// Colour, alpha and factor are the same in every band; only x moves.
void TDIBXWave::DrawMonoSmooth(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                               uint32_t pixel, bool flip_h, bool flip_v, int alpha, int factor) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.DrawMonoSmooth(x + dx, y, source, source_rect, pixel, flip_h, flip_v, alpha, factor);
    });
}

// The three-entry colors array is passed by reference to each band call.
void TDIBXWave::DrawMonoSmoothTextured(int x, int y, const TCustomDIBX& source,
                                       const TRect& source_rect, const uint32_t (&colors)[3],
                                       bool flip_h, bool flip_v, int alpha, int factor) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.DrawMonoSmoothTextured(x + dx, y, source, source_rect, colors, flip_h, flip_v, alpha,
                                 factor);
    });
}

// Only dest is shifted; gaps and tile offsets reach the target unchanged in every band.
void TDIBXWave::TileDraw(const TRect& dest, int gap_x, int gap_y, const TCustomDIBX& source,
                         const TRect& source_rect, bool transparent, int offset_x, int offset_y) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.TileDraw(Shifted(dest, dx), gap_x, gap_y, source, source_rect, transparent, offset_x,
                   offset_y);
    });
}

void TDIBXWave::TileDrawAlpha(const TRect& dest, int gap_x, int gap_y, const TCustomDIBX& source,
                              const TRect& source_rect, bool transparent, int alpha, int offset_x,
                              int offset_y) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.TileDrawAlpha(Shifted(dest, dx), gap_x, gap_y, source, source_rect, transparent, alpha,
                        offset_x, offset_y);
    });
}

void TDIBXWave::TileDrawAdd(const TRect& dest, int gap_x, int gap_y, const TCustomDIBX& source,
                            const TRect& source_rect, int intensity, int offset_x, int offset_y) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.TileDrawAdd(Shifted(dest, dx), gap_x, gap_y, source, source_rect, intensity, offset_x,
                      offset_y);
    });
}

void TDIBXWave::TileDrawAlphaMap(const TRect& dest, int gap_x, int gap_y, const TCustomDIBX& source,
                                 const TRect& source_rect, const TCustomDIBX& alpha_map,
                                 int offset_x, int offset_y) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.TileDrawAlphaMap(Shifted(dest, dx), gap_x, gap_y, source, source_rect, alpha_map,
                           offset_x, offset_y);
    });
}

void TDIBXWave::TileDrawAlphaMasked(const TRect& dest, int gap_x, int gap_y,
                                    const TCustomDIBX& source, const TRect& source_rect,
                                    const TCustomDIBX& alpha_map, int alpha, int offset_x,
                                    int offset_y) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.TileDrawAlphaMasked(Shifted(dest, dx), gap_x, gap_y, source, source_rect, alpha_map,
                              alpha, offset_x, offset_y);
    });
}

void TDIBXWave::TileDrawAddMasked(const TRect& dest, int gap_x, int gap_y,
                                  const TCustomDIBX& source, const TRect& source_rect,
                                  const TCustomDIBX& alpha_map, int intensity, int offset_x,
                                  int offset_y) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.TileDrawAddMasked(Shifted(dest, dx), gap_x, gap_y, source, source_rect, alpha_map,
                            intensity, offset_x, offset_y);
    });
}

// Step and scale arguments stay as given per band; the destination rectangle alone carries the
// offset.
void TDIBXWave::TileStretchDraw(const TRect& dest, int step_x, int step_y, int scale_x, int scale_y,
                                const TCustomDIBX& source, const TRect& source_rect,
                                bool transparent, bool flip_h, bool flip_v, int alpha, int offset_x,
                                int offset_y) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.TileStretchDraw(Shifted(dest, dx), step_x, step_y, scale_x, scale_y, source, source_rect,
                          transparent, flip_h, flip_v, alpha, offset_x, offset_y);
    });
}

void TDIBXWave::TileStretchDrawMasked(const TRect& dest, int step_x, int step_y, int scale_x,
                                      int scale_y, const TCustomDIBX& source,
                                      const TRect& source_rect, const TCustomDIBX& alpha_map,
                                      bool flip_h, bool flip_v, int alpha, int offset_x,
                                      int offset_y) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.TileStretchDrawMasked(Shifted(dest, dx), step_x, step_y, scale_x, scale_y, source,
                                source_rect, alpha_map, flip_h, flip_v, alpha, offset_x, offset_y);
    });
}

// The same colors span is handed to each band call, and ForEachBand may call the lambda several
// times during this call.
void TDIBXWave::DrawPaletted(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                             bool flip_h, bool flip_v, int alpha,
                             std::span<const uint32_t> colors) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.DrawPaletted(x + dx, y, source, source_rect, flip_h, flip_v, alpha, colors);
    });
}

void TDIBXWave::DrawPalettedAdd(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                                bool flip_h, bool flip_v, int intensity,
                                std::span<const uint32_t> colors) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.DrawPalettedAdd(x + dx, y, source, source_rect, flip_h, flip_v, intensity, colors);
    });
}

void TDIBXWave::StretchDrawPaletted(const TRect& dest, const TCustomDIBX& source,
                                    const TRect& source_rect, bool flip_h, bool flip_v, int alpha,
                                    std::span<const uint32_t> colors) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.StretchDrawPaletted(Shifted(dest, dx), source, source_rect, flip_h, flip_v, alpha,
                              colors);
    });
}

// The pattern's own offsets and scale are passed unchanged; only the filled rectangle moves with
// the band.
void TDIBXWave::FillPatternScaled(const TRect& r, int scale_x, int scale_y,
                                  const TCustomDIBX& pattern, int offset_x, int offset_y,
                                  bool transparent, bool flip_h, bool flip_v, int alpha) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.FillPatternScaled(Shifted(r, dx), scale_x, scale_y, pattern, offset_x, offset_y,
                            transparent, flip_h, flip_v, alpha);
    });
}

void TDIBXWave::FillPatternScaledMasked(const TRect& r, int scale_x, int scale_y,
                                        const TCustomDIBX& pattern, int offset_x, int offset_y,
                                        const TCustomDIBX& alpha_map, bool flip_h, bool flip_v,
                                        int alpha) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.FillPatternScaledMasked(Shifted(r, dx), scale_x, scale_y, pattern, offset_x, offset_y,
                                  alpha_map, flip_h, flip_v, alpha);
    });
}

void TDIBXWave::FillPattern(const TRect& r, const TCustomDIBX& pattern, int offset_x, int offset_y,
                            bool flip_h, bool flip_v) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.FillPattern(Shifted(r, dx), pattern, offset_x, offset_y, flip_h, flip_v);
    });
}

// Here alpha_map is the image drawn, tinted with pixel, and it is shifted like any other source.
void TDIBXWave::DrawColorMask(int x, int y, const TCustomDIBX& alpha_map, const TRect& source_rect,
                              bool flip_h, bool flip_v, uint32_t pixel, int alpha) {
    ForEachBand([&](TCustomDIBX& t, int dx) {
        t.DrawColorMask(x + dx, y, alpha_map, source_rect, flip_h, flip_v, pixel, alpha);
    });
}

}  // namespace kiso
