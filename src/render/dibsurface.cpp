#include "render/dibsurface.h"

#include <string>

#include "base/cp932.h"
#include "base/errors.h"

namespace kiso {

bool IsAllowedSurfaceSize(int64_t width, int64_t height) {
    return width >= 0 && height >= 0 && width <= kMaxSurfaceSide && height <= kMaxSurfaceSide &&
           width * height <= kMaxSurfacePixels;
}

TDIBSurface::TDIBSurface(int width, int height, const TPixelFormat& format)
    : width_(width), height_(height), format_(format) {
    if (!IsAllowedSurfaceSize(width, height)) {
        throw EKisoError(Utf8ToCp932("picture size " + std::to_string(width) + " x " +
                                     std::to_string(height) + " is out of range"));
    }
    stride_ = format.RowBytes(width);
    bits_.assign(static_cast<size_t>(stride_ * height), 0);
}

}  // namespace kiso
