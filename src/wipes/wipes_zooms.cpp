#include "wipes/wipes_zooms.h"

#include <algorithm>
#include <cmath>

#include "wipes/wipemath.h"
#include "wipes/wiperows.h"

namespace kiso {
namespace {

using wipemath::Rounded;

// An angle of 256 a turn, rounded; whole turns are dropped first so that any parameter fits.
int RoundedAngle(double v) {
    return Rounded(std::fmod(v, 256.0));
}

// The picture drawn scaled by s / 256 and with alpha s, turned by angle, its centre on the
// frame's centre.
void DrawScaled(TCustomDIBX& frame, const TCustomDIBX& picture, int s, int angle) {
    const int cx = frame.Width() / 2, cy = frame.Height() / 2;
    frame.DrawRotate(cx, cy, s, s, picture, {0, 0, picture.Width(), picture.Height()}, cx, cy,
                     angle, false, false, false, s);
}

// The crop of the picture's side `length` towards `point` for the factors k1 (size) and k2
// (place).
void CropAlong(int length, int32_t point, double k1, double k2, int& from, int& size) {
    size = std::max(1, Rounded(length * k1));
    const int64_t start =
        static_cast<int64_t>(std::nearbyint((point - length / 2.0) * k2)) + length / 2 - size / 2;
    from = static_cast<int>(std::clamp<int64_t>(start, 0, std::max(0, length - size)));
}

}  // namespace

void TWipeSmall::Compose() {
    wiperows::CopyAll(frame_, new_);
    const double left = static_cast<double>(Duration() - 1 - Time()) / Duration();
    const double turn = (Reverse() ? -1.0 : 1.0) * GetParam(0) * Fraction();
    DrawScaled(frame_, old_, Rounded(255 * left), RoundedAngle(turn));
}

void TWipeBig::Compose() {
    wiperows::CopyAll(frame_, old_);
    const double left = static_cast<double>(Duration() - 1 - Time()) / Duration();
    const double turn = (Reverse() ? -1.0 : 1.0) * GetParam(0) * left;
    DrawScaled(frame_, new_, Rounded(255 * Fraction()), RoundedAngle(turn));
}

void TWipeZoomin::Compose() {
    const int w = Width(), h = Height();
    if (w == 0 || h == 0) return;
    const double c = 2.0 * Fraction();
    const bool second_half = c > 1;
    const TCustomDIBX& picture = second_half ? new_ : old_;
    const double k1 = second_half ? c - 1 : 1 - c;
    const double k2 = second_half ? 2 - c : c;
    int left = 0, top = 0, crop_w = 0, crop_h = 0;
    CropAlong(w, GetParam(0), k1, k2, left, crop_w);
    CropAlong(h, GetParam(1), k1, k2, top, crop_h);
    frame_.StretchDraw({0, 0, w, h}, picture, {left, top, left + crop_w, top + crop_h}, false,
                       false, false, 255);
}

}  // namespace kiso
