/*
 * Turns a start value, an end value and step k of n into the value a track shows at that step, for
 * integers, reals, packed colours and alphas. It also converts zoom factors and degrees into
 * property units. Interpolate and InterpolateReal share the same end rules and the quarter-sine
 * shape of their eased curves. InterpolateColor and InterpolateAlpha both reduce to the linear
 * integer curve.
 */
#include "motion/interpolate.h"

#include <cmath>
#include <numbers>

#include "base/rect.h"

namespace kiso {
namespace {

int64_t Nearest(double x) {
    // NaN fails both tests and, not being greater than 0, becomes INT64_MIN; values beyond about
    // ±9e18 saturate rather than reach an undefined cast.
    if (!(x > -9.0e18 && x < 9.0e18)) return x > 0 ? INT64_MAX : INT64_MIN;
    return static_cast<int64_t>(std::nearbyint(x));
}

// The quarter sine of the eased curves at step j of n.
double QuarterSine(int64_t j, int32_t n) {
    // j = 0 gives 0 and j = n gives 1; for n = 4, j = 2 gives sin(π/4) ≈ 0.707.
    return std::sin(static_cast<double>(j) * std::numbers::pi / (2.0 * n));
}

}  // namespace

int32_t Interpolate(uint8_t mode, int32_t from, int32_t n, int32_t k, int32_t to) {
    // Step 0 is tested first, so with n of 1 or less step 0 still gives from and any other step
    // gives to; this also keeps n - 1 from being 0 in the division below.
    if (k == 0) return from;
    if (k == n - 1 || n <= 1) return to;
    const int64_t d = int64_t{to} - from;
    switch (mode) {
        case kEaseLinear:
            // From 0 to 10 with n 4: k 1 gives 10/3 = 3 and k 2 gives 6, since the 64-bit product
            // is divided last.
            return SaturateToInt32(from + k * d / (n - 1));
        case kEaseIn:
            // The remaining distance shrinks with the sine of the steps left: from 0 to 100 with n
            // 4, k 1 takes 100 × sin(π/4) = 70.7, rounded to 71, giving 29.
            return SaturateToInt32(
                to - Nearest(static_cast<double>(d) * QuarterSine(int64_t{n} - k - 1, n)));
        default:
            // Any mode byte other than 0 or 1 lands here: from 0 to 100 with n 4, k 1 gives 100 ×
            // sin(π/8) = 38.3, so 38.
            return SaturateToInt32(from + Nearest(QuarterSine(k, n) * static_cast<double>(d)));
    }
}

double InterpolateReal(uint8_t mode, double from, int32_t n, int32_t k, double to) {
    if (k == 0) return from;
    if (k == n - 1 || n <= 1) return to;
    const double d = to - from;
    switch (mode) {
        case kEaseLinear:
            // From 0 to 10 with n 4, k 2 gives 5.0, where the integer curve gives 6.
            return from + k * d / n;
        case kEaseIn:
            return to - static_cast<double>(Nearest(d * QuarterSine(int64_t{n} - k - 1, n)));
        default:
            return from + static_cast<double>(Nearest(QuarterSine(k, n) * d));
    }
}

int32_t InterpolateColor(int32_t from, int32_t n, int32_t k, int32_t to) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // Each byte is taken out as 0..255 on its own, so one channel never carries into the next.
        const auto a = static_cast<int32_t>(static_cast<uint32_t>(from) >> shift & 0xFF);
        const auto b = static_cast<int32_t>(static_cast<uint32_t>(to) >> shift & 0xFF);
        out |= static_cast<uint32_t>(Interpolate(kEaseLinear, a, n, k, b)) << shift;
    }
    return static_cast<int32_t>(out);
}

int32_t InterpolateAlpha(int32_t from, int32_t n, int32_t k, int32_t to) {
    // From 0 (255) to 128 with n 3, k 1 gives 255 + (-127)/2 = 255 - 63 = 192.
    const int32_t r = Interpolate(kEaseLinear, from == 0 ? 255 : from, n, k, to == 0 ? 255 : to);
    // Only a negative alpha in the file gives a negative result; it is kept as written and turns
    // into the additive range above 255, as the game played it.
    return r < 0 ? SaturateToInt32(int64_t{256} - r) : r;
}

int32_t ZoomUnits(double zoom) {
    // 1.5 becomes 384; truncation goes towards zero, so -0.001 gives 0; NaN gives INT32_MIN.
    const double units = std::trunc(zoom * 256);
    if (!(units > INT32_MIN && units < INT32_MAX)) return units > 0 ? INT32_MAX : INT32_MIN;
    return static_cast<int32_t>(units);
}

int32_t AngleUnits(double degrees) {
    // fmod keeps the sign, so -90 degrees gives -64 units and the modulo turns that into 192;
    // 359.9 rounds to 256 and wraps to 0.
    const int64_t units = Nearest(std::fmod(degrees, 360.0) * 256 / 360);
    return static_cast<int32_t>((units % 256 + 256) % 256);
}

}  // namespace kiso
