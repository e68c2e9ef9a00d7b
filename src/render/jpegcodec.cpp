#include "render/jpegcodec.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "render/dibsurface.h"

namespace kiso {
namespace {

struct TJpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<TJpegError*>(info->err)->jump, 1);
}

void OnMessage(j_common_ptr) {}

// The decoder proper. libjpeg reports errors by long jumps, so this frame holds nothing that
// needs a destructor: the output buffer belongs to the caller and is sized before any jump.
bool DecodeInto(std::span<const uint8_t> bytes, TRgbaImage& out) {
    jpeg_decompress_struct info;
    TJpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnError;
    error.manager.output_message = OnMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (!IsAllowedSurfaceSize(info.image_width, info.image_height) || info.image_width == 0 ||
        info.image_height == 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    if (out.pixels.size() < static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 2) {
        // Sized by the caller from the header: a mismatch means a confused decoder.
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The second half of the buffer holds each RGB row before it is widened into the first.
    auto* scratch =
        reinterpret_cast<uint8_t*>(out.pixels.data() + static_cast<size_t>(out.width) * out.height);
    while (info.output_scanline < info.output_height) {
        const auto y = static_cast<size_t>(info.output_scanline);
        JSAMPROW row = scratch;
        jpeg_read_scanlines(&info, &row, 1);
        for (size_t x = 0; x < static_cast<size_t>(out.width); ++x) {
            out.pixels[y * static_cast<size_t>(out.width) + x] =
                0xFF000000u | uint32_t{scratch[x * 3]} << 16 | uint32_t{scratch[x * 3 + 1]} << 8 |
                scratch[x * 3 + 2];
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// The size from the header alone, so the buffer can be made before decoding starts.
bool PeekSize(std::span<const uint8_t> bytes, int& width, int& height) {
    jpeg_decompress_struct info;
    TJpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnError;
    error.manager.output_message = OnMessage;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    width = static_cast<int>(info.image_width);
    height = static_cast<int>(info.image_height);
    jpeg_destroy_decompress(&info);
    return IsAllowedSurfaceSize(width, height) && width > 0 && height > 0;
}

}  // namespace

std::optional<TRgbaImage> DecodeJpeg(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    int width = 0, height = 0;
    if (!PeekSize(bytes, width, height)) return std::nullopt;
    TRgbaImage out;
    // Room for the pixels and, behind them, one RGB row (at most a row of pixels again).
    out.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 2);
    if (!DecodeInto(bytes, out)) return std::nullopt;
    out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    return out;
}

}  // namespace kiso
