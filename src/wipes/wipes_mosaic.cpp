/*
 * Pixelates through the top-left corner of work_. Each step stretches a picture into a corner
 * sized by k and then back over the whole frame. The old picture is used up to level 768, and the
 * new one is blended into the corner between 256 and 768. OnPrepare must size work_ before Compose
 * runs.
 */
#include "wipes/wipes_mosaic.h"

#include <algorithm>

namespace kiso {

void TWipeMosaic::OnPrepare() {
    work_.SetSize(Width(), Height(), frame_.GetBitCount());
}

void TWipeMosaic::Compose() {
    const int64_t b = Scaled(1023);
    // The block factor in 1/256: 263 down to 24 over the first half, back up over the second.
    const int64_t k = b < 512 ? 263 - (b / 2) * 15 / 16 : ((b - 512) / 2) * 15 / 16 + 24;
    const int w = Width(), h = Height();
    if (w == 0 || h == 0) return;
    // For example, a width of 640 gives a corner 160 * 263 / 256 = 164 wide at the start and 15 at
    // the middle; the floor of 1 keeps the corner from vanishing.
    const auto small_w = static_cast<int>(std::max<int64_t>(1, (w / 4) * k / 256));
    const auto small_h = static_cast<int>(std::max<int64_t>(1, (h / 4) * k / 256));
    const TRect corner{0, 0, small_w, small_h};
    const TRect whole{0, 0, w, h};
    work_.ResetClip();
    work_.StretchDraw(corner, b < 768 ? old_ : new_, whole, false, false, false, 255);
    if (b >= 256 && b < 768) {
        // Alpha rises from 0 to 63 over 256..511, then jumps to 128 and rises to 255 by 767.
        const auto alpha = static_cast<int>(b < 512 ? (b - 256) / 4 : (b - 256) / 2);
        work_.StretchDraw(corner, new_, whole, false, false, false, alpha);
    }
    frame_.StretchDraw(whole, work_, corner, false, false, false, 255);
}

}  // namespace kiso
