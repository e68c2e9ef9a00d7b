/*
 * Composes the fade wipes a row at a time. TWipeFade shifts the new picture and blends it over the
 * old one. The white and black wipes show the old picture and then the new one, with a grey added
 * or subtracted that rises to 255 and falls back. The flash adds a grey falling from 255 to 0 over
 * the new picture.
 */
#include "wipes/wipes_fades.h"

#include <algorithm>
#include <cmath>

#include "wipes/wiperows.h"

namespace kiso {

using wiperows::CopyRow;
using wiperows::CopyRowAndFill;
using wiperows::CopySpan;
using wiperows::ForEachRow;
using wiperows::GreyPixel;

// The old picture with the new one drawn over it at (x, y) with DrawAlpha's rules (nothing at
// alpha 0, a copy at 255, equal pixels left alone), a row at a time.
void TWipeFade::Compose() {
    // c runs from (Duration - 1) / Duration at time 0 down to -1 / Duration at the end, so the
    // shift shrinks from just under (p0, p1) to about nothing.
    const double c = static_cast<double>(Duration() - Time() - 1) / Duration();
    const auto x = static_cast<int64_t>(std::nearbyint(GetParam(0) * c));
    const auto y = static_cast<int64_t>(std::nearbyint(GetParam(1) * c));
    const auto alpha = static_cast<uint32_t>(Scaled(256));
    const TPixelFormat format = frame_.PixelFormat();
    // The columns the shifted picture covers.
    const auto left = static_cast<int>(std::clamp<int64_t>(x, 0, Width()));
    const auto right = static_cast<int>(std::clamp<int64_t>(x + Width(), 0, Width()));
    ForEachRow(Height(), [&](int row) {
        const int64_t source_row = row - y;
        // Rows that the shifted picture misses, and every row at alpha 0, keep the old picture
        // unchanged.
        if (alpha == 0 || left >= right || source_row < 0 || source_row >= Height()) {
            CopyRow(frame_, old_, row);
            return;
        }
        CopySpan(frame_, old_, row, 0, left);
        CopySpan(frame_, old_, row, right, Width());
        uint8_t* to = frame_.LockPixels(left, row);
        const uint8_t* from =
            new_.LockPixels(static_cast<int>(left - x), static_cast<int>(source_row));
        if (alpha >= 255) {
            ApplySpan(format, {}, to, from, nullptr, right - left);
        } else {
            ComposeAlphaSpan(format, to, old_.LockPixels(left, row), from, alpha, right - left);
        }
    });
}

void TWipeWhite::Compose() {
    const int64_t a = Scaled(511);
    const TCustomDIBX& picture = a < 256 ? old_ : new_;
    // The grey climbs from 0 to 255 over the old picture, then 511 - a brings it back from 255 to
    // 0 over the new one.
    const uint32_t grey = GreyPixel(frame_, static_cast<int>(a < 256 ? a : 511 - a));
    ForEachRow(Height(), [&](int y) { CopyRowAndFill(frame_, picture, y, Light(), grey); });
}

void TWipeFlash::Compose() {
    const uint32_t grey = GreyPixel(frame_, static_cast<int>(255 - Scaled(255)));
    ForEachRow(Height(), [&](int y) { CopyRowAndFill(frame_, new_, y, TFillOp::Add, grey); });
}

}  // namespace kiso
