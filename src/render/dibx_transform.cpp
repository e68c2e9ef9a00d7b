// Rotated and stretched drawing: nearest-pixel sampling in 16.16 fixed point, one gathered row at
// a time, blended by the same span operations as the fixed-size blits.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "render/blendmath.h"
#include "render/blitplan.h"
#include "render/dibx.h"
#include "render/spans.h"

namespace kiso {
namespace {

// Draws a source rectangle into a destination rotated, scaled and flipped, or stretched to another
// rectangle, by mapping each destination pixel back to one source pixel. Rotation walks each
// destination row in 16.16 source coordinates and solves once per row which run of pixels lands
// inside the source. Stretching builds column and row tables once with StretchTable and gathers
// each row through them. Gathered rows go through ApplySpan, or straight into the destination for
// a keyless copy. The public entry points first turn alpha, intensity, key and mask into span
// parameters, and RotatedBounds gives the destination box a rotation covers.
constexpr int64_t kOne = 65536;

int64_t ToFixed(double v) {
    return static_cast<int64_t>(v * kOne);  // truncates towards zero
}

// Copies the pixels at the given columns of a source row into out, in order.
void Gather(uint8_t* out, const uint8_t* row, const int32_t* cols, int n, int bytes) {
    // Four-byte pixels are copied as whole words; other sizes fall back to a byte copy per pixel.
    if (bytes == 4) {
        const auto* s = reinterpret_cast<const uint32_t*>(row);
        auto* o = reinterpret_cast<uint32_t*>(out);
        for (int i = 0; i < n; ++i)
            o[i] = s[cols[i]];
        return;
    }
    for (int i = 0; i < n; ++i)
        std::memcpy(out + static_cast<ptrdiff_t>(i) * bytes,
                    row + static_cast<ptrdiff_t>(cols[i]) * bytes, static_cast<size_t>(bytes));
}

// Map pixels are one byte each, so the column is the byte index.
void GatherMap(uint8_t* out, const uint8_t* row, const int32_t* cols, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = row[cols[i]];
}

bool CanSample(const TCustomDIBX& dest, const TCustomDIBX& source, const TCustomDIBX* map,
               const TSpanParams& params) {
    // Source and destination must share a bit count, the source must store at least one byte per
    // pixel, and any mask must be 8-bit; otherwise nothing is drawn.
    return SpanOpDefined(dest.PixelFormat(), params.op) &&
           source.GetBitCount() == dest.GetBitCount() && source.StorageBitCount() >= 8 &&
           (!map || map->GetBitCount() == 8);
}

// The indexes i in [0, n) for which 0 <= start + i * step < limit.
void SolveRange(int64_t start, int64_t step, int64_t limit, int64_t n, int64_t& lo, int64_t& hi) {
    // This division rounds toward minus infinity: -7 / 2 gives -4 here, where C++ division gives
    // -3.
    auto floor_div = [](int64_t a, int64_t b) {
        int64_t q = a / b;
        if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
        return q;
    };
    // A zero step leaves every sample at start, so either the whole run is inside or none of it
    // is.
    if (step == 0) {
        const bool inside = start >= 0 && start < limit;
        lo = inside ? 0 : n;
        hi = inside ? n : 0;
        return;
    }
    // start + i * step >= 0 and start + i * step <= limit - 1.
    int64_t a, b;
    if (step > 0) {
        // For example, start -2.0, step 1.0, limit 5.0 (all in 16.16) and n 10 give a = 2 and b =
        // 6, so i runs over [2, 7) and the positions over [0, 5).
        a = -floor_div(start, step);  // ceil(-start / step)
        b = floor_div(limit - 1 - start, step);
    } else {
        // For a negative step the bounds swap: the upper limit gives the first index and zero
        // gives the last.
        a = -floor_div(limit - 1 - start, -step);
        b = floor_div(start, -step);
    }
    lo = std::max<int64_t>(a, 0);
    // The result is clamped to [0, n); lo >= hi means no index qualifies.
    hi = std::min<int64_t>(b + 1, n);
}

// Where sample (u, v) of the source rectangle lies: column first_col + col_step * u, row
// first_row + row_step * v (the steps are -1 under the flips).
struct TSourceWalk {
    int first_col, col_step, first_row, row_step;
};

// n 32-bit samples along a destination row from 16.16 (u, v) stepping by (du, dv), all inside the
// source, drawn at (x, y): gathered straight into the destination for a plain copy.
void SampleRun32(TCustomDIBX& dest, const TPixelFormat& f, const TSpanParams& params, int x, int y,
                 int n, int64_t u, int64_t v, int64_t du, int64_t dv, const TSourceWalk& walk,
                 const uint8_t* origin, int64_t pitch, const uint8_t* map_origin, int64_t map_pitch,
                 TScratchRow& scratch) {
    uint8_t* row = dest.LockPixels(x, y);
    if (!row) return;
    // A copy without a key needs no blending, so samples are written straight into the destination
    // row. Otherwise they go to scratch and then through ApplySpan.
    const bool direct = params.op == TSpanOp::Copy && !params.use_key;
    auto* out =
        reinterpret_cast<uint32_t*>(direct ? row : scratch.Pixels(static_cast<size_t>(n) * 4));
    uint8_t* values = map_origin ? scratch.Map(static_cast<size_t>(n)) : nullptr;
    for (int i = 0; i < n; ++i, u += du, v += dv) {
        // Only the integer part of the 16.16 coordinate picks the pixel, so the sample is the one
        // below, not the nearest by rounding.
        const int64_t col = walk.first_col + walk.col_step * (u >> 16);
        const int64_t line = walk.first_row + walk.row_step * (v >> 16);
        std::memcpy(&out[i], origin + line * pitch + col * 4, 4);
        // The mask is read at the same row and column as the source, through its own pitch.
        if (values) values[i] = map_origin[line * map_pitch + col];
    }
    if (!direct) ApplySpan(f, params, row, reinterpret_cast<uint8_t*>(out), values, n);
}

void Rotate(TCustomDIBX& dest, int x, int y, int scale_x, int scale_y, const TCustomDIBX& source,
            const TRect& source_rect, int center_x, int center_y, int angle, bool flip_h,
            bool flip_v, const TCustomDIBX* map, const TSpanParams& params) {
    // Scales are in 1/256: 256 is full size and 512 doubles.
    if (scale_x <= 0 || scale_y <= 0 || !CanSample(dest, source, map, params)) return;
    // A rectangle reaching outside the source is cut to it; the centre stays where it was.
    const TRect s = Intersect(source_rect, SourceBounds(source, map));
    if (IsEmpty(s)) return;
    const double sx = scale_x / 256.0, sy = scale_y / 256.0;
    // Angles are in 256ths of a turn, so 64 is a quarter turn.
    const double theta = angle * (2 * std::numbers::pi) / 256;
    const double c = std::cos(theta), sn = std::sin(theta);
    // Width and height come from the uncut source_rect, so cutting it to the source neither moves
    // nor resizes the drawing.
    const int w = source_rect.Right - source_rect.Left, h = source_rect.Bottom - source_rect.Top;
    const TRect area =
        Intersect(RotatedBounds(x, y, scale_x, scale_y, w, h, center_x, center_y, angle),
                  dest.EffectiveClip());
    if (IsEmpty(area)) return;

    // This is the inverse mapping: one destination pixel right moves the source by (c / sx, -sn /
    // sy), and one down by (sn / sx, c / sy). For example, angle 0 and scale 512 give du_col and
    // dv_row of 32768, half a source pixel.
    const int64_t du_col = ToFixed(c / sx), dv_col = ToFixed(-sn / sy);
    const int64_t du_row = ToFixed(sn / sx), dv_row = ToFixed(c / sy);
    // These are the rectangle's extents in 16.16, the limits handed to SolveRange.
    const int64_t wlimit = int64_t{w} * kOne, hlimit = int64_t{h} * kOne;
    const int64_t n = area.Right - area.Left;
    const int bytes = source.StorageBitCount() / 8;
    const TPixelFormat f = dest.PixelFormat();
    // Samples are addressed from pixel (0, 0) by the row step, as every operation walks rows.
    const uint8_t* origin = source.LockPixels(0, 0);
    const int64_t pitch = source.Pitch();
    const uint8_t* map_origin = map ? map->LockPixels(0, 0) : nullptr;
    const int64_t map_pitch = map ? map->Pitch() : 0;
    // A missing source or mask ends the draw before any row is touched.
    if (!origin || (map && !map_origin)) return;
    // With the whole rectangle inside the source, every sample of a solved run is valid.
    const bool whole = s == source_rect;
    // Flips count from the far edge, so sample 0 is the last column or row.
    const TSourceWalk walk{flip_h ? source_rect.Right - 1 : source_rect.Left, flip_h ? -1 : 1,
                           flip_v ? source_rect.Bottom - 1 : source_rect.Top, flip_v ? -1 : 1};
    TScratchRow scratch;
    for (int py = area.Top; py < area.Bottom; ++py) {
        // u and v at the area's first column, exactly: every row agrees with a direct evaluation.
        const int64_t u0 = int64_t{center_x} * kOne + (area.Left - int64_t{x}) * du_col +
                           (py - int64_t{y}) * du_row;
        const int64_t v0 = int64_t{center_y} * kOne + (area.Left - int64_t{x}) * dv_col +
                           (py - int64_t{y}) * dv_row;
        int64_t ulo, uhi, vlo, vhi;
        // Solving u and v separately and intersecting the results gives the run whose samples all
        // fall inside the rectangle, with no per-pixel test against it.
        SolveRange(u0, du_col, wlimit, n, ulo, uhi);
        SolveRange(v0, dv_col, hlimit, n, vlo, vhi);
        const int64_t lo = std::max(ulo, vlo), hi = std::min(uhi, vhi);
        if (lo >= hi) continue;
        // The per-sample loop below runs only when the rectangle was cut or pixels are not 4
        // bytes.
        if (whole && bytes == 4) {
            SampleRun32(dest, f, params, area.Left + static_cast<int>(lo), py,
                        static_cast<int>(hi - lo), u0 + lo * du_col, v0 + lo * dv_col, du_col,
                        dv_col, walk, origin, pitch, map_origin, map_pitch, scratch);
            continue;
        }
        // Within [lo, hi) every sample lies in the rectangle; keep those also inside the cut one.
        int count = 0;
        int64_t first = -1;
        uint8_t* pixels = scratch.Pixels(static_cast<size_t>(hi - lo) * 4);
        uint8_t* values = scratch.Map(static_cast<size_t>(hi - lo));
        // This writes the run collected so far at its first column and starts a new one; a row
        // yields several spans when the cut rectangle splits it.
        auto flush = [&] {
            if (count > 0)
                ApplySpan(f, params, dest.LockPixels(area.Left + static_cast<int>(first), py),
                          pixels, values, count);
            count = 0;
        };
        for (int64_t i = lo; i < hi; ++i) {
            const int64_t u = (u0 + i * du_col) >> 16, v = (v0 + i * dv_col) >> 16;
            const int col = flip_h ? source_rect.Right - static_cast<int>(u) - 1
                                   : source_rect.Left + static_cast<int>(u);
            const int row = flip_v ? source_rect.Bottom - static_cast<int>(v) - 1
                                   : source_rect.Top + static_cast<int>(v);
            // Samples inside the rectangle but outside the cut one end the current run and are
            // skipped.
            if (!Contains(s, col, row)) {
                flush();
                continue;
            }
            // first is the index of the run's first sample, counted from area.Left.
            if (count == 0) first = i;
            const uint8_t* sample = origin + row * pitch + int64_t{col} * bytes;
            std::memcpy(pixels + static_cast<ptrdiff_t>(count) * bytes, sample,
                        static_cast<size_t>(bytes));
            if (map_origin) values[count] = map_origin[row * map_pitch + col];
            ++count;
        }
        flush();
    }
    dest.UnlockPixels();
}

// The source columns (or rows) of a stretched span, in destination order, for the destination
// range [dest_lo, dest_hi) of [clip_lo, clip_hi): the cut on the leading side starts the source at
// cut * q, its fraction becoming the starting fraction; the steps are q in 16.16, truncated. Under
// a flip the leading side is the right one and positions count from it, so a flipped picture is
// the exact mirror of the plain one, clipped or not. -1 marks a position outside
// [bound_lo, bound_hi).
std::vector<int32_t> StretchTable(int dest_lo, int dest_hi, int clip_lo, int clip_hi, int src_lo,
                                  int src_hi, bool flip, int bound_lo, int bound_hi) {
    // q is source pixels per destination pixel, for example 0.5 for a twofold enlargement.
    const double q = static_cast<double>(src_hi - src_lo) / (dest_hi - dest_lo);
    const int lo = std::max(dest_lo, clip_lo), hi = std::min(dest_hi, clip_hi);
    std::vector<int32_t> table;
    if (lo >= hi) return table;
    const int64_t lead_cut = flip ? int64_t{dest_hi} - hi : int64_t{lo} - dest_lo;
    // For example, destination 0..8, source 0..4 and a clip from 3 give lead_cut 3, pos 1.5 and
    // start 1.5 with step 0.5. The table then reads 1, 2, 2, 3, 3.
    const double pos = static_cast<double>(lead_cut) * q;
    const double whole = std::floor(pos);
    // The whole part is kept exactly and only the fraction is truncated to 16.16, so large offsets
    // keep their integer pixel.
    const int64_t start = static_cast<int64_t>(whole) * kOne + ToFixed(pos - whole);
    const int64_t step = ToFixed(q);
    const int n = hi - lo;
    table.resize(static_cast<size_t>(n));
    for (int t = 0; t < n; ++t) {
        // Under a flip the table is filled from its far end, so entry t reads the mirror of
        // position t.
        const int i = flip ? n - 1 - t : t;
        const int64_t offset = (start + i * step) >> 16;
        const int64_t src = src_lo + offset;
        // -1 marks a source position outside the bounds or outside the source rectangle.
        table[static_cast<size_t>(t)] =
            src >= bound_lo && src < bound_hi && src >= src_lo && src < src_hi
                ? static_cast<int32_t>(src)
                : -1;
    }
    return table;
}

void Stretch(TCustomDIBX& dest, const TRect& d, const TCustomDIBX& source, const TRect& s,
             bool flip_h, bool flip_v, const TCustomDIBX* map, const TSpanParams& params) {
    if (IsEmpty(d) || IsEmpty(s) || !CanSample(dest, source, map, params)) return;
    const TRect clip = dest.EffectiveClip();
    // Both tables are already clipped to the destination clip.
    const TRect bounds = SourceBounds(source, map);
    const std::vector<int32_t> cols = StretchTable(d.Left, d.Right, clip.Left, clip.Right, s.Left,
                                                   s.Right, flip_h, bounds.Left, bounds.Right);
    const std::vector<int32_t> rows = StretchTable(d.Top, d.Bottom, clip.Top, clip.Bottom, s.Top,
                                                   s.Bottom, flip_v, bounds.Top, bounds.Bottom);
    // Sources cut by the bounds leave a run of valid columns: the columns are monotonic.
    const auto first = std::find_if(cols.begin(), cols.end(), [](int32_t c) { return c >= 0; });
    const auto last = std::find_if(first, cols.end(), [](int32_t c) { return c < 0; });
    const int n = static_cast<int>(last - first);
    if (n <= 0) return;
    // The first valid column moves the run's start right past any leading -1 entries.
    const int x0 = std::max(d.Left, clip.Left) + static_cast<int>(first - cols.begin());
    // Table entry j is destination row y0 + j; rows marked -1 are skipped below.
    const int y0 = std::max(d.Top, clip.Top);
    const int bytes = source.StorageBitCount() / 8;
    const TPixelFormat f = dest.PixelFormat();
    const bool direct = params.op == TSpanOp::Copy && !params.use_key;
    TScratchRow scratch;
    const uint8_t* previous = nullptr;
    for (size_t j = 0; j < rows.size(); ++j) {
        if (rows[j] < 0) {
            // A skipped row breaks the chain, so the next row is never copied from a row that was
            // not just drawn.
            previous = nullptr;
            continue;
        }
        uint8_t* out = dest.LockPixels(x0, y0 + static_cast<int>(j));
        const uint8_t* src_row = source.LockPixels(0, rows[j]);
        if (!out || !src_row) {
            previous = nullptr;
            continue;
        }
        if (direct) {
            // Upscaled rows repeat: copy the row just drawn instead of gathering it again.
            if (previous && rows[j] == rows[j - 1]) {
                std::memcpy(out, previous, static_cast<size_t>(n) * static_cast<size_t>(bytes));
            } else {
                // &*first points into cols at the first valid column; n is positive here, so first
                // is not the end.
                Gather(out, src_row, &*first, n, bytes);
            }
            // This remembers the row just written, which is copied from only when the next table
            // entry names the same source row.
            previous = out;
            continue;
        }
        uint8_t* pixels = scratch.Pixels(static_cast<size_t>(n) * static_cast<size_t>(bytes));
        Gather(pixels, src_row, &*first, n, bytes);
        uint8_t* values = nullptr;
        if (map) {
            values = scratch.Map(static_cast<size_t>(n));
            // The mask row is gathered with the same columns as the source row.
            GatherMap(values, map->LockPixels(0, rows[j]), &*first, n);
        }
        ApplySpan(f, params, out, pixels, values, n);
    }
    dest.UnlockPixels();
}

}  // namespace

std::vector<int32_t> StretchPositions(int dest_length, int source_length) {
    // Non-positive lengths give an empty table.
    if (dest_length <= 0 || source_length <= 0) return {};
    // This covers the whole range, with no clip, no flip and no bound beyond the source. For
    // example, 8 from 4 gives 0, 0, 1, 1, 2, 2, 3, 3.
    return StretchTable(0, dest_length, 0, dest_length, 0, source_length, false, 0, source_length);
}

void TCustomDIBX::DrawRotate(int x, int y, int scale_x, int scale_y, const TCustomDIBX& source,
                             const TRect& source_rect, int center_x, int center_y, int angle,
                             bool transparent, bool flip_h, bool flip_v, int alpha) {
    TSpanParams p;
    // The low byte of alpha is passed as the additive value, and SpanForAlphaRange decides how
    // alpha is drawn; when it returns false nothing is drawn.
    if (!SpanForAlphaRange(alpha, static_cast<uint32_t>(alpha & 255), false,
                           transparent ? source.TransparentColor() : -1, p))
        return;
    Rotate(*this, x, y, scale_x, scale_y, source, source_rect, center_x, center_y, angle, flip_h,
           flip_v, nullptr, p);
}

void TCustomDIBX::DrawRotateMasked(int x, int y, int scale_x, int scale_y,
                                   const TCustomDIBX& source, const TRect& source_rect,
                                   int center_x, int center_y, int angle, bool flip_h, bool flip_v,
                                   const TCustomDIBX& alpha_map, int alpha) {
    TSpanParams p;
    if (!SpanForAlphaRange(alpha, static_cast<uint32_t>(alpha & 255), true, -1, p)) return;
    Rotate(*this, x, y, scale_x, scale_y, source, source_rect, center_x, center_y, angle, flip_h,
           flip_v, &alpha_map, p);
}

void TCustomDIBX::StretchDraw(const TRect& dest, const TCustomDIBX& source,
                              const TRect& source_rect, bool transparent, bool flip_h, bool flip_v,
                              int alpha) {
    if (alpha <= 0) return;
    // Alpha of 255 and up copies, and anything below blends; unlike the tiled stretch, values past
    // 255 never switch to adding.
    TSpanParams p{alpha >= 255 ? TSpanOp::Copy : TSpanOp::Alpha,
                  static_cast<uint32_t>(std::min(alpha, 255))};
    // A key is used only when asked for and the source has one; -1 means none.
    if (transparent && source.TransparentColor() != -1) {
        p.use_key = true;
        p.key = static_cast<uint32_t>(source.TransparentColor());
    }
    Stretch(*this, dest, source, source_rect, flip_h, flip_v, nullptr, p);
}

void TCustomDIBX::StretchDrawMasked(const TRect& dest, const TCustomDIBX& source,
                                    const TRect& source_rect, bool flip_h, bool flip_v,
                                    const TCustomDIBX& alpha_map, int alpha) {
    if (alpha <= 0) return;
    Stretch(*this, dest, source, source_rect, flip_h, flip_v, &alpha_map,
            {TSpanOp::AlphaMasked, static_cast<uint32_t>(std::min(alpha, 255))});
}

void TCustomDIBX::StretchDrawAdd(const TRect& dest, const TCustomDIBX& source,
                                 const TRect& source_rect, bool transparent, bool flip_h,
                                 bool flip_v, int intensity) {
    if (intensity <= 0) return;
    // Intensity is capped at blend::kMaxIntensity.
    TSpanParams p{TSpanOp::Add, std::min(static_cast<uint32_t>(intensity), blend::kMaxIntensity)};
    if (transparent && source.TransparentColor() != -1) {
        p.use_key = true;
        p.key = static_cast<uint32_t>(source.TransparentColor());
    }
    Stretch(*this, dest, source, source_rect, flip_h, flip_v, nullptr, p);
}

void TCustomDIBX::StretchDrawAddMasked(const TRect& dest, const TCustomDIBX& source,
                                       const TRect& source_rect, bool flip_h, bool flip_v,
                                       const TCustomDIBX& alpha_map, int intensity) {
    if (intensity <= 0) return;
    // The masked add caps intensity at 256 times blend::kMaxIntensity.
    Stretch(*this, dest, source, source_rect, flip_h, flip_v, &alpha_map,
            {TSpanOp::AddMasked,
             std::min(static_cast<uint32_t>(intensity), blend::kMaxIntensity * 256)});
}

TRect RotatedBounds(int x, int y, int scale_x, int scale_y, int width, int height, int center_x,
                    int center_y, int angle) {
    const double sx = scale_x / 256.0, sy = scale_y / 256.0;
    const double theta = angle * (2 * std::numbers::pi) / 256;
    const double c = std::cos(theta), sn = std::sin(theta);
    // These are corner offsets from the centre after scaling; the far corners are pulled in by one
    // so they name the last pixel, not the edge beyond it.
    const double xs[2] = {-sx * center_x, sx * width - sx * center_x - 1};
    const double ys[2] = {-sy * center_y, sy * height - sy * center_y - 1};
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    for (double cxr : xs) {
        for (double cyr : ys) {
            // Each corner is rotated about the centre and moved to (x, y).
            const double px = cxr * c - cyr * sn + x, py = cxr * sn + cyr * c + y;
            left = std::min(left, px);
            right = std::max(right, px);
            top = std::min(top, py);
            bottom = std::max(bottom, py);
        }
    }
    // Values are truncated and clamped to plus or minus 1e9, so the conversion to int32 stays in
    // range.
    auto edge = [](double v) { return static_cast<int32_t>(std::clamp(std::trunc(v), -1e9, 1e9)); };
    // Right and bottom get 1 added to become exclusive. For example, angle 0, scale 256, width 10,
    // centre 0 and x 5 give corners 5 and 14, so Left is 5 and Right is 15.
    return {edge(left), edge(top), edge(right + 1), edge(bottom + 1)};
}

}  // namespace kiso
