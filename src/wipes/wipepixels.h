#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "render/blendmath.h"
#include "render/dibx.h"
#include "render/pixelformat.h"

// Pixel-level access for the kinds that pick every pixel themselves (gathers, grey light),
// written once for the two storage sizes of the frame formats: 16 bits (15 and 16) and 32.
namespace kiso::wipepixels {

template <class P>
P* Row(TCustomDIBX& surface, int y) {
    return reinterpret_cast<P*>(surface.LockPixels(0, y));
}

template <class P>
const P* Row(const TCustomDIBX& surface, int y) {
    return reinterpret_cast<const P*>(surface.LockPixels(0, y));
}

// Adding or taking away a grey level (0..255) on every channel, saturating: the grey pixel of
// each level is the colour (level, level, level) in the frame's format.
template <class P>
class TGreyLight {
  public:
    explicit TGreyLight(const TCustomDIBX& frame)
        : format_(frame.PixelFormat()),
          red_shift_(MaskShift(format_.red_mask)),
          green_shift_(MaskShift(format_.green_mask)),
          blue_shift_(MaskShift(format_.blue_mask)) {
        for (int level = 0; level < 256; ++level)
            grey_[static_cast<size_t>(level)] = frame.ColorToPixel(level * 0x010101);
    }

    P Lighten(P pixel, int level) const {
        return static_cast<P>(Channels(pixel, level, [](uint32_t d, uint32_t g, uint32_t max) {
            return std::min(max, d + g);
        }));
    }
    P Darken(P pixel, int level) const {
        return static_cast<P>(Channels(
            pixel, level, [](uint32_t d, uint32_t g, uint32_t) { return d > g ? d - g : 0; }));
    }

  private:
    template <class Fn>
    uint32_t Channels(P pixel, int level, Fn fn) const {
        const uint32_t grey = grey_[static_cast<size_t>(level)];
        if constexpr (sizeof(P) == 4) {
            return blend::PerChannel32(pixel, grey, fn);
        } else {
            return blend::PerChannel(pixel, grey, format_.red_mask, format_.green_mask,
                                     format_.blue_mask, red_shift_, green_shift_, blue_shift_, fn);
        }
    }

    TPixelFormat format_;
    int red_shift_, green_shift_, blue_shift_;
    std::array<uint32_t, 256> grey_{};
};

// Runs fn.template operator()<P>() with the frame's pixel type.
template <class Fn>
void ForPixelType(const TCustomDIBX& frame, Fn&& fn) {
    if (frame.GetBitCount() == 32) {
        fn.template operator()<uint32_t>();
    } else {
        fn.template operator()<uint16_t>();
    }
}

}  // namespace kiso::wipepixels
