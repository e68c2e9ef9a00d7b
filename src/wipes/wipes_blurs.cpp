/*
 * Blurs through white or black over levels 0..639. The first 256 levels blend between the old
 * picture and its blurred copy. From 256 to 383 a grey is added or subtracted, rising (b - 256) *
 * 4 to 252 over the blurred old copy and then falling back to 0 over the blurred new one. The rest
 * blends from the new blur back to the new picture.
 */
#include "wipes/wipes_blurs.h"

#include <algorithm>

#include "wipes/blur.h"
#include "wipes/wiperows.h"

namespace kiso {
namespace {

void BlurredCopy(TDIBX& copy, const TCustomDIBX& picture, int radius) {
    copy.SetSize(picture.Width(), picture.Height(), picture.GetBitCount());
    wiperows::CopyAll(copy, picture);
    BoxBlur(copy, radius);
}

}  // namespace

void TWipeBlurWhite::Compose() {
    // The copies need both pictures already drawn, so they are made at the first step and not when
    // the wipe is prepared.
    if (!blurred_) {
        const int radius = std::min(Width(), Height()) / 20;
        BlurredCopy(blurred_old_, old_, radius);
        BlurredCopy(blurred_new_, new_, radius);
        blurred_ = true;
    }
    const auto b = static_cast<int>(Scaled(639));
    if (b < 256) {
        wiperows::BlendAll(frame_, old_, blurred_old_, b);
    } else if (b < 384) {
        const TDIBX& picture = b < 320 ? blurred_old_ : blurred_new_;
        const uint32_t grey = wiperows::GreyPixel(frame_, b < 320 ? (b - 256) * 4 : (383 - b) * 4);
        for (int y = 0; y < Height(); ++y)
            wiperows::CopyRowAndFill(frame_, picture, y, Light(), grey);
    } else {
        wiperows::BlendAll(frame_, new_, blurred_new_, 639 - b);
    }
}

}  // namespace kiso
