#pragma once

#include <cstdint>

namespace kiso {

// How a track value moves from its start to its end: evenly, slowly at first, or slowly at the
// end. Files may hold any byte; everything above 1 eases out.
inline constexpr uint8_t kEaseLinear = 0;
inline constexpr uint8_t kEaseIn = 1;
inline constexpr uint8_t kEaseOut = 2;

// The value at step k of n from `from` to `to`: step 0 is from, step n - 1 is to. Eased curves
// round to the nearest integer, halves to even; the linear one truncates towards zero.
int32_t Interpolate(uint8_t mode, int32_t from, int32_t n, int32_t k, int32_t to);
// The same for angles, except that the linear curve divides by n, not n - 1, so it never quite
// reaches the end before the last step.
double InterpolateReal(uint8_t mode, double from, int32_t n, int32_t k, double to);
// Each of the four bytes of a colour on its own, linearly; -1 (none) to -1 stays -1.
int32_t InterpolateColor(int32_t from, int32_t n, int32_t k, int32_t to);
// Linear, with a stored 0 meaning opaque (255).
int32_t InterpolateAlpha(int32_t from, int32_t n, int32_t k, int32_t to);

// A zoom factor (1.0 = 100 %) as the 1/256 units of PR_ZOOMX, truncated.
int32_t ZoomUnits(double zoom);
// Degrees as the 256 units of a turn of PR_ANGLE: the nearest unit (halves to even), taken round
// into 0..255.
int32_t AngleUnits(double degrees);

}  // namespace kiso
