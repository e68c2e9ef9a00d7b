/*
 * Decodes one image of a Windows cursor or icon file into an RGBA picture with a hotspot.
 * ReadDirectory checks the file header and every directory entry. For each entry it calls
 * ReadShape, which takes the image's size and depth from the image's own PNG or bitmap header.
 * BestEntry then picks one entry, and ReadCursorFile decodes it through DecodePngEntry or
 * DecodeBitmapEntry. Reads of an image go through ImageReader, which is bounded to that entry's
 * bytes, and failures are reported through Fail with a byte offset.
 */
#include "render/cursorfile.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytestream.h"
#include "base/errors.h"
#include "render/pixelformat.h"
#include "render/pngcodec.h"

namespace kiso {
namespace {

constexpr uint16_t kIconType = 1;
constexpr uint16_t kCursorType = 2;
constexpr size_t kEntryBytes = 16;
constexpr size_t kInfoHeaderBytes = 40;
constexpr uint32_t kBiRgb = 0;
constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// One directory entry, with the size and depth its image's own header gives: the directory's
// one-byte sizes and, in cursors, its depth fields are unreliable or hold the hotspot.
struct TEntry {
    size_t offset = 0;
    size_t size = 0;
    uint16_t field_a = 0;  // cursors: hotspot x; icons: colour planes
    uint16_t field_b = 0;  // cursors: hotspot y; icons: bits per pixel
    bool png = false;
    int32_t width = 0;
    int32_t height = 0;
    int bits = 0;
    // The bitmap's info header: its length and its colour count.
    uint32_t info_size = 0;
    uint32_t colors_used = 0;
};

bool IsBitmapDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

uint32_t BigEndian32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// A reader of one entry's bytes alone, so no read of an image strays into its neighbours.
TByteReader ImageReader(std::span<const uint8_t> file, const TEntry& entry,
                        std::string_view file_name) {
    // The subspan stays within the file because ReadDirectory checked the offset and size before
    // ReadShape or any decoder uses this reader.
    return TByteReader(
        file.subspan(entry.offset, entry.size),
        std::string(file_name) + " (image at offset " + std::to_string(entry.offset) + ")");
}

void CheckSize(TByteReader& in, int64_t width, int64_t height) {
    // Bitmaps stored top-down have a negative height and are refused here, as are sizes of 0 or
    // over kMaxCursorSide.
    if (width < 1 || height < 1 || width > kMaxCursorSide || height > kMaxCursorSide)
        in.Fail("image size " + std::to_string(width) + " x " + std::to_string(height), 0);
}

// Reads the image's own header: a PNG's IHDR, or the bitmap's info header.
void ReadShape(std::span<const uint8_t> file, TEntry& entry, std::string_view file_name) {
    TByteReader in = ImageReader(file, entry, file_name);
    const uint8_t* data = file.data() + entry.offset;
    // The size test comes first, so memcmp never reads past the end of a short entry.
    entry.png = entry.size >= kPngSignature.size() &&
                std::memcmp(data, kPngSignature.data(), kPngSignature.size()) == 0;
    if (entry.png) {
        // Signature, chunk length, "IHDR", width, height: the size is checked before libpng
        // allocates for it.
        in.Skip(kPngSignature.size() + 4);
        if (in.ReadBytes(4) != "IHDR") in.Fail("PNG image without its header", 12);
        const auto* size = reinterpret_cast<const uint8_t*>(in.ReadBytes(8).data());
        const int64_t width = BigEndian32(size);
        const int64_t height = BigEndian32(size + 4);
        CheckSize(in, width, height);
        entry.width = static_cast<int32_t>(width);
        entry.height = static_cast<int32_t>(height);
        entry.bits = 32;
        return;
    }
    entry.info_size = in.ReadUInt32();
    // The header must be at least the 40-byte basic one and must fit in the entry; longer headers
    // are allowed and skipped, since decoding seeks to info_size.
    if (entry.info_size < kInfoHeaderBytes || entry.info_size > entry.size)
        in.Fail("info header size " + std::to_string(entry.info_size), 0);
    const int64_t width = in.ReadInt32();
    // The colour bitmap and the mask below it, each as tall as the image.
    const int64_t both_height = in.ReadInt32();
    in.Skip(2);
    entry.bits = in.ReadUInt16();
    const uint32_t compression = in.ReadUInt32();
    in.Skip(12);
    entry.colors_used = in.ReadUInt32();
    // The stored height covers both colour and mask, so a stored 64 means a 32-pixel-high image.
    CheckSize(in, width, both_height / 2);
    if (!IsBitmapDepth(entry.bits)) in.Fail("bit count " + std::to_string(entry.bits), 14);
    if (compression != kBiRgb) in.Fail("compression " + std::to_string(compression), 16);
    entry.width = static_cast<int32_t>(width);
    entry.height = static_cast<int32_t>(both_height / 2);
}

std::vector<TEntry> ReadDirectory(std::span<const uint8_t> file, std::string_view file_name,
                                  uint16_t& type) {
    TByteReader in(file, std::string(file_name));
    // RIFF files are refused before any header field is read.
    if (file.size() >= 4 && std::memcmp(file.data(), "RIFF", 4) == 0)
        in.Fail("animated cursors are not supported", 0);
    const uint16_t reserved = in.ReadUInt16();
    type = in.ReadUInt16();
    if (reserved != 0 || (type != kIconType && type != kCursorType))
        in.Fail("not a cursor or icon file", 0);
    const uint16_t count = in.ReadUInt16();
    if (count == 0) in.Fail("no images", 4);
    // Comparing against the bytes left ensures that all count entries of 16 bytes exist before the
    // vector is allocated.
    if (count > in.Remaining() / kEntryBytes) {
        in.Fail("count " + std::to_string(count) + " of directory entries exceeds the file", 4);
    }
    std::vector<TEntry> entries(count);
    for (TEntry& entry : entries) {
        const size_t at = in.Position();
        in.Skip(4);
        entry.field_a = in.ReadUInt16();
        entry.field_b = in.ReadUInt16();
        const uint32_t size = in.ReadUInt32();
        const uint32_t offset = in.ReadUInt32();
        // The offset is tested first, so file.size() - offset cannot wrap around.
        if (offset > file.size() || size > file.size() - offset) {
            in.Fail("image of " + std::to_string(size) + " bytes at offset " +
                        std::to_string(offset) + " past the end",
                    at);
        }
        entry.offset = offset;
        entry.size = size;
        ReadShape(file, entry, file_name);
    }
    return entries;
}

const TEntry& BestEntry(const std::vector<TEntry>& entries) {
    // Manhattan distance from 32 x 32: a 48 x 48 entry and a 16 x 16 entry both score 32.
    const auto distance = [](const TEntry& e) {
        return std::abs(e.width - kCursorDisplaySide) + std::abs(e.height - kCursorDisplaySide);
    };
    const TEntry* best = &entries.front();
    for (const TEntry& entry : entries) {
        const int d = distance(entry), best_d = distance(*best);
        // A tie goes to more bits; with equal bits the strict test keeps the earlier entry.
        if (d < best_d || (d == best_d && entry.bits > best->bits)) best = &entry;
    }
    return *best;
}

TRgbaImage DecodePngEntry(std::span<const uint8_t> file, const TEntry& entry,
                          std::string_view file_name) {
    std::optional<TRgbaImage> image = DecodePng(file.subspan(entry.offset, entry.size));
    // The decoded size must equal the IHDR size that ReadShape already checked.
    if (!image || image->width != entry.width || image->height != entry.height) {
        ImageReader(file, entry, file_name).Fail("PNG image cannot be decoded", 0);
    }
    image->has_alpha = true;
    return std::move(*image);
}

uint32_t Colour16(uint32_t p) {
    // Three 5-bit fields, lowest first, are each widened with WidenTo8 and placed in bytes 0, 1
    // and 2; the top bit is ignored.
    return WidenTo8(p & 0x1F, 5) | WidenTo8((p >> 5) & 0x1F, 5) << 8 |
           WidenTo8((p >> 10) & 0x1F, 5) << 16;
}

TRgbaImage DecodeBitmapEntry(std::span<const uint8_t> file, const TEntry& entry,
                             std::string_view file_name) {
    TByteReader in = ImageReader(file, entry, file_name);
    in.Seek(entry.info_size);
    std::array<uint32_t, 256> palette{};
    if (entry.bits <= 8) {
        // A colour count of 0 means the full 2^bits table, and larger counts are capped at 256.
        // Entries not read stay 0, so indices past the count decode as black.
        const uint32_t count =
            entry.colors_used == 0 ? 1u << entry.bits : std::min<uint32_t>(entry.colors_used, 256);
        for (uint32_t i = 0; i < count; ++i)
            palette[i] = in.ReadUInt32() & 0xFFFFFF;
    }
    const int32_t w = entry.width, h = entry.height;
    // Rows are padded to 4 bytes: a 32-pixel row at 4 bits takes 16 bytes, and its 1-bit mask row
    // takes 4 bytes (8 bytes at 33 pixels).
    const size_t stride = (static_cast<size_t>(w) * static_cast<size_t>(entry.bits) + 31) / 32 * 4;
    const size_t mask_stride = (static_cast<size_t>(w) + 31) / 32 * 4;
    const auto* colours =
        reinterpret_cast<const uint8_t*>(in.ReadBytes(stride * static_cast<size_t>(h)).data());
    // Tools that write 32-bit images with alpha sometimes leave the mask out; it is not needed.
    const uint8_t* mask = nullptr;
    // Only 32-bit images may lack the mask; then mask stays null and no pixel is masked.
    if (entry.bits != 32 || in.Remaining() >= mask_stride * static_cast<size_t>(h)) {
        mask = reinterpret_cast<const uint8_t*>(
            in.ReadBytes(mask_stride * static_cast<size_t>(h)).data());
    }

    bool alpha_bytes = false;
    if (entry.bits == 32) {
        // Any non-zero fourth byte switches every pixel to its stored alpha and ignores the mask;
        // alpha bytes that are all zero are treated as absent.
        for (size_t i = 3; i < stride * static_cast<size_t>(h) && !alpha_bytes; i += 4)
            alpha_bytes = colours[i] != 0;
    }
    TRgbaImage image;
    image.width = w;
    image.height = h;
    image.has_alpha = true;
    image.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y) {
        // Bitmap rows are stored bottom-up, so output row 0 reads the last stored row.
        const size_t stored = static_cast<size_t>(h - 1 - y);
        const uint8_t* row = colours + stored * stride;
        const uint8_t* mask_row = mask ? mask + stored * mask_stride : nullptr;
        for (int32_t x = 0; x < w; ++x) {
            if (alpha_bytes) {
                image.At(x, y) = LoadPixel(row + static_cast<size_t>(x) * 4, 4);
                continue;
            }
            uint32_t colour;
            switch (entry.bits) {
                case 16:
                    colour = Colour16(LoadPixel(row + static_cast<size_t>(x) * 2, 2));
                    break;
                case 24:
                case 32:
                    // A 32-bit pixel without alpha bytes reads only its three colour bytes, and
                    // its alpha comes from the mask below.
                    colour = LoadPixel(row + static_cast<size_t>(x) * (entry.bits / 8), 3);
                    break;
                default:
                    colour = palette[LoadIndex(row, entry.bits, x)];
                    break;
            }
            const bool masked = mask_row && LoadIndex(mask_row, 1, x) != 0;
            // Mask clear: the colour, opaque. Mask set with colour 0: fully transparent. Mask set
            // with any other colour: opaque black.
            image.At(x, y) = !masked ? colour | 0xFF000000u : colour != 0 ? 0xFF000000u : 0;
        }
    }
    return image;
}

}  // namespace

TCursorImage ReadCursorFile(std::span<const uint8_t> bytes, std::string_view file_name) {
    uint16_t type = 0;
    const std::vector<TEntry> entries = ReadDirectory(bytes, file_name, type);
    const TEntry& entry = BestEntry(entries);
    TCursorImage cursor;
    cursor.image = entry.png ? DecodePngEntry(bytes, entry, file_name)
                             : DecodeBitmapEntry(bytes, entry, file_name);
    // A hotspot off the picture would make the pointer unusable; it is kept on its edge.
    const int32_t hot_x = type == kCursorType ? entry.field_a : entry.width / 2;
    const int32_t hot_y = type == kCursorType ? entry.field_b : entry.height / 2;
    // The fields are unsigned, so only the upper edge needs clamping: a hotspot x of 40 on a
    // 32-wide image becomes 31.
    cursor.hot_x = std::min(hot_x, entry.width - 1);
    cursor.hot_y = std::min(hot_y, entry.height - 1);
    return cursor;
}

}  // namespace kiso
