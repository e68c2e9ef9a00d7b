/*
 * Box-blurs a surface one colour channel at a time. Each channel is pulled out through its mask
 * into a plane of 32-bit values, blurred along every row and then every column using prefix sums,
 * and ORed back into a shared result. The surface is written only once all three channels are
 * done. BlurLine takes a stride, so the same code serves rows (stride 1) and columns (stride
 * width).
 */
#include "wipes/blur.h"

#include <algorithm>
#include <array>
#include <vector>

#include "render/pixelformat.h"

namespace kiso {
namespace {

// A channel's mask in the pixel, and the shift that brings its lowest bit down to bit 0.
struct TChannel {
    uint32_t mask;
    int shift;
};

// One line of n values, `stride` apart, blurred in place with the window x - r .. x + r.
void BlurLine(uint32_t* values, size_t n, size_t stride, int radius, std::vector<uint64_t>& sums) {
    // sums[i] is the total of the first i values, so any window's total is a difference of two
    // entries; the vector is reused from line to line.
    sums.assign(n + 1, 0);
    for (size_t i = 0; i < n; ++i)
        sums[i + 1] = sums[i] + values[i * stride];
    // The edge values and every prefix sum are taken before the loop overwrites values in place,
    // so each window still sees the unblurred line.
    const uint64_t first = values[0], last = values[(n - 1) * stride];
    const auto r = static_cast<int64_t>(radius);
    const uint64_t window = 2 * static_cast<uint64_t>(radius) + 1;
    for (size_t i = 0; i < n; ++i) {
        const int64_t lo = static_cast<int64_t>(i) - r, hi = static_cast<int64_t>(i) + r;
        const auto inside_lo = static_cast<size_t>(std::max<int64_t>(lo, 0));
        const auto inside_hi =
            static_cast<size_t>(std::min<int64_t>(hi, static_cast<int64_t>(n) - 1));
        uint64_t sum = sums[inside_hi + 1] - sums[inside_lo];
        // Window parts past the ends count as copies of the edge value: radius 2 at i = 0 gives lo
        // = -2, so first is added twice to sums[3] - sums[0].
        if (lo < 0) sum += first * static_cast<uint64_t>(-lo);
        if (hi > static_cast<int64_t>(n) - 1)
            sum += last * static_cast<uint64_t>(hi - static_cast<int64_t>(n) + 1);
        // Rounds to nearest by adding half the window: a sum of 7 over a window of 5 gives (7 + 2)
        // / 5 = 1.
        values[i * stride] = static_cast<uint32_t>((sum + window / 2) / window);
    }
}

}  // namespace

void BoxBlur(TCustomDIBX& surface, int radius) {
    const int w = surface.Width(), h = surface.Height();
    // A radius of 0 or below, or an empty surface, leaves the pixels untouched.
    if (radius <= 0 || w == 0 || h == 0) return;
    const TPixelFormat f = surface.PixelFormat();
    const std::array<TChannel, 3> channels{TChannel{f.red_mask, MaskShift(f.red_mask)},
                                           TChannel{f.green_mask, MaskShift(f.green_mask)},
                                           TChannel{f.blue_mask, MaskShift(f.blue_mask)}};
    const int bytes = f.BytesPerPixel();
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<uint32_t> values(count);
    // result starts at 0 and each channel ORs in its bits, so pixel bits outside the three masks
    // come out 0.
    std::vector<uint32_t> result(count, 0);
    std::vector<uint64_t> sums;
    for (const TChannel& channel : channels) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = surface.LockPixels(0, y);
            for (int x = 0; x < w; ++x) {
                values[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                    (LoadPixel(row + x * bytes, bytes) & channel.mask) >> channel.shift;
            }
        }
        for (int y = 0; y < h; ++y)
            BlurLine(&values[static_cast<size_t>(y) * static_cast<size_t>(w)],
                     static_cast<size_t>(w), 1, radius, sums);
        // The column pass runs over the row-blurred values, which makes the two 1-D passes a 2-D
        // box.
        for (int x = 0; x < w; ++x)
            BlurLine(&values[static_cast<size_t>(x)], static_cast<size_t>(h),
                     static_cast<size_t>(w), radius, sums);
        // A blurred value is an average of values within the channel's range, so shifting it back
        // keeps it inside the mask.
        for (size_t i = 0; i < count; ++i)
            result[i] |= values[i] << channel.shift & channel.mask;
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* row = surface.LockPixels(0, y);
        for (int x = 0; x < w; ++x)
            StorePixel(
                row + x * bytes, bytes,
                result[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]);
    }
}

}  // namespace kiso
