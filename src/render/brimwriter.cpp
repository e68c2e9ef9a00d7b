/*
 * Serializes a TBrimFrameList into the layered image format. WriteBrim writes the magic and
 * version text and a 40-byte header record, then passes each frame to WriteFrame. WriteFrame
 * writes the frame's fields and palette, then passes each layer to WriteLayer. Pixel data goes
 * through CompressedRows and Deflate, so each picture is stored as one zlib stream of its padded
 * rows. The frames and layers are only read, never changed.
 */
#include "render/brimwriter.h"

#include <zlib.h>

#include <cstring>

#include "base/bytestream.h"
#include "base/cp932.h"
#include "base/errors.h"

namespace kiso {
namespace {

constexpr int kVersion = 106;
constexpr size_t kHeaderRecordSize = 40;

std::string Deflate(const uint8_t* data, size_t size) {
    // compressBound gives the worst-case output size; compress2 then lowers out_size to the bytes
    // it actually wrote, and the resize keeps only those.
    uLongf out_size = compressBound(size);
    std::string out(out_size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &out_size, data, size,
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        throw EKisoError(Utf8ToCp932("compressing a layered image failed"));
    out.resize(out_size);
    return out;
}

// The picture's rows in storage order (the bottom row first), compressed.
std::string CompressedRows(const TDIBX& picture) {
    const TDIBSurface& s = picture.Surface();
    // Stride includes the row padding, so the whole stored buffer is compressed; for example, 3
    // pixels at 24 bits give 12-byte rows, not 9.
    const size_t used = static_cast<size_t>(s.Stride()) * static_cast<size_t>(picture.Height());
    return Deflate(s.Bits(), used);
}

void WriteLayer(TByteWriter& w, const std::string& name, bool visible, int32_t key, int32_t opacity,
                const TDIBX& picture, const TDIBX* alpha, bool alpha_channel) {
    w.WriteBytes(std::string(8, '\0'));
    w.WriteBool(visible);
    w.WriteInt32(key);
    w.WriteInt32(opacity);
    w.WriteBool(alpha_channel);
    w.WriteString(name);
    w.WriteString(CompressedRows(picture));
    if (alpha) {
        w.WriteString(CompressedRows(*alpha));
    } else {
        w.WriteInt32(0);
    }
}

void WriteFrame(TByteWriter& w, const TBrimFrame& frame) {
    const TDIBX& picture = *frame.picture;
    w.WriteString(frame.name);
    w.WriteInt32(frame.transparent_color);
    w.WriteInt32(frame.delay);
    w.WriteBytes(std::string(5, '\0'));
    // A frame with no layers still declares one layer, which matches the single layer written for
    // it below.
    w.WriteInt32(frame.layers.empty() ? 1 : static_cast<int32_t>(frame.layers.size()));
    w.WriteInt32(picture.Width());
    w.WriteInt32(picture.Height());
    const int bits = picture.GetBitCount();
    w.WriteInt32(bits);
    if (bits <= 8) {
        TPalette palette;
        picture.GetPalette(palette);
        // Every one of the 2^bits entries is written, with blue in the low byte; a 4-bit frame
        // writes 16 entries.
        for (int i = 0; i < (1 << bits); ++i) {
            const TPaletteEntry& e = palette[static_cast<size_t>(i)];
            w.WriteUInt32(uint32_t{e.blue} | uint32_t{e.green} << 8 | uint32_t{e.red} << 16);
        }
    }
    if (frame.layers.empty()) {
        WriteLayer(w, "", true, -1, 255, picture, frame.alpha.get(), frame.alpha != nullptr);
    } else {
        for (const auto& layer : frame.layers) {
            // Each layer must match the frame's size and depth, and this is checked before any of
            // its data is written.
            if (layer->picture->Width() != picture.Width() ||
                layer->picture->Height() != picture.Height() ||
                layer->picture->GetBitCount() != bits)
                throw EKisoError(Utf8ToCp932("a layer differs from its frame in size or depth"));
            WriteLayer(w, layer->name, layer->visible, layer->transparent_color, layer->opacity,
                       *layer->picture, layer->alpha.get(), layer->alpha_channel);
        }
    }
    w.WriteInt32(-1);  // no region list
    w.WriteInt32(-1);
}

}  // namespace

std::string WriteBrim(const TBrimFrameList& list) {
    std::string out;
    TByteWriter w(out);
    w.WriteBytes("Brim" + std::to_string(kVersion));
    // The record is zero-filled, so every field not set below is written as 0; the copies use the
    // machine's byte order.
    char record[kHeaderRecordSize] = {};
    const int32_t frames = list.Count();
    const int32_t background = list.BackgroundColor();
    const int32_t first_opaque = list.FirstLayerOpaque() ? 1 : 0;
    std::memcpy(record + 16, &frames, 4);
    std::memcpy(record + 24, &background, 4);
    std::memcpy(record + 36, &first_opaque, 4);
    w.WriteInt32(static_cast<int32_t>(kHeaderRecordSize));
    w.WriteBytes({record, kHeaderRecordSize});
    for (int i = 0; i < list.Count(); ++i)
        WriteFrame(w, list.Frame(i));
    return out;
}

}  // namespace kiso
