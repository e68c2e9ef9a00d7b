/*
 * Decodes uncompressed and bit-field BMP files to 0xAARRGGBB pixels, and encodes pictures as
 * 24-bit bottom-up BMPs. ReadHeader parses core and info headers into a TBmpHeader, fills in
 * default masks and palettes, and rejects unsupported depths, compressions and sizes; DecodeBmp
 * then converts row by row. Read errors come out as an empty result.
 */
#include "render/bmpcodec.h"

#include <bit>

#include "base/bytestream.h"
#include "base/errors.h"
#include "render/dibsurface.h"
#include "render/pixelformat.h"

namespace kiso {
namespace {

// The values of the compression field this decoder accepts; any other value is rejected.
constexpr uint32_t kBiRgb = 0, kBiBitfields = 3, kBiAlphaBitfields = 6;

// A channel of a bit-field pixel widened to 8 bits.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
    // Example: mask 0x7C00 (five bits from bit 10) takes bits 10..14 and hands the 0..31 value to
    // WidenTo8.
    if (mask == 0) return 0;
    return WidenTo8((pixel & mask) >> std::countr_zero(mask), std::popcount(mask));
}

struct TBmpHeader {
    int64_t width = 0, height = 0;
    bool top_down = false;
    int bits = 0;
    uint32_t compression = kBiRgb;
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    uint32_t palette[256] = {};
    size_t pixel_offset = 0;
};

TBmpHeader ReadHeader(TByteReader& in) {
    TBmpHeader h;
    if (in.ReadByte() != 'B' || in.ReadByte() != 'M') in.Fail("not a bitmap", 0);
    // Skips the file size and the two reserved fields, leaving the offset of the pixel data.
    in.Skip(8);
    h.pixel_offset = in.ReadUInt32();
    const size_t info_start = in.Position();
    const uint32_t info_size = in.ReadUInt32();
    // A 12-byte core header has 16-bit sizes, no compression field and 3-byte palette entries.
    const bool core = info_size == 12;
    if (!core && info_size < 40) in.Fail("info header size", info_start);
    if (core) {
        h.width = in.ReadUInt16();
        h.height = in.ReadUInt16();
        in.Skip(2);
        h.bits = in.ReadUInt16();
    } else {
        h.width = in.ReadInt32();
        h.height = in.ReadInt32();
        in.Skip(2);
        h.bits = in.ReadUInt16();
        h.compression = in.ReadUInt32();
        in.Skip(12);
        const uint32_t used = in.ReadUInt32();
        in.Skip(4);
        const bool fields = h.compression == kBiBitfields || h.compression == kBiAlphaBitfields;
        if (fields) {
            // Alpha bit fields, or a header of 56 bytes or more, carry a fourth mask, for alpha.
            for (int i = 0; i < (info_size >= 56 || h.compression == kBiAlphaBitfields ? 4 : 3);
                 ++i)
                h.masks[i] = in.ReadUInt32();
        }
        // For a 40-byte header the seek also passes the masks stored after it, so the palette is
        // read next.
        in.Seek(info_start + info_size +
                (fields && info_size == 40 ? (h.compression == kBiAlphaBitfields ? 16 : 12) : 0));
        if (h.bits <= 8) {
            // A colour count of 0, or one above what the depth allows, means the full 2^bits
            // palette: 8 bits gives 256.
            const uint32_t count = used == 0 || used > (1u << h.bits) ? 1u << h.bits : used;
            for (uint32_t i = 0; i < count; ++i)
                h.palette[i] = in.ReadUInt32() & 0xFFFFFF;
        }
    }
    // Core palettes are 3-byte B, G, R triples with no count field.
    if (core && h.bits <= 8) {
        for (uint32_t i = 0; i < (1u << h.bits); ++i) {
            const uint32_t b = in.ReadByte(), g = in.ReadByte(), r = in.ReadByte();
            h.palette[i] = b | g << 8 | r << 16;
        }
    }
    if (h.height < 0) {
        h.top_down = true;
        h.height = -h.height;
    }
    if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32)
        in.Fail("bit count " + std::to_string(h.bits), info_start);
    const bool fields = h.compression == kBiBitfields || h.compression == kBiAlphaBitfields;
    if (h.compression != kBiRgb && !(fields && (h.bits == 16 || h.bits == 32)))
        in.Fail("compression " + std::to_string(h.compression), info_start);
    if (!fields) {
        if (h.bits == 16) {
            // Without masks, 16-bit pixels are 5-5-5 and 24- and 32-bit pixels are 8-8-8.
            h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
        } else {
            h.masks[0] = 0xFF0000, h.masks[1] = 0x00FF00, h.masks[2] = 0x0000FF;
        }
    }
    if (h.width <= 0 || h.height <= 0 || !IsAllowedSurfaceSize(h.width, h.height))
        in.Fail("picture size", info_start);
    return h;
}

}  // namespace

std::optional<TRgbaImage> DecodeBmp(std::span<const uint8_t> bytes) {
    try {
        TByteReader in(bytes, "bitmap");
        const TBmpHeader h = ReadHeader(in);
        // Rows are padded to four bytes. Example: width 10 at 24 bits is 240 bits, rounded up to
        // 256, so 32 bytes.
        const int64_t stride = (h.width * h.bits + 31) / 32 * 4;
        // The offset is checked first, so the subtraction cannot wrap.
        if (h.pixel_offset > bytes.size() ||
            static_cast<uint64_t>(stride) * static_cast<uint64_t>(h.height) >
                bytes.size() - h.pixel_offset)
            return std::nullopt;
        TRgbaImage image;
        image.width = static_cast<int>(h.width);
        image.height = static_cast<int>(h.height);
        image.has_alpha = h.masks[3] != 0;
        image.pixels.resize(static_cast<size_t>(h.width * h.height));
        for (int y = 0; y < image.height; ++y) {
            const int stored = h.top_down ? y : image.height - 1 - y;
            const uint8_t* row = bytes.data() + h.pixel_offset + stored * stride;
            for (int x = 0; x < image.width; ++x) {
                uint32_t c;
                if (h.bits <= 8) {
                    c = h.palette[LoadIndex(row, h.bits, x)] | 0xFF000000u;
                } else if (h.bits == 24) {
                    c = LoadPixel(row + x * 3, 3) | 0xFF000000u;
                } else {
                    const uint32_t p = LoadPixel(row + x * (h.bits / 8), h.bits / 8);
                    const uint32_t a = h.masks[3] ? Channel(p, h.masks[3]) : 255;
                    c = Channel(p, h.masks[2]) | Channel(p, h.masks[1]) << 8 |
                        Channel(p, h.masks[0]) << 16 | a << 24;
                }
                image.At(x, y) = c;
            }
        }
        return image;
    } catch (const EReadError&) {
        return std::nullopt;
    }
}

std::string EncodeBmp24(const TRgbaImage& image) {
    // Each row is padded to four bytes: width 3 gives 9 bytes of colour and a 12-byte stride.
    const int64_t stride = (int64_t{image.width} * 24 + 31) / 32 * 4;
    const int64_t data_size = stride * image.height;
    std::string out;
    TByteWriter w(out);
    w.WriteBytes("BM");
    // The file size is the 14-byte file header plus the 40-byte info header, then the pixels.
    w.WriteUInt32(static_cast<uint32_t>(54 + data_size));
    w.WriteUInt32(0);
    w.WriteUInt32(54);
    w.WriteUInt32(40);
    w.WriteInt32(image.width);
    w.WriteInt32(image.height);
    w.WriteUInt16(1);
    w.WriteUInt16(24);
    w.WriteUInt32(kBiRgb);
    w.WriteUInt32(static_cast<uint32_t>(data_size));
    w.WriteInt32(0);
    w.WriteInt32(0);
    w.WriteUInt32(0);
    w.WriteUInt32(0);
    // The padding bytes stay zero, since each row overwrites only its colour bytes.
    std::string row(static_cast<size_t>(stride), '\0');
    // A positive height means bottom-up, so the last picture row is written first; alpha is
    // dropped.
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t c = image.At(x, y);
            row[static_cast<size_t>(x) * 3] = static_cast<char>(c);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<char>(c >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<char>(c >> 16);
        }
        w.WriteBytes(row);
    }
    return out;
}

}  // namespace kiso
