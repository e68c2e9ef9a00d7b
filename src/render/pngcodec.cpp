/*
 * Reads and writes PNG through libpng's simplified png_image API, with TPngImage holding the
 * control structure so that png_image_free runs on every return and throw. DecodePng reads the
 * header first and refuses empty or oversized pictures before allocating. It then asks libpng for
 * BGRA, so the bytes land directly in TRgbaImage's 0xAARRGGBB words. EncodePng measures the output
 * with a first write pass and fills it with a second.
 */
#include "render/pngcodec.h"

#include <png.h>

#include "base/cp932.h"
#include "base/errors.h"
#include "render/dibsurface.h"

namespace kiso {
namespace {

// Frees libpng's state however a read ends.
struct TPngImage {
    // Zero-initialised, with the version set in the constructor, because libpng requires both
    // before the first read or write call.
    png_image image{};
    TPngImage() { image.version = PNG_IMAGE_VERSION; }
    ~TPngImage() { png_image_free(&image); }
    TPngImage(const TPngImage&) = delete;
    TPngImage& operator=(const TPngImage&) = delete;
};

}  // namespace

std::optional<TRgbaImage> DecodePng(std::span<const uint8_t> bytes) {
    TPngImage png;
    if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size()))
        return std::nullopt;
    if (png.image.width == 0 || png.image.height == 0 ||
        !IsAllowedSurfaceSize(png.image.width, png.image.height))
        return std::nullopt;
    TRgbaImage out;
    out.width = static_cast<int>(png.image.width);
    out.height = static_cast<int>(png.image.height);
    // Taken before the next line replaces format, which until then holds the file's own format
    // flags.
    out.has_alpha = (png.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.image.format = PNG_FORMAT_BGRA;
    out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    // Stride 0 lets libpng derive the row length from the width and BGRA; with no colormap,
    // palette files are expanded to full pixels.
    if (!png_image_finish_read(&png.image, nullptr, out.pixels.data(), 0, nullptr))
        return std::nullopt;
    return out;
}

std::string EncodePng(const TRgbaImage& image) {
    TPngImage png;
    png.image.width = static_cast<png_uint_32>(image.width);
    png.image.height = static_cast<png_uint_32>(image.height);
    png.image.format = PNG_FORMAT_BGRA;
    // A copy, so that forcing alpha to 255 leaves the caller's image unchanged.
    std::vector<uint32_t> pixels = image.pixels;
    if (!image.has_alpha) {
        for (uint32_t& p : pixels)
            p |= 0xFF000000u;
    }
    png_alloc_size_t size = 0;
    // Four bytes per BGRA pixel; a positive stride means rows are top-down.
    const png_int_32 stride = static_cast<png_int_32>(image.width) * 4;
    // With a null buffer this pass only stores the needed byte count in `size`.
    if (!png_image_write_to_memory(&png.image, nullptr, &size, 0, pixels.data(), stride, nullptr))
        throw EKisoError(Utf8ToCp932(std::string("PNG encoding failed: ") + png.image.message));
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&png.image, out.data(), &size, 0, pixels.data(), stride,
                                   nullptr))
        throw EKisoError(Utf8ToCp932(std::string("PNG encoding failed: ") + png.image.message));
    // Trims to the byte count the second pass reports.
    out.resize(size);
    return out;
}

}  // namespace kiso
