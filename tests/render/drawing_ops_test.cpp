// The rotated, stretched, tiled, pattern, glyph and colour-table operations, the frames and Assign
// against their formulas, computed here pixel by pixel: each case maps a destination pixel back to
// the source point its geometry gives and combines the two channel by channel.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "blend_oracle.h"
#include "render/dibx.h"
#include "surface_helpers.h"

namespace kiso {
namespace {

using test::Channels;
using test::FillRandom;

// Reduces a into [0, m) even for negative a, where % alone keeps the sign: -3 mod 5 gives r = -3,
// returned as 2. m must not be zero.
int64_t PositiveMod(int64_t a, int64_t m) {
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
}

// Stretching destination positions [d_lo, d_hi) from source [s_lo, s_hi) under the clip
// [c_lo, c_hi): the part cut away on the leading side moves the source by cut * q, whose fraction
// starts the walk by q in truncated 16.16. A flip mirrors the whole stretch.
std::optional<int> StretchSource(int p, int d_lo, int d_hi, int c_lo, int c_hi, int s_lo, int s_hi,
                                 bool flip) {
    // The walk starts at the first visible position lo, not at d_lo, so the source index depends
    // on how much the clip cut off. Example: d [1, 18), s [0, 7), clip [3, 21): q = 7/17, cut = 2q
    // ≈ 0.8235, start = 53970 and step = 26985 in 16.16. Position 3 gives source 0 and position 4
    // gives (53970 + 26985) >> 16 = 1. Unclipped, position 1 starts at 0.
    int lo = std::max(d_lo, c_lo);
    const int hi = std::min(d_hi, c_hi);
    if (p < lo || p >= hi) return std::nullopt;
    // Flipping mirrors p inside the full destination range and measures the cut from the other end
    // (d_hi - hi). A clip on the right then shifts the phase the way a clip on the left does
    // unflipped.
    if (flip) {
        p = d_lo + d_hi - 1 - p;
        lo = d_lo + d_hi - hi;
    }
    const double q = static_cast<double>(s_hi - s_lo) / (d_hi - d_lo);
    const double cut = (lo - d_lo) * q;
    const int64_t start = static_cast<int64_t>(std::floor(cut)) * 65536 +
                          static_cast<int64_t>((cut - std::floor(cut)) * 65536);
    const auto step = static_cast<int64_t>(q * 65536);
    return s_lo + static_cast<int>((start + (p - lo) * step) >> 16);
}

// Tiles laid from d_lo: the first starts at the phase column (S.Left + offset mod w, or S.Right -
// (-offset) mod w for a negative offset), later ones are whole, each followed by `gap` pixels.
std::optional<int> TileSource(int p, int d_lo, int s_lo, int s_hi, int gap, int offset) {
    // p must not be below d_lo, because callers check containment first. Example for x: d_lo 1, s
    // [1, 6), gap 2, offset -3 gives phase 3 and first 3. Positions 1..3 read 3..5, positions 4..5
    // are the gap, position 6 reads 1, and the period is w + gap = 7.
    const int w = s_hi - s_lo;
    int phase = offset >= 0 ? s_lo + offset % w : s_hi - (-offset) % w;
    // A negative offset that is a multiple of w gives phase = s_hi (e.g. -5 gives 6 - 0).
    // Resetting it makes the first tile whole rather than empty. A non-negative offset always
    // lands below s_hi.
    if (phase == s_hi) phase = s_lo;
    const int first = s_hi - phase;
    int i = p - d_lo;
    if (i < first) return phase + i;
    i -= first + gap;
    if (i < 0) return std::nullopt;
    i %= w + gap;
    if (i >= w) return std::nullopt;
    return s_lo + i;
}

// Stretched tiles of `size` pixels on a grid of `grid` pixels starting at d_lo - (offset mod
// grid), each a stretch under the clip of the destination rectangle.
std::optional<int> StretchedTileSource(int p, int d_lo, int d_hi, int c_lo, int c_hi, int grid,
                                       int size, int offset, int s_lo, int s_hi, bool flip) {
    // p - origin is never negative because origin <= d_lo <= p, so the integer division floors to
    // the tile start. Example for x: d_lo 0, grid 16, offset 5 gives origin -5 and tiles at -5,
    // 11, 27. Position 0 lies in the tile [-5, 5), clipped on its leading side. Positions 5..10
    // fall past size 10 and are left alone. grid must be positive.
    const int lo = std::max(d_lo, c_lo), hi = std::min(d_hi, c_hi);
    if (p < lo || p >= hi) return std::nullopt;
    const int64_t origin = d_lo - PositiveMod(offset, grid);
    const auto tile = static_cast<int>(origin + (p - origin) / grid * grid);
    if (p >= tile + size) return std::nullopt;
    return StretchSource(p, tile, tile + size, lo, hi, s_lo, s_hi, flip);
}

// A scaled pattern steps by 256 / scale (at most the size) in 16.16 from the phase
// frac(offset / (size * scale / 256)) * size, wrapping at the size.
int ScaledPatternSource(int p, int r_lo, int offset, int size, int scale, bool flip) {
    // The step is 256/scale in 16.16, capped at one whole size. Example x: size 5, scale 384 gives
    // step 43690. The phase is frac(-4 / 7.5) = 0.4667, so u0 = 152917 and the first column reads
    // index 2. Example y: size 3, scale 200 gives step 83886 and phase frac(7 / 2.34375) ≈ 0.9867,
    // so the first row reads 2. scale must not be zero.
    const int64_t step = std::min<int64_t>(int64_t{size} * 65536, int64_t{65536} * 256 / scale);
    double phase = std::fmod(offset / (size * scale / 256.0), 1.0);
    if (phase < 0) phase += 1;
    const auto u0 = static_cast<int64_t>(phase * size * 65536);
    const auto i =
        static_cast<int>(PositiveMod(u0 + (p - r_lo) * step, int64_t{size} * 65536) >> 16);
    return flip ? size - 1 - i : i;
}

struct Point {
    int x, y;
};

// A fixed-size blit of source rectangle s to (x0, y0).
std::optional<Point> BlitSource(int x, int y, int x0, int y0, const TRect& s, bool flip_h,
                                bool flip_v) {
    // (i, j) is the offset from the drawing origin. A flip reads from the far edge of s. In
    // DrawPalettedAdd at x0 = -2, column 0 has i = 2, which reads source column 2, or 4 when
    // flipped.
    const int i = x - x0, j = y - y0;
    if (i < 0 || j < 0 || i >= s.Right - s.Left || j >= s.Bottom - s.Top) return std::nullopt;
    return Point{flip_h ? s.Right - 1 - i : s.Left + i, flip_v ? s.Bottom - 1 - j : s.Top + j};
}

// The pictures every case draws from, at one depth.
struct Scene {
    // Every picture is filled from one generator seeded by the depth. Each depth therefore gets
    // its own reproducible content, and the dest picture is never modified after construction.
    explicit Scene(int bits)
        : dest(26, 20, bits),
          src(7, 5, bits),
          map(7, 5, 8),
          whole(26, 20, bits),
          small(9, 7, bits),
          indexes(7, 5, 8),
          levels(12, 8, 4),
          pattern(5, 3, bits),
          pattern_map(5, 3, 8) {
        std::mt19937 rng(static_cast<uint32_t>(bits));
        for (TDIBX* s : {&dest, &src, &whole, &small, &pattern})
            FillRandom(*s, rng);
        for (TDIBX* m : {&map, &pattern_map}) {
            for (int y = 0; y < m->Height(); ++y) {
                for (int x = 0; x < m->Width(); ++x) {
                    // Masks are a quarter 0, a quarter 255 and the rest random. This way the skip,
                    // full-strength and partial branches of the masked operations all get
                    // exercised.
                    const uint32_t r = rng() % 4;
                    m->SetPixel(x, y, r == 0 ? 0 : r == 1 ? 255 : rng() % 256);
                }
            }
        }
        // The key is taken from the source itself and written again at (4, 2), so at least two
        // source pixels are transparent under any seed.
        key = src.GetPixel(1, 1);
        src.SetTransparentColor(static_cast<int32_t>(key));
        src.SetPixel(4, 2, key);
        // Pixels equal to the destination below them when the source's (3, 2) lands on (9, 8).
        src.SetPixel(2, 3, dest.GetPixel(8, 9));
        src.SetPixel(5, 0, dest.GetPixel(11, 6));
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x)
                indexes.SetPixel(x, y, rng() % 256);
        }
        indexes.SetTransparentColor(100);  // a threshold for DrawPalettedAdd
        // Levels 0..3: 0 leaves a sub-pixel empty, and 1..3 choose textures[0..2] in
        // DrawMonoSmoothTextured.
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 12; ++x)
                levels.SetPixel(x, y, rng() % 4);
        }
        pattern.SetTransparentColor(static_cast<int32_t>(pattern.GetPixel(2, 1)));
        // Table entries are masked to the colour bits so they are valid pixels at this depth. With
        // 200 entries, indexes 200..255 fall past the end.
        const uint32_t colour_bits = dest.PixelFormat().ColorBits();
        table.resize(200);
        for (uint32_t& e : table)
            e = rng() & colour_bits;
        // Guarantees at least one zero entry, whatever the generator produced.
        table[7] = 0;
        color = dest.ColorToPixel(0x00336699);
        textures[0] = dest.ColorToPixel(0x000000FF);
        textures[1] = dest.ColorToPixel(0x0000FF00);
        textures[2] = dest.ColorToPixel(0x00FFFFFF);
    }

    // dest is the starting picture each case copies. src, small, whole and pattern share its
    // depth, while map, indexes and pattern_map are 8-bit and levels is 4-bit.
    TDIBX dest, src, map, whole, small, indexes, levels, pattern, pattern_map;
    uint32_t key = 0, color = 0;
    uint32_t textures[3] = {};
    std::vector<uint32_t> table;
};

using Expectation =
    std::function<std::optional<uint32_t>(int x, int y, uint32_t d, const TRect& clip)>;

// A named drawing call paired with the per-pixel formula that predicts its result.
struct Case {
    std::string name;
    // Draws into a fresh copy of the scene's dest that already has the clip set.
    std::function<void(TDIBX&)> run;
    // What pixel (x, y) becomes from its value d under the clip; nothing: left alone.
    Expectation expect;
};

struct Flips {
    bool h, v;
};

// Builds labels such as "StretchDrawAdd 128 flip-h flip-v" for failure messages.
std::string Name(const std::string& op, int a, Flips f) {
    return op + " " + std::to_string(a) + (f.h ? " flip-h" : "") + (f.v ? " flip-v" : "");
}

// The height in each name keeps the two frames' cases apart.
void AddFrameCases(std::vector<Case>& cases, const Scene& sc, const Channels& ch) {
    struct Frame {
        TRect r;
        int w;
    };
    // The second frame's strips would overlap: top and bottom meet inside it.
    for (const Frame& fr : {Frame{{1, 1, 25, 19}, 3}, Frame{{2, 2, 20, 7}, 3}}) {
        const TRect r = fr.r;
        const int w = fr.w;
        const std::string size = " " + std::to_string(r.Bottom - r.Top) + " high";
        // Pixels in r but outside the inner rectangle shrunk by w get a saturating add of the
        // colour. For the 5-high frame the inner rows [5, 4) are empty, so the whole rectangle is
        // frame.
        cases.push_back(
            {"FrameRectAdd" + size, [&sc, r, w](TDIBX& d) { d.FrameRectAdd(r, w, sc.color); },
             [&sc, &ch, r, w](int x, int y, uint32_t d,
                              const TRect& clip) -> std::optional<uint32_t> {
                 if (!Contains(clip, x, y) || !Contains(r, x, y)) return std::nullopt;
                 if (y >= r.Top + w && y < r.Bottom - w && x >= r.Left + w && x < r.Right - w)
                     return std::nullopt;
                 return ch.Each(d, sc.color, [](uint32_t dc, uint32_t c, uint32_t m) {
                     return std::min(m, dc + c);
                 });
             }});
        // Each strip is a pattern fill from its own corner, drawn in order over the ones before.
        cases.push_back(
            {"FramePattern" + size,
             [&sc, r, w](TDIBX& d) { d.FramePattern(r, w, sc.pattern, 2, -1); },
             [&sc, r, w](int x, int y, uint32_t, const TRect& clip) -> std::optional<uint32_t> {
                 if (!Contains(clip, x, y) || !Contains(r, x, y)) return std::nullopt;
                 // The strips are top, bottom, left, right, and a later strip overwrites an
                 // earlier one. In the 5-high frame h = -1, so there are no side strips, and top
                 // [2, 5) and bottom [4, 7) share row 4. There the bottom strip wins with pattern
                 // row (-1 + 0) mod 3 = 2, not the top strip's 1. No pixel of the pattern is
                 // skipped as transparent here.
                 std::vector<TRect> strips = {{r.Left, r.Top, r.Right, r.Top + w},
                                              {r.Left, r.Bottom - w, r.Right, r.Bottom}};
                 const int h = r.Bottom - r.Top - 2 * w;
                 if (h > 0) {
                     strips.push_back({r.Left, r.Top + w, r.Left + w, r.Top + w + h});
                     strips.push_back({r.Right - w, r.Top + w, r.Right, r.Top + w + h});
                 }
                 std::optional<uint32_t> v;
                 for (const TRect& s : strips) {
                     if (!Contains(s, x, y)) continue;
                     v = sc.pattern.GetPixel(static_cast<int>(PositiveMod(2 + x - s.Left, 5)),
                                             static_cast<int>(PositiveMod(-1 + y - s.Top, 3)));
                 }
                 return v;
             }});
    }
}

void AddAssignCases(std::vector<Case>& cases, const Scene& sc) {
    // A surface of the same size is copied whole, clip or not; another is drawn at (0, 0).
    cases.push_back({"Assign same size", [&sc](TDIBX& d) { d.Assign(sc.whole); },
                     [&sc](int x, int y, uint32_t, const TRect&) -> std::optional<uint32_t> {
                         // Every pixel, outside the clip too, becomes the copy, which is why the
                         // clip is ignored.
                         return sc.whole.GetPixel(x, y);
                     }});
    cases.push_back({"Assign smaller", [&sc](TDIBX& d) { d.Assign(sc.small); },
                     [&sc](int x, int y, uint32_t, const TRect& clip) -> std::optional<uint32_t> {
                         // Only the 9 x 7 area at the origin changes, and only within the clip.
                         if (!Contains(clip, x, y) || x >= 9 || y >= 7) return std::nullopt;
                         return sc.small.GetPixel(x, y);
                     }});
}

void AddStretchCases(std::vector<Case>& cases, const Scene& sc, const Channels& ch) {
    // A 17 x 15 destination stretched from the whole 7 x 5 source.
    const TRect dr{1, 1, 18, 16}, sr{0, 0, 7, 5};
    // The source point of (x, y), and its pixel and map value.
    auto sample = [&sc, dr, sr](int x, int y, const TRect& clip, Flips f, uint32_t& s,
                                uint32_t& k) {
        const auto sx =
            StretchSource(x, dr.Left, dr.Right, clip.Left, clip.Right, sr.Left, sr.Right, f.h);
        const auto sy =
            StretchSource(y, dr.Top, dr.Bottom, clip.Top, clip.Bottom, sr.Top, sr.Bottom, f.v);
        if (!sx || !sy) return false;
        s = sc.src.GetPixel(*sx, *sy);
        k = sc.map.GetPixel(*sx, *sy);
        return true;
    };
    for (Flips f : {Flips{false, false}, Flips{true, true}}) {
        for (int a : {128, 300}) {
            cases.push_back({Name("StretchDrawAdd", a, f),
                             [&sc, dr, sr, f, a](TDIBX& d) {
                                 d.StretchDrawAdd(dr, sc.src, sr, true, f.h, f.v, a);
                             },
                             [&sc, &ch, sample, f, a](int x, int y, uint32_t d, const TRect& clip)
                                 -> std::optional<uint32_t> {
                                 uint32_t s, k;
                                 // Passing true for the transparent flag makes source pixels equal
                                 // to the key leave the destination as it was.
                                 if (!sample(x, y, clip, f, s, k) || ch.Same(s, sc.key))
                                     return std::nullopt;
                                 return ch.Add(d, s, static_cast<uint32_t>(a));
                             }});
            cases.push_back({Name("StretchDrawAddMasked", a, f),
                             [&sc, dr, sr, f, a](TDIBX& d) {
                                 d.StretchDrawAddMasked(dr, sc.src, sr, f.h, f.v, sc.map, a);
                             },
                             [&ch, sample, f, a](int x, int y, uint32_t d,
                                                 const TRect& clip) -> std::optional<uint32_t> {
                                 uint32_t s, k;
                                 if (!sample(x, y, clip, f, s, k) || k == 0) return std::nullopt;
                                 // The amount is scaled by the map: a = 300 with k = 128 gives
                                 // 150, and k = 255 gives 298.
                                 return ch.Add(d, s, (static_cast<uint32_t>(a) * k) >> 8);
                             }});
        }
        for (int a : {128, 255}) {
            // Indexes past the end of the colour table are black.
            cases.push_back({Name("StretchDrawPaletted", a, f),
                             [&sc, dr, sr, f, a](TDIBX& d) {
                                 d.StretchDrawPaletted(dr, sc.indexes, sr, f.h, f.v, a, sc.table);
                             },
                             [&sc, &ch, dr, sr, f, a](int x, int y, uint32_t d, const TRect& clip)
                                 -> std::optional<uint32_t> {
                                 const auto sx = StretchSource(x, dr.Left, dr.Right, clip.Left,
                                                               clip.Right, sr.Left, sr.Right, f.h);
                                 const auto sy = StretchSource(y, dr.Top, dr.Bottom, clip.Top,
                                                               clip.Bottom, sr.Top, sr.Bottom, f.v);
                                 if (!sx || !sy) return std::nullopt;
                                 const uint32_t index = sc.indexes.GetPixel(*sx, *sy);
                                 const uint32_t e = index < sc.table.size() ? sc.table[index] : 0;
                                 // At 255 the table entry replaces the pixel outright. Below 255 a
                                 // pixel already equal to the entry is left alone rather than
                                 // mixed.
                                 if (a >= 255) return e;
                                 if (ch.Same(e, d)) return std::nullopt;
                                 return ch.Mix(d, e, static_cast<uint32_t>(a));
                             }});
        }
    }
}

void AddTileCases(std::vector<Case>& cases, const Scene& sc, const Channels& ch) {
    // The destination is 23 x 17 and the source part is 5 x 4, so x repeats every 7 pixels and y
    // every 5.
    const TRect dr{1, 2, 24, 19}, sr{1, 1, 6, 5};
    const int gap_x = 2, gap_y = 1, off_x = -3, off_y = 2;
    // The destination rectangle and the clip are both checked before the tile walk, which keeps
    // TileSource's p >= d_lo precondition.
    auto sample = [&sc, dr, sr](int x, int y, const TRect& clip, uint32_t& s, uint32_t& k) {
        if (!Contains(clip, x, y) || !Contains(dr, x, y)) return false;
        const auto sx = TileSource(x, dr.Left, sr.Left, sr.Right, gap_x, off_x);
        const auto sy = TileSource(y, dr.Top, sr.Top, sr.Bottom, gap_y, off_y);
        if (!sx || !sy) return false;
        s = sc.src.GetPixel(*sx, *sy);
        k = sc.map.GetPixel(*sx, *sy);
        return true;
    };
    for (int a : {128, 300}) {
        const auto ua = static_cast<uint32_t>(a);
        cases.push_back({"TileDrawAdd " + std::to_string(a),
                         [&sc, dr, sr, a](TDIBX& d) {
                             d.TileDrawAdd(dr, gap_x, gap_y, sc.src, sr, a, off_x, off_y);
                         },
                         [&sc, &ch, sample, ua](int x, int y, uint32_t d,
                                                const TRect& clip) -> std::optional<uint32_t> {
                             uint32_t s, k;
                             if (!sample(x, y, clip, s, k) || ch.Same(s, sc.key))
                                 return std::nullopt;
                             return ch.Add(d, s, ua);
                         }});
        cases.push_back({"TileDrawAlphaMasked " + std::to_string(a),
                         [&sc, dr, sr, a](TDIBX& d) {
                             d.TileDrawAlphaMasked(dr, gap_x, gap_y, sc.src, sr, sc.map, a, off_x,
                                                   off_y);
                         },
                         [&ch, sample, ua](int x, int y, uint32_t d,
                                           const TRect& clip) -> std::optional<uint32_t> {
                             uint32_t s, k;
                             if (!sample(x, y, clip, s, k) || k == 0) return std::nullopt;
                             // Here the alpha is capped at 255 before the map scales it: a = 300
                             // with k = 255 gives 254, and a = 128 with k = 128 gives 64.
                             return ch.Mix(d, s, (std::min(ua, 255u) * k) >> 8);
                         }});
        cases.push_back({"TileDrawAddMasked " + std::to_string(a),
                         [&sc, dr, sr, a](TDIBX& d) {
                             d.TileDrawAddMasked(dr, gap_x, gap_y, sc.src, sr, sc.map, a, off_x,
                                                 off_y);
                         },
                         [&ch, sample, ua](int x, int y, uint32_t d,
                                           const TRect& clip) -> std::optional<uint32_t> {
                             uint32_t s, k;
                             if (!sample(x, y, clip, s, k) || k == 0) return std::nullopt;
                             // Unlike the alpha-masked case the amount is not capped: 300 * 255 >>
                             // 8 = 298.
                             return ch.Add(d, s, (ua * k) >> 8);
                         }});
    }
    cases.push_back(
        {"TileDrawAlphaMap",
         [&sc, dr, sr](TDIBX& d) {
             d.TileDrawAlphaMap(dr, gap_x, gap_y, sc.src, sr, sc.map, off_x, off_y);
         },
         [&ch, sample](int x, int y, uint32_t d, const TRect& clip) -> std::optional<uint32_t> {
             uint32_t s, k;
             if (!sample(x, y, clip, s, k) || k == 0) return std::nullopt;
             // A full map value copies the source pixel, and partial values mix by k.
             return k == 255 ? s : ch.Mix(d, s, k);
         }});

    // Tiles of 10 x 8 (twice the 5 x 4 source) every 16 x 12 pixels.
    const TRect sdr{0, 1, 25, 19};
    for (Flips f : {Flips{false, false}, Flips{true, true}}) {
        for (int a : {128, 300}) {
            cases.push_back(
                {Name("TileStretchDrawMasked", a, f),
                 [&sc, sdr, sr, f, a](TDIBX& d) {
                     d.TileStretchDrawMasked(sdr, 8, 6, 512, 512, sc.src, sr, sc.map, f.h, f.v, a,
                                             5, -7);
                 },
                 [&sc, &ch, sdr, sr, f, a](int x, int y, uint32_t d,
                                           const TRect& clip) -> std::optional<uint32_t> {
                     // On the x axis, grid 16 from offset 5 puts tiles at -5, 11 and 27. On the y
                     // axis, grid 12 from offset -7 puts them at -4 and 8. A tile cut by the
                     // rectangle or clip keeps the phase of its full stretch.
                     const auto sx =
                         StretchedTileSource(x, sdr.Left, sdr.Right, clip.Left, clip.Right, 16, 10,
                                             5, sr.Left, sr.Right, f.h);
                     const auto sy =
                         StretchedTileSource(y, sdr.Top, sdr.Bottom, clip.Top, clip.Bottom, 12, 8,
                                             -7, sr.Top, sr.Bottom, f.v);
                     if (!sx || !sy) return std::nullopt;
                     const uint32_t s = sc.src.GetPixel(*sx, *sy), k = sc.map.GetPixel(*sx, *sy);
                     if (k == 0) return std::nullopt;
                     const auto ua = static_cast<uint32_t>(a);
                     // Amounts from 256 up switch from mixing to adding with the low byte, so 300
                     // adds with 44 scaled by k.
                     return a < 256 ? ch.Mix(d, s, (ua * k) >> 8)
                                    : ch.Add(d, s, ((ua & 255) * k) >> 8);
                 }});
        }
    }
}

void AddPatternCases(std::vector<Case>& cases, const Scene& sc, const Channels& ch) {
    const TRect r{2, 1, 23, 18};
    for (Flips f : {Flips{false, false}, Flips{true, true}}) {
        // Unlike the tile cases, a pattern sample never misses inside r and the clip, because it
        // wraps.
        auto sample = [&sc, r, f](int x, int y, const TRect& clip, uint32_t& s, uint32_t& k) {
            if (!Contains(clip, x, y) || !Contains(r, x, y)) return false;
            const int px = ScaledPatternSource(x, r.Left, -4, 5, 384, f.h);
            const int py = ScaledPatternSource(y, r.Top, 7, 3, 200, f.v);
            s = sc.pattern.GetPixel(px, py);
            k = sc.pattern_map.GetPixel(px, py);
            return true;
        };
        for (int a : {128, 255, 300}) {
            cases.push_back(
                {Name("FillPatternScaledMasked", a, f),
                 [&sc, r, f, a](TDIBX& d) {
                     d.FillPatternScaledMasked(r, 384, 200, sc.pattern, -4, 7, sc.pattern_map, f.h,
                                               f.v, a);
                 },
                 [&ch, sample, a](int x, int y, uint32_t d,
                                  const TRect& clip) -> std::optional<uint32_t> {
                     uint32_t s, k;
                     if (!sample(x, y, clip, s, k) || k == 0) return std::nullopt;
                     // At 255 the mix still goes through the map: 255 * k >> 8. From 256 up the
                     // amount added is a - 256 capped at 255, e.g. 44 for 300.
                     if (a < 256) return ch.Mix(d, s, (static_cast<uint32_t>(a) * k) >> 8);
                     return ch.Add(d, s, (static_cast<uint32_t>(std::min(a - 256, 255)) * k) >> 8);
                 }});
        }
        cases.push_back({Name("FillPatternScaled", 128, f),
                         [&sc, r, f](TDIBX& d) {
                             d.FillPatternScaled(r, 384, 200, sc.pattern, -4, 7, true, f.h, f.v,
                                                 128);
                         },
                         [&sc, &ch, sample](int x, int y, uint32_t d,
                                            const TRect& clip) -> std::optional<uint32_t> {
                             uint32_t s, k;
                             // The pattern's own transparent colour, set from its (2, 1), is
                             // skipped.
                             if (!sample(x, y, clip, s, k) ||
                                 ch.Same(s, static_cast<uint32_t>(sc.pattern.TransparentColor())))
                                 return std::nullopt;
                             return ch.Mix(d, s, 128);
                         }});
    }
}

void AddGlyphAndIndexCases(std::vector<Case>& cases, const Scene& sc, const Channels& ch) {
    // 3 x 2 boxes of 4 x 4 levels, the first column cut away by the surface's left edge.
    for (Flips f : {Flips{false, false}, Flips{true, false}}) {
        for (int a : {255, 128}) {
            cases.push_back(
                {Name("DrawMonoSmoothTextured", a, f),
                 [&sc, f, a](TDIBX& d) {
                     d.DrawMonoSmoothTextured(-1, 6, sc.levels, {0, 0, 12, 8}, sc.textures, f.h,
                                              f.v, a, 4);
                 },
                 [&sc, &ch, f, a](int x, int y, uint32_t d,
                                  const TRect& clip) -> std::optional<uint32_t> {
                     // (i, j) is the box under (x, y). Box column 0 lies at x = -1, so only
                     // columns 1 and 2 are visible at x 0 and 1, and rows 6 and 7 hold the two box
                     // rows.
                     const int i = x + 1, j = y - 6;
                     if (!Contains(clip, x, y) || i < 0 || i >= 3 || j < 0 || j >= 2)
                         return std::nullopt;
                     const int bx = f.h ? 2 - i : i, by = f.v ? 1 - j : j;
                     // Counts the 16 sub-pixels of the box by level. Level 0 counts toward nothing
                     // and leaves that share to the old pixel.
                     int counts[3] = {0, 0, 0};
                     for (int v = 0; v < 4; ++v) {
                         for (int u = 0; u < 4; ++u) {
                             const uint32_t level = sc.levels.GetPixel(bx * 4 + u, by * 4 + v);
                             if (level != 0) ++counts[level - 1];
                         }
                     }
                     int used = 0;
                     for (int& c : counts) {
                         // Below 255 each count is scaled and truncated: a count of 6 at 128
                         // becomes 3. A box whose counts all truncate to 0 is left alone.
                         if (a < 255) c = (a * c) >> 8;
                         used += c;
                     }
                     if (used == 0) return std::nullopt;
                     uint32_t out = 0;
                     // For each channel the result is (d * (16 - used) + the sum of texture *
                     // count) / 16, truncated. All 16 sub-pixels at level 3 give the full white
                     // texture value.
                     for (uint32_t m : {ch.f.red_mask, ch.f.green_mask, ch.f.blue_mask}) {
                         const int shift = __builtin_ctz(m);
                         uint32_t total = ((d & m) >> shift) * static_cast<uint32_t>(16 - used);
                         for (int l = 0; l < 3; ++l)
                             total +=
                                 ((sc.textures[l] & m) >> shift) * static_cast<uint32_t>(counts[l]);
                         out |= ((total >> 4) << shift) & m;
                     }
                     return out;
                 }});
        }
    }
    // Only indexes above the source's transparent colour (100) and inside the table are added.
    for (Flips f : {Flips{false, false}, Flips{true, false}}) {
        for (int a : {128, 300}) {
            cases.push_back(
                {Name("DrawPalettedAdd", a, f),
                 [&sc, f, a](TDIBX& d) {
                     d.DrawPalettedAdd(-2, 3, sc.indexes, {0, 0, 7, 5}, f.h, f.v, a, sc.table);
                 },
                 [&sc, &ch, f, a](int x, int y, uint32_t d,
                                  const TRect& clip) -> std::optional<uint32_t> {
                     const auto p = BlitSource(x, y, -2, 3, {0, 0, 7, 5}, f.h, f.v);
                     if (!Contains(clip, x, y) || !p) return std::nullopt;
                     const uint32_t index = sc.indexes.GetPixel(p->x, p->y);
                     // Index 100 itself and anything below it are skipped, as are the 200..255
                     // indexes past the table.
                     if (index <= 100 || index >= sc.table.size()) return std::nullopt;
                     return ch.Add(d, sc.table[index], static_cast<uint32_t>(a));
                 }});
        }
    }
}

void AddRotateCases(std::vector<Case>& cases, const Scene& sc, const Channels& ch) {
    // The source's (3, 2) lands on (9, 8); a quarter turn maps (u, v) to (9 - v', 8 + u').
    for (int angle : {0, 64}) {
        for (Flips f : {Flips{false, false}, Flips{true, true}}) {
            for (int a : {1, 128, 254}) {
                cases.push_back(
                    {Name("DrawRotate " + std::to_string(angle), a, f),
                     [&sc, angle, f, a](TDIBX& d) {
                         d.DrawRotate(9, 8, 256, 256, sc.src, {0, 0, 7, 5}, 3, 2, angle, true, f.h,
                                      f.v, a);
                     },
                     [&sc, &ch, angle, f, a](int x, int y, uint32_t d,
                                             const TRect& clip) -> std::optional<uint32_t> {
                         // At angle 0 the source is a plain offset from pivot (3, 2) at (9, 8). At
                         // 64, a quarter turn, (10, 8) reads source (3, 1) and (9, 9) reads (4,
                         // 2). The flips are applied to the source coordinates after the turn.
                         const int u = angle == 0 ? 3 + (x - 9) : 3 + (y - 8);
                         const int v = angle == 0 ? 2 + (y - 8) : 2 - (x - 9);
                         if (!Contains(clip, x, y) || u < 0 || v < 0 || u >= 7 || v >= 5)
                             return std::nullopt;
                         const uint32_t s = sc.src.GetPixel(f.h ? 6 - u : u, f.v ? 4 - v : v);
                         // Key pixels are skipped, but a source pixel equal to the destination is
                         // still mixed.
                         if (ch.Same(s, sc.key)) return std::nullopt;
                         return ch.Mix(d, s, static_cast<uint32_t>(a));
                     }});
            }
        }
    }
}

// Each case captures sc and ch by reference, so both must outlive the returned vector.
std::vector<Case> Cases(const Scene& sc, const Channels& ch) {
    std::vector<Case> cases;
    AddFrameCases(cases, sc, ch);
    AddAssignCases(cases, sc);
    AddStretchCases(cases, sc, ch);
    AddTileCases(cases, sc, ch);
    AddPatternCases(cases, sc, ch);
    AddGlyphAndIndexCases(cases, sc, ch);
    AddRotateCases(cases, sc, ch);
    return cases;
}

// The parameter is the bit depth of every picture in the scene.
class DrawingOpsTest : public ::testing::TestWithParam<int> {};

TEST_P(DrawingOpsTest, MatchTheirFormulasWithAndWithoutAClip) {
    const Scene sc(GetParam());
    const Channels ch{sc.dest.PixelFormat()};
    const TRect all{0, 0, sc.dest.Width(), sc.dest.Height()};
    for (const Case& c : Cases(sc, ch)) {
        // An empty TRect stands for no clip and a real rectangle for a clipped run, so every case
        // is checked both ways.
        for (const TRect& clip : {TRect{}, TRect{3, 2, 21, 15}}) {
            // A fresh copy per run keeps one case's drawing from reaching the next.
            TDIBX d;
            test::CopyPixels(sc.dest, d);
            d.SetClipRect(clip);
            c.run(d);
            // Drawing must leave the clip rectangle as it was set.
            EXPECT_EQ(d.ClipRect(), clip) << c.name;
            // With no clip the formulas are given the whole surface, so they can always test
            // containment.
            const TRect effective = clip.Right == 0 ? all : clip;
            bool same = true;
            // The same flag stops the scan at the first wrong pixel, keeping one failing case to
            // one message.
            for (int y = 0; y < all.Bottom && same; ++y) {
                for (int x = 0; x < all.Right && same; ++x) {
                    const uint32_t before = sc.dest.GetPixel(x, y);
                    // A formula that returns nothing means the pixel keeps its old value.
                    const uint32_t want = c.expect(x, y, before, effective).value_or(before);
                    const uint32_t got = d.GetPixel(x, y);
                    same = got == want;
                    EXPECT_EQ(got, want) << c.name << " clip " << clip.Right << " at " << x << ","
                                         << y << " (was " << before << ")";
                }
            }
        }
    }
}

// Runs every case at 32 and at 16 bits.
INSTANTIATE_TEST_SUITE_P(Depths, DrawingOpsTest, ::testing::Values(32, 16));

// The rotation and the scaled patterns blend by the formula alone: a pixel blended with an equal
// one loses a step, as the formula says, where the fixed-size blits leave it.
TEST(DrawingOpsTest, RotationAndScaledPatternsBlendEqualPixelsToo) {
    for (int a : {1, 128, 254}) {
        const uint32_t c = 0x808080;
        // For any a the formula gives (255 * 0x80) >> 8 = 0x7F, one below the original, so want is
        // 0x7F7F7F.
        const uint32_t mixed = ((255 - a) * 0x80 + a * 0x80) >> 8;
        const uint32_t want = mixed << 16 | mixed << 8 | mixed;
        TDIBX src(3, 3, 32), rotated(6, 6, 32), patterned(6, 6, 32), blitted(6, 6, 32);
        src.Fill(c);
        for (TDIBX* d : {&rotated, &patterned, &blitted})
            d->Fill(c);
        // Source (1, 1) lands on (2, 2), so the drawing covers (1..3, 1..3), and (5, 5) must keep
        // c.
        rotated.DrawRotate(2, 2, 256, 256, src, {0, 0, 3, 3}, 1, 1, 0, false, false, false, a);
        patterned.FillPatternScaled({0, 0, 6, 6}, 256, 256, src, 0, 0, false, false, false, a);
        blitted.DrawAlpha(0, 0, src, {0, 0, 3, 3}, false, false, false, a);
        EXPECT_EQ(rotated.GetPixel(2, 2), want) << a;
        EXPECT_EQ(rotated.GetPixel(5, 5), c) << a;
        EXPECT_EQ(patterned.GetPixel(4, 1), want) << a;
        // The fixed-size blit leaves a pixel blended with an equal one unchanged at c.
        EXPECT_EQ(blitted.GetPixel(1, 1), c) << a;
    }
}

}  // namespace
}  // namespace kiso
