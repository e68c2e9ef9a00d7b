#pragma once

#include <cstdint>

#include "render/dibx.h"

// Pixel-level access for the kinds that pick every pixel themselves (gathers), written once for
// the two storage sizes of the frame formats: 16 bits (15 and 16) and 32.
namespace kiso::wipepixels {

template <class P>
P* Row(TCustomDIBX& surface, int y) {
    return reinterpret_cast<P*>(surface.LockPixels(0, y));
}

template <class P>
const P* Row(const TCustomDIBX& surface, int y) {
    return reinterpret_cast<const P*>(surface.LockPixels(0, y));
}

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
