/*
 * Fuzzes the pointer-file reader: any bytes must either raise EReadError or give an image from one
 * pixel up to kMaxCursorSide a side, with one pixel stored per cell and the hot spot inside it.
 */
#include <cstdint>
#include <cstdlib>

#include "base/errors.h"
#include "render/cursorfile.h"

// Any bytes give a pointer picture that fits its bounds, or an EReadError.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const kiso::TCursorImage cursor = kiso::ReadCursorFile({data, size}, "fuzz.cur");
        const kiso::TRgbaImage& image = cursor.image;
        // Short-circuit order means the pixel count is multiplied only after both sides are known
        // to be in range.
        if (image.width < 1 || image.height < 1 || image.width > kiso::kMaxCursorSide ||
            image.height > kiso::kMaxCursorSide ||
            image.pixels.size() !=
                static_cast<size_t>(image.width) * static_cast<size_t>(image.height) ||
            cursor.hot_x < 0 || cursor.hot_y < 0 || cursor.hot_x >= image.width ||
            cursor.hot_y >= image.height)
            std::abort();
    } catch (const kiso::EReadError&) {
    }
    return 0;
}
