#include <cstdint>
#include <cstdlib>

#include "render/dibx.h"
#include "render/pngcodec.h"

// Any bytes decode or are refused; a refused load leaves the surface as it was.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto image = kiso::DecodePng({data, size});
    if (image && image->pixels.size() !=
                     static_cast<size_t>(image->width) * static_cast<size_t>(image->height))
        std::abort();
    kiso::TDIBX surface(3, 2, 32);
    surface.Fill(0x123456);
    if (!surface.LoadFromBytes({data, size}) &&
        (surface.Width() != 3 || surface.GetPixel(2, 1) != 0x123456))
        std::abort();
    return 0;
}
