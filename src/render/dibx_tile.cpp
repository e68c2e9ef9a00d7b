// Tiled drawing and pattern fills.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/blendmath.h"
#include "render/blitplan.h"
#include "render/dibx.h"
#include "render/spans.h"

namespace kiso {
namespace {

// Narrows the destination's clip to a rectangle for one call and restores the old clip
// (including "no clip") however the call ends.
class TTemporaryClip {
  public:
    // Draws a source rectangle repeatedly across a destination rectangle, either as fixed-size
    // tiles with gaps or as stretched tiles on a scaled grid, and fills rectangles from a pattern
    // surface. Each Tile* method hands a positioning helper a callback that issues one ordinary
    // blit per tile. The helper narrows the destination clip for the whole call and starts at the
    // first tile that reaches the clip, so a distant start costs nothing. The Fill* methods
    // instead build a column table and a row table of pattern positions once, then gather each
    // destination row through them and blend it with a single span operation. Offsets shift the
    // tile or pattern phase modulo its size.
    TTemporaryClip(TCustomDIBX& dest, const TRect& r) : dest_(dest), saved_(dest.ClipRect()) {
        // The new clip is r inside the current effective clip; when that is empty, the clip is not
        // changed and Empty() tells the caller to return early.
        area_ = Intersect(r, dest.EffectiveClip());
        if (!IsEmpty(area_)) dest.SetClipRect(area_);
    }
    // Restoring in the destructor puts the old clip back even when a draw throws.
    ~TTemporaryClip() { dest_.SetClipRect(saved_); }
    TTemporaryClip(const TTemporaryClip&) = delete;
    TTemporaryClip& operator=(const TTemporaryClip&) = delete;

    bool Empty() const { return IsEmpty(area_); }

  private:
    TCustomDIBX& dest_;
    // This holds ClipRect() rather than EffectiveClip(), so a surface with no clip gets no clip
    // back.
    TRect saved_;
    TRect area_;
};

// The first source column (row) of the tile phase; a phase at the right edge is the left edge,
// so the first tile is never empty.
int TilePhase(int offset, int lo, int hi) {
    const int64_t size = int64_t{hi} - lo;
    // For example, with lo 10 and hi 26, offset 5 gives 15, offset -3 gives 23, offset 16 gives
    // 10, and offset -16 gives 26, which is folded to 10 below. Negating in 64 bits keeps INT_MIN
    // from overflowing.
    const int64_t phase =
        offset >= 0 ? lo + PositiveMod(offset, size) : hi - PositiveMod(-int64_t{offset}, size);
    return static_cast<int>(phase == hi ? lo : phase);
}

// The first tile along one axis that reaches past `lo`: the first tile starts at `start` with
// source edge `phase`, every later one is whole and follows the one before after its size plus
// `gap` (at least 1). Tiles before it are never drawn, however far away `start` lies.
struct TFirstTile {
    int64_t position;
    int source_edge;
};

TFirstTile FirstTileReaching(int64_t start, int phase, int s_lo, int s_hi, int gap, int64_t lo) {
    // The first tile is cut at the phase, so it is only s_hi - phase wide.
    const int64_t first_size = s_hi - phase;
    if (start + first_size > lo) return {start, phase};
    const int64_t size = s_hi - s_lo;
    // Steps are at least 1, so a negative gap that swallows a tile still moves forward and the
    // division below never divides by zero.
    const int64_t step = std::max<int64_t>(1, size + gap);
    const int64_t second = start + std::max<int64_t>(1, first_size + gap);
    // Whole tiles at positions up to lo - size end before lo.
    const int64_t behind = lo - size - second;
    // For example, start 0, phase 0, source 0..16, gap 4 and lo 100 give second 20 and behind 64.
    // Then 64 / 20 + 1 = 4 tiles are skipped, so the first drawn tile sits at 100; the one at 80
    // ends at 96 and never reaches the clip.
    const int64_t skipped = behind < 0 ? 0 : behind / step + 1;
    return {second + skipped * step, s_lo};
}

// Lays tiles of source rectangle s over dest from its top-left corner, the first row and column
// cut to start at the phase, and calls draw(x, y, tile) for each tile that meets the clip.
template <class DrawTile>
void LayTiles(TCustomDIBX& dest, const TRect& d, int gap_x, int gap_y, const TRect& s, int offset_x,
              int offset_y, DrawTile draw) {
    if (IsEmpty(s) || IsEmpty(d)) return;
    const TTemporaryClip clip(dest, d);
    if (clip.Empty()) return;
    // After the narrowing this is d inside the old clip, and every tile position is measured
    // against it.
    const TRect area = dest.EffectiveClip();
    const TFirstTile row = FirstTileReaching(d.Top, TilePhase(offset_y, s.Top, s.Bottom), s.Top,
                                             s.Bottom, gap_y, area.Top);
    const TFirstTile col = FirstTileReaching(d.Left, TilePhase(offset_x, s.Left, s.Right), s.Left,
                                             s.Right, gap_x, area.Left);
    int64_t y = row.position;
    // Only the first row uses the phase edge; every later row restarts at s.Top. Positions are
    // 64-bit, so adding steps near the int limits does not wrap.
    for (int top = row.source_edge; y < area.Bottom; top = s.Top) {
        const int64_t tile_h = s.Bottom - top;
        int64_t x = col.position;
        for (int left = col.source_edge; x < area.Right; left = s.Left) {
            // Tiles are passed whole; the narrowed clip trims any part that sticks out of d.
            draw(static_cast<int>(x), static_cast<int>(y), TRect{left, top, s.Right, s.Bottom});
            // The step is the drawn tile's own width plus the gap, at least 1: a 16-pixel tile
            // with gap -20 advances by 1.
            x += std::max<int64_t>(1, s.Right - left + gap_x);
        }
        y += std::max<int64_t>(1, tile_h + gap_y);
    }
}

// The grid origin of stretched tiles: start - (offset mod step), in 16.16.
int64_t GridStart(int start, int offset, int64_t step) {
    // For example, start 10, offset 3 and a 20-pixel step give 7 pixels in 16.16; offset -3 gives
    // -7, because the modulo is taken positive.
    return int64_t{start} * 65536 - PositiveMod(int64_t{offset} * 65536, step);
}

// The first grid position (16.16) from `start` by `step` whose tile of `size` pixels reaches past
// `lo`.
int64_t FirstGridPosition(int64_t start, int64_t step, int64_t size, int64_t lo) {
    // The tile at g reaches past lo when (g >> 16) >= lo - size + 1.
    const int64_t need = (lo - size + 1) * 65536 - start;
    // need is rounded up to whole steps. For example, start 0, a 20-pixel step, size 16 and lo 100
    // give a need of 85 pixels, which is five steps, so the first tile is at 100.
    return need <= 0 ? start : start + (need + step - 1) / step * step;
}

// Scales and steps are in 1/256 units. Each tile is the source rectangle scaled to tile_w by
// tile_h pixels, and tiles sit on a grid of step * scale / 256 pixels, held in 16.16. For example,
// step 32 and scale 384 give a 48-pixel grid. Non-positive scales draw nothing.
template <class DrawTile>
void LayStretchedTiles(TCustomDIBX& dest, const TRect& d, int step_x, int step_y, int scale_x,
                       int scale_y, const TRect& s, int offset_x, int offset_y, DrawTile draw) {
    if (IsEmpty(s) || IsEmpty(d) || scale_x <= 0 || scale_y <= 0) return;
    const TTemporaryClip clip(dest, d);
    if (clip.Empty()) return;
    // Tiles are at least one pixel each way, so tiny scales still draw; a 32-pixel source at scale
    // 384 gives 48.
    const int64_t tile_w = std::max<int64_t>(1, int64_t{scale_x} * (s.Right - s.Left) / 256);
    const int64_t tile_h = std::max<int64_t>(1, int64_t{scale_y} * (s.Bottom - s.Top) / 256);
    // The grid step is floored at one pixel (65536), so a zero or negative step still advances.
    const int64_t grid_x = std::max<int64_t>(65536, int64_t{step_x} * scale_x * 256);
    const int64_t grid_y = std::max<int64_t>(65536, int64_t{step_y} * scale_y * 256);
    const TRect area = dest.EffectiveClip();
    // Tiles that end before the clip are never drawn: start at the first that reaches it.
    const int64_t first_x =
        FirstGridPosition(GridStart(d.Left, offset_x, grid_x), grid_x, tile_w, area.Left);
    const int64_t first_y =
        FirstGridPosition(GridStart(d.Top, offset_y, grid_y), grid_y, tile_h, area.Top);
    // Positions are truncated from 16.16 at each step, so tiles on a fractional grid can start one
    // pixel nearer or farther apart.
    for (int64_t gy = first_y; (gy >> 16) < area.Bottom; gy += grid_y) {
        const int64_t y = gy >> 16;
        for (int64_t gx = first_x; (gx >> 16) < area.Right; gx += grid_x) {
            const int64_t x = gx >> 16;
            // Each tile rect is passed whole; the callback's own blit clips it to the narrowed
            // clip.
            draw(TRect{static_cast<int32_t>(x), static_cast<int32_t>(y),
                       static_cast<int32_t>(x + tile_w), static_cast<int32_t>(y + tile_h)});
        }
    }
}

// Pattern columns (rows) for destination positions [lo, hi) of a fill starting at `start`:
// ((offset + i) mod size), mirrored under a flip.
std::vector<int32_t> PatternTable(int start, int lo, int hi, int offset, int size, bool flip) {
    // The table is sized to the clipped range only; an empty range gives an empty table.
    std::vector<int32_t> table(static_cast<size_t>(std::max(0, hi - lo)));
    for (int p = lo; p < hi; ++p) {
        // Positions count from the fill's start, not the clip edge, so clipping never shifts the
        // pattern. For example, start 0, offset 2 and size 4 give 3 at p 5, or 0 under a flip.
        const auto i = static_cast<int32_t>(PositiveMod(int64_t{offset} + p - start, size));
        table[static_cast<size_t>(p - lo)] = flip ? size - 1 - i : i;
    }
    return table;
}

// Scaled pattern positions: stepped by 256 / scale (at most the size) from the phase
// frac(offset / (size * scale / 256)) * size, wrapping at the size.
std::vector<int32_t> ScaledPatternTable(int start, int lo, int hi, int offset, int size, int scale,
                                        bool flip) {
    // Scale is positive here, because FillScaled returns early on non-positive scales. Scale 512
    // gives a step of 32768, which is half a pixel; scale 2 would give 128 pixels, capped at a
    // size of 64.
    const int64_t step = std::min<int64_t>(int64_t{size} * 65536, int64_t{65536} * 256 / scale);
    const double tile = static_cast<double>(size) * scale / 256;
    double phase = std::fmod(offset / tile, 1.0);
    if (phase < 0) phase += 1.0;
    // For example, size 64 and scale 512 make a 128-pixel tile; offset 32 gives phase 0.25 and u0
    // of 16 pixels, so positions run 16, 16, 17, 17 and on.
    const auto u0 = static_cast<int64_t>(phase * size * 65536);
    const int64_t wrap = int64_t{size} * 65536;
    std::vector<int32_t> table(static_cast<size_t>(std::max(0, hi - lo)));
    for (int p = lo; p < hi; ++p) {
        const auto i = static_cast<int32_t>(PositiveMod(u0 + (p - start) * step, wrap) >> 16);
        table[static_cast<size_t>(p - lo)] = flip ? size - 1 - i : i;
    }
    return table;
}

// Fills r from pattern positions given by the column and row tables with one span operation.
void FillFromTables(TCustomDIBX& dest, const TRect& area, const TCustomDIBX& pattern,
                    const TCustomDIBX* map, const std::vector<int32_t>& cols,
                    const std::vector<int32_t>& rows, const TSpanParams& params) {
    const TPixelFormat f = dest.PixelFormat();
    // This is bytes per pattern pixel; PatternUsable has already required at least 8 bits of
    // storage.
    const int bytes = pattern.StorageBitCount() / 8;
    const int n = area.Right - area.Left;
    std::vector<uint8_t> pixels(static_cast<size_t>(n) * static_cast<size_t>(bytes));
    std::vector<uint8_t> values(map ? static_cast<size_t>(n) : 0);
    for (int y = area.Top; y < area.Bottom; ++y) {
        const int row = rows[static_cast<size_t>(y - area.Top)];
        const uint8_t* src = pattern.LockPixels(0, row);
        uint8_t* out = dest.LockPixels(area.Left, y);
        // A row missing pixels on either side is skipped, and the fill goes on.
        if (!src || !out) continue;
        for (int i = 0; i < n; ++i)
            std::memcpy(&pixels[static_cast<size_t>(i) * static_cast<size_t>(bytes)],
                        src + static_cast<ptrdiff_t>(cols[static_cast<size_t>(i)]) * bytes,
                        static_cast<size_t>(bytes));
        if (map) {
            // The mask is read at the same row and columns as the pattern, which PatternUsable
            // allows by requiring the mask to be at least as large.
            const uint8_t* k = map->LockPixels(0, row);
            // A row without mask pixels is skipped entirely, with nothing applied.
            if (!k) continue;
            for (int i = 0; i < n; ++i)
                values[static_cast<size_t>(i)] = k[cols[static_cast<size_t>(i)]];
        }
        // One span call per row blends all n gathered pixels at once.
        ApplySpan(f, params, out, pixels.data(), map ? values.data() : nullptr, n);
    }
    dest.UnlockPixels();
}

bool PatternUsable(const TCustomDIBX& dest, const TCustomDIBX& pattern, const TCustomDIBX* map) {
    // Pattern and destination must share a bit count, storage must be at least one byte per pixel,
    // and any mask must be 8-bit and cover the pattern; otherwise the fills draw nothing.
    return !pattern.IsEmpty() && pattern.GetBitCount() == dest.GetBitCount() &&
           pattern.StorageBitCount() >= 8 &&
           (!map || (map->GetBitCount() == 8 && map->Width() >= pattern.Width() &&
                     map->Height() >= pattern.Height()));
}

// Scaled patterns add with alpha - 256, capped at 255.
uint32_t PatternAdditive(int alpha) {
    // For example, alpha 200 gives 0, 300 gives 44 and 600 gives 255.
    return static_cast<uint32_t>(std::clamp(alpha - 256, 0, 255));
}

void FillScaled(TCustomDIBX& dest, const TRect& r, int scale_x, int scale_y,
                const TCustomDIBX& pattern, int offset_x, int offset_y, const TCustomDIBX* map,
                bool flip_h, bool flip_v, const TSpanParams& params) {
    if (scale_x <= 0 || scale_y <= 0 || !PatternUsable(dest, pattern, map)) return;
    // The destination's pixel format must support the chosen span operation.
    if (!SpanOpDefined(dest.PixelFormat(), params.op)) return;
    const TRect area = Intersect(r, dest.EffectiveClip());
    if (IsEmpty(area)) return;
    // Tables are built from r's top-left corner, so the pattern phase does not depend on the clip.
    FillFromTables(dest, area, pattern, map,
                   ScaledPatternTable(r.Left, area.Left, area.Right, offset_x, pattern.Width(),
                                      scale_x, flip_h),
                   ScaledPatternTable(r.Top, area.Top, area.Bottom, offset_y, pattern.Height(),
                                      scale_y, flip_v),
                   params);
}

}  // namespace

void TCustomDIBX::TileDraw(const TRect& dest, int gap_x, int gap_y, const TCustomDIBX& source,
                           const TRect& source_rect, bool transparent, int offset_x, int offset_y) {
    // Every tile is a plain Draw without flips, and transparency is passed through to each one.
    LayTiles(*this, dest, gap_x, gap_y, source_rect, offset_x, offset_y,
             [&](int x, int y, const TRect& tile) {
                 Draw(x, y, source, tile, transparent, false, false);
             });
}

void TCustomDIBX::TileDrawAlpha(const TRect& dest, int gap_x, int gap_y, const TCustomDIBX& source,
                                const TRect& source_rect, bool transparent, int alpha, int offset_x,
                                int offset_y) {
    // Non-positive alpha returns before the clip is touched.
    if (alpha <= 0) return;
    LayTiles(*this, dest, gap_x, gap_y, source_rect, offset_x, offset_y,
             [&](int x, int y, const TRect& tile) {
                 DrawAlpha(x, y, source, tile, transparent, false, false, alpha);
             });
}

void TCustomDIBX::TileDrawAdd(const TRect& dest, int gap_x, int gap_y, const TCustomDIBX& source,
                              const TRect& source_rect, int intensity, int offset_x, int offset_y) {
    if (intensity <= 0) return;
    LayTiles(*this, dest, gap_x, gap_y, source_rect, offset_x, offset_y,
             [&](int x, int y, const TRect& tile) {
                 DrawAdd(x, y, source, tile, false, false, intensity);
             });
}

void TCustomDIBX::TileDrawAlphaMap(const TRect& dest, int gap_x, int gap_y,
                                   const TCustomDIBX& source, const TRect& source_rect,
                                   const TCustomDIBX& alpha_map, int offset_x, int offset_y) {
    // This variant has no strength argument and draws whenever the rectangles meet the clip.
    LayTiles(*this, dest, gap_x, gap_y, source_rect, offset_x, offset_y,
             [&](int x, int y, const TRect& tile) {
                 DrawAlphaMap(x, y, source, tile, false, false, alpha_map);
             });
}

void TCustomDIBX::TileDrawAlphaMasked(const TRect& dest, int gap_x, int gap_y,
                                      const TCustomDIBX& source, const TRect& source_rect,
                                      const TCustomDIBX& alpha_map, int alpha, int offset_x,
                                      int offset_y) {
    if (alpha <= 0) return;
    LayTiles(*this, dest, gap_x, gap_y, source_rect, offset_x, offset_y,
             [&](int x, int y, const TRect& tile) {
                 DrawAlphaMasked(x, y, source, tile, false, false, alpha_map, alpha);
             });
}

void TCustomDIBX::TileDrawAddMasked(const TRect& dest, int gap_x, int gap_y,
                                    const TCustomDIBX& source, const TRect& source_rect,
                                    const TCustomDIBX& alpha_map, int intensity, int offset_x,
                                    int offset_y) {
    if (intensity <= 0) return;
    LayTiles(*this, dest, gap_x, gap_y, source_rect, offset_x, offset_y,
             [&](int x, int y, const TRect& tile) {
                 DrawAddMasked(x, y, source, tile, false, false, alpha_map, intensity);
             });
}

void TCustomDIBX::TileStretchDraw(const TRect& dest, int step_x, int step_y, int scale_x,
                                  int scale_y, const TCustomDIBX& source, const TRect& source_rect,
                                  bool transparent, bool flip_h, bool flip_v, int alpha,
                                  int offset_x, int offset_y) {
    if (alpha <= 0) return;
    // Every tile stretches the whole source_rect into its own rect.
    LayStretchedTiles(
        *this, dest, step_x, step_y, scale_x, scale_y, source_rect, offset_x, offset_y,
        [&](const TRect& tile) {
            // Below 256 the value is an alpha. From 256 up the tile is added with alpha & 255, so
            // 300 adds at 44, while 256 or 512 add nothing, because StretchDrawAdd returns on zero
            // intensity.
            if (alpha < 256) {
                StretchDraw(tile, source, source_rect, transparent, flip_h, flip_v, alpha);
            } else {
                StretchDrawAdd(tile, source, source_rect, transparent, flip_h, flip_v, alpha & 255);
            }
        });
}

void TCustomDIBX::TileStretchDrawMasked(const TRect& dest, int step_x, int step_y, int scale_x,
                                        int scale_y, const TCustomDIBX& source,
                                        const TRect& source_rect, const TCustomDIBX& alpha_map,
                                        bool flip_h, bool flip_v, int alpha, int offset_x,
                                        int offset_y) {
    if (alpha <= 0) return;
    LayStretchedTiles(*this, dest, step_x, step_y, scale_x, scale_y, source_rect, offset_x,
                      offset_y, [&](const TRect& tile) {
                          // This uses the same split as TileStretchDraw, with the mask applied to
                          // each tile.
                          if (alpha < 256) {
                              StretchDrawMasked(tile, source, source_rect, flip_h, flip_v,
                                                alpha_map, alpha);
                          } else {
                              StretchDrawAddMasked(tile, source, source_rect, flip_h, flip_v,
                                                   alpha_map, alpha & 255);
                          }
                      });
}

void TCustomDIBX::FillPattern(const TRect& r, const TCustomDIBX& pattern, int offset_x,
                              int offset_y, bool flip_h, bool flip_v) {
    if (!PatternUsable(*this, pattern, nullptr)) return;
    const TRect area = Intersect(r, EffectiveClip());
    if (kiso::IsEmpty(area)) return;
    // Unscaled fills copy pattern pixels with no blending and no key.
    FillFromTables(*this, area, pattern, nullptr,
                   PatternTable(r.Left, area.Left, area.Right, offset_x, pattern.Width(), flip_h),
                   PatternTable(r.Top, area.Top, area.Bottom, offset_y, pattern.Height(), flip_v),
                   {TSpanOp::Copy});
}

void TCustomDIBX::FillPatternScaled(const TRect& r, int scale_x, int scale_y,
                                    const TCustomDIBX& pattern, int offset_x, int offset_y,
                                    bool transparent, bool flip_h, bool flip_v, int alpha) {
    TSpanParams p;
    // SpanForAlphaRange picks the span operation from alpha, and -1 means no key; when it returns
    // false nothing is drawn.
    if (!SpanForAlphaRange(alpha, PatternAdditive(alpha), false,
                           transparent ? pattern.TransparentColor() : -1, p))
        return;
    FillScaled(*this, r, scale_x, scale_y, pattern, offset_x, offset_y, nullptr, flip_h, flip_v, p);
}

void TCustomDIBX::FillPatternScaledMasked(const TRect& r, int scale_x, int scale_y,
                                          const TCustomDIBX& pattern, int offset_x, int offset_y,
                                          const TCustomDIBX& alpha_map, bool flip_h, bool flip_v,
                                          int alpha) {
    TSpanParams p;
    // Masked fills never use a colour key.
    if (!SpanForAlphaRange(alpha, PatternAdditive(alpha), true, -1, p)) return;
    FillScaled(*this, r, scale_x, scale_y, pattern, offset_x, offset_y, &alpha_map, flip_h, flip_v,
               p);
}

}  // namespace kiso
