#include "render/jpegcodec.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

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
// needs a destructor: the output buffer and the row buffer belong to the caller and are sized
// before any jump.
bool DecodeInto(std::span<const uint8_t> bytes, TRgbaImage& out, std::vector<uint8_t>& rgb_row) {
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
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // Sized by the caller from the header: a mismatch means a confused decoder.
    if (static_cast<int>(info.output_width) != out.width ||
        static_cast<int>(info.output_height) != out.height ||
        rgb_row.size() < static_cast<size_t>(out.width) * 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const auto width = static_cast<size_t>(out.width);
    while (info.output_scanline < info.output_height) {
        const auto y = static_cast<size_t>(info.output_scanline);
        JSAMPROW row = rgb_row.data();
        jpeg_read_scanlines(&info, &row, 1);
        for (size_t x = 0; x < width; ++x) {
            out.pixels[y * width + x] = 0xFF000000u | uint32_t{rgb_row[x * 3]} << 16 |
                                        uint32_t{rgb_row[x * 3 + 1]} << 8 | rgb_row[x * 3 + 2];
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

// Decodes a picture of the given size, or of any size when width is 0.
std::optional<TRgbaImage> Decode(std::span<const uint8_t> bytes, int width, int height) {
    if (bytes.empty()) return std::nullopt;
    TRgbaImage out;
    if (!PeekSize(bytes, out.width, out.height)) return std::nullopt;
    if (width != 0 && (out.width != width || out.height != height)) return std::nullopt;
    out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    std::vector<uint8_t> rgb_row(static_cast<size_t>(out.width) * 3);
    if (!DecodeInto(bytes, out, rgb_row)) return std::nullopt;
    return out;
}

}  // namespace

std::optional<TRgbaImage> DecodeJpeg(std::span<const uint8_t> bytes) {
    return Decode(bytes, 0, 0);
}

std::optional<TRgbaImage> DecodeJpeg(std::span<const uint8_t> bytes, int width, int height) {
    if (width <= 0 || height <= 0) return std::nullopt;
    return Decode(bytes, width, height);
}

}  // namespace kiso
