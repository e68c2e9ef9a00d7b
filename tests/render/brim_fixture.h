/*
 * Builds layered image files in memory so that reader tests have input written independently of
 * the engine. Encode turns a FileSpec of frames and layers into the byte stream. The other helpers
 * produce the layer payloads a caller puts in LayerSpec::color and alpha: padded bottom-up rows,
 * shuffled rows, tile tables and zlib data. Pictures are given top-down and written bottom-up, and
 * TKsRandom, seeded by the caller, can permute rows or tile entries.
 */
#pragma once

// Layered image files written byte by byte from the format's layout, independently of the
// engine's writer, so that reader tests do not check the reader against itself.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/rands.h"
#include "base/rect.h"

namespace kiso::test {

inline void Put32(std::string& out, int32_t v) {
    // Copies the int's bytes as they lie in memory, so on a little-endian host the lowest byte
    // comes first.
    out.append(reinterpret_cast<const char*>(&v), 4);
}

inline std::string Zlib(const std::string& raw) {
    // compressBound gives the largest output compress can produce, and the string is then cut to
    // the size compress reports.
    uLongf size = compressBound(raw.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    out.resize(size);
    return out;
}

// One pixel of `bits` bits at pixel x of a row.
inline void PutPixel(std::string& row, int x, int bits, uint32_t v) {
    if (bits >= 8) {
        // Whole-byte depths store the value's low bytes lowest first; 24 bits writes 3 bytes
        // starting at x * 3.
        for (int b = 0; b < bits / 8; ++b)
            row[static_cast<size_t>(x * (bits / 8) + b)] = static_cast<char>(v >> (8 * b));
    } else {
        // Sub-byte depths put the leftmost pixel in the high bits. At 4 bits, per = 2, so x = 0
        // shifts by 4 and x = 1 by 0. Values are masked and ORed in, so the row must start zeroed.
        const int per = 8 / bits;
        const int shift = (per - 1 - x % per) * bits;
        auto& byte = reinterpret_cast<uint8_t&>(row[static_cast<size_t>(x / per)]);
        byte = static_cast<uint8_t>(byte | (v & ((1u << bits) - 1)) << shift);
    }
}

inline int RowBytes(int w, int bits) {
    // Rows round up to whole 32-bit words, and 15 bits counts as 16. For example, w = 5 at 24 bits
    // gives (120 + 31) / 32 * 4 = 16 bytes.
    return (w * (bits == 15 ? 16 : bits) + 31) / 32 * 4;
}

// A picture given top-down: pixels[y * w + x].
struct Picture {
    int w = 0, h = 0, bits = 32;
    std::vector<uint32_t> pixels;
    // No bounds check is made: x and y must lie inside the picture.
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * w + x)]; }
};

// Storage row r of the picture (row 0 is the bottom one), padded.
inline std::string StorageRow(const Picture& p, int r, int x0 = 0, int w = -1) {
    // Storage row r is picture row h - 1 - r. x0 and w pick a span of columns for tiles, and the
    // padding bytes stay zero.
    if (w < 0) w = p.w;
    std::string row(static_cast<size_t>(RowBytes(w, p.bits)), '\0');
    for (int x = 0; x < w; ++x)
        PutPixel(row, x, p.bits, p.At(x0 + x, p.h - 1 - r));
    return row;
}

// The data rows, in storage order or permuted by the generator seeded with `seed`.
inline std::string Rows(const Picture& p, std::optional<int32_t> seed = std::nullopt) {
    std::vector<int32_t> order(static_cast<size_t>(p.h));
    TKsRandom random(seed.value_or(0));
    random.Reset(p.h);
    // Each drawn value names the storage row written next. The result is the padded rows
    // concatenated in that order, with nothing between them.
    for (auto& o : order)
        o = random.Draw();
    std::string out;
    for (int32_t r : order)
        out += StorageRow(p, r);
    return out;
}

// A tile table entry per tile position (row 0 of tiles at the bottom); (-1, 0) entries take
// their pixels from the picture.
inline std::string Tiles(const Picture& p, int tw, int th,
                         const std::vector<std::pair<int32_t, int32_t>>& entries,
                         std::optional<int32_t> seed = std::nullopt) {
    // Tiles per row are rounded up so that a partial tile at the right edge counts: w = 10 and tw
    // = 4 give 3.
    const int cols = (p.w + tw - 1) / tw;
    std::string out;
    std::vector<int32_t> order(entries.size());
    TKsRandom random(seed.value_or(0));
    random.Reset(static_cast<int32_t>(entries.size()));
    for (auto& o : order)
        o = random.Draw();
    // The table is written as int32 pairs in drawn order.
    for (int32_t position : order) {
        Put32(out, entries[static_cast<size_t>(position)].first);
        Put32(out, entries[static_cast<size_t>(position)].second);
    }
    // Pixel data follows only for entries whose first value is -1, in position order rather than
    // table order. Edge tiles are cut short: the third 4-wide tile over w = 10 is 2 wide.
    for (size_t pos = 0; pos < entries.size(); ++pos) {
        if (entries[pos].first != -1) continue;
        const int tx = static_cast<int>(pos) % cols, ty = static_cast<int>(pos) / cols;
        const int cw = std::min(tw, p.w - tx * tw), ch = std::min(th, p.h - ty * th);
        for (int j = 0; j < ch; ++j)
            out += StorageRow(p, ty * th + j, tx * tw, cw);
    }
    return out;
}

// Defaults to a visible layer with key -1, opacity 255 and no alpha flag. Every field is written
// exactly as given.
struct LayerSpec {
    std::string name = "layer";
    bool visible = true;
    int32_t key = -1;
    int32_t opacity = 255;
    bool alpha_flag = false;
    std::string color{};  // the data as it is stored (already compressed where it should be)
    std::string alpha{};  // empty: none
};

// palette is used only when bits is 8 or less.
struct FrameSpec {
    std::string name = "frame";
    int32_t key = -1;
    int32_t delay = 0;
    int w = 0, h = 0, bits = 32;
    std::vector<uint32_t> palette{};  // 2^bits entries B,G,R,0 for bits up to 8
    std::vector<LayerSpec> layers{};
    std::optional<std::vector<TRect>> list1{}, list2{};
};

// version decides which header and fields Encode writes. frame_count can differ from frames.size()
// to make the header disagree with the body.
struct FileSpec {
    int version = 106;  // 0: no signature
    int32_t background = 0;
    uint8_t scramble = 0;
    uint8_t compression = 0;
    int32_t tile_w = 0, tile_h = 0;
    int32_t first_opaque = 0;
    int32_t frame_count = -1;  // -1: the number of frames
    std::vector<FrameSpec> frames{};
};

inline void PutString(std::string& out, const std::string& s) {
    Put32(out, static_cast<int32_t>(s.size()));
    out += s;
}

// The version gates the fields written: the signature only when v > 0, a short header below 103
// and a 40-byte record from 103 on, alpha_flag above 100, alpha data above 99, and two rectangle
// lists from 104.
inline std::string Encode(const FileSpec& f) {
    std::string out;
    const int v = f.version;
    const int32_t count =
        f.frame_count >= 0 ? f.frame_count : static_cast<int32_t>(f.frames.size());
    if (v > 0) {
        out += "Brim";
        // The version follows the signature as three ASCII digits; 106 writes '1', '0', '6'.
        out += static_cast<char>('0' + v / 100 % 10);
        out += static_cast<char>('0' + v / 10 % 10);
        out += static_cast<char>('0' + v % 10);
    }
    if (v < 103) {
        // The short header holds the count, one zero byte, and the background only when v > 101.
        Put32(out, count);
        out.push_back('\0');
        if (v > 101) Put32(out, f.background);
    } else {
        // Bytes the record does not set stay zero, namely 0 to 15, 20 and 23. The record is
        // preceded by its length, 40.
        std::string record(40, '\0');
        std::memcpy(&record[16], &count, 4);
        record[21] = static_cast<char>(f.scramble);
        record[22] = static_cast<char>(f.compression);
        std::memcpy(&record[24], &f.background, 4);
        std::memcpy(&record[28], &f.tile_w, 4);
        std::memcpy(&record[32], &f.tile_h, 4);
        std::memcpy(&record[36], &f.first_opaque, 4);
        Put32(out, 40);
        out += record;
    }
    for (const FrameSpec& fr : f.frames) {
        PutString(out, fr.name);
        Put32(out, fr.key);
        Put32(out, fr.delay);
        // Five zero bytes separate the delay from the layer count.
        out.append(5, '\0');
        Put32(out, static_cast<int32_t>(fr.layers.size()));
        Put32(out, fr.w);
        Put32(out, fr.h);
        Put32(out, fr.bits);
        if (fr.bits <= 8) {
            // Indexed depths always get 2^bits entries; missing palette entries are written as 0.
            for (int i = 0; i < (1 << fr.bits); ++i)
                Put32(out, static_cast<int32_t>(i < static_cast<int>(fr.palette.size())
                                                    ? fr.palette[static_cast<size_t>(i)]
                                                    : 0));
        }
        for (const LayerSpec& l : fr.layers) {
            // Eight zero bytes precede each layer's fields.
            out.append(8, '\0');
            out.push_back(l.visible ? 1 : 0);
            Put32(out, l.key);
            Put32(out, l.opacity);
            if (v > 100) out.push_back(l.alpha_flag ? 1 : 0);
            PutString(out, l.name);
            PutString(out, l.color);
            if (v > 99) PutString(out, l.alpha);
        }
        if (v >= 104) {
            for (const auto* list : {&fr.list1, &fr.list2}) {
                // An absent list is written as count -1, which keeps it distinct from an empty
                // list with count 0.
                if (!*list) {
                    Put32(out, -1);
                    continue;
                }
                Put32(out, static_cast<int32_t>((*list)->size()));
                for (const TRect& r : **list) {
                    Put32(out, r.Left);
                    Put32(out, r.Top);
                    Put32(out, r.Right);
                    Put32(out, r.Bottom);
                }
            }
        }
    }
    return out;
}

}  // namespace kiso::test
