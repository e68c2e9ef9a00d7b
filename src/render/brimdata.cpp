#include "render/brimdata.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/bytestream.h"
#include "base/cp932.h"
#include "base/errors.h"
#include "base/rands.h"

namespace kiso {
namespace {

[[noreturn]] void Fail(const std::string& source_name, const std::string& what) {
    throw EReadError(Utf8ToCp932(what) + ": " + source_name);
}

// The order of n data rows (or tile table entries): entry k belongs to position Order()[k].
std::vector<int32_t> Permutation(int32_t n, bool permuted, int32_t seed) {
    std::vector<int32_t> order(static_cast<size_t>(n));
    TKsRandom random(permuted ? seed : 0);
    random.Reset(n);
    for (auto& position : order)
        position = random.Draw();
    return order;
}

// Copies n pixels of `bits` bits from src (starting at pixel sx) to dst (starting at pixel dx).
void CopyPixels(uint8_t* dst, int64_t dx, const uint8_t* src, int64_t sx, int64_t n, int bits) {
    if (bits >= 8) {
        const int64_t bytes = bits / 8;
        std::memcpy(dst + dx * bytes, src + sx * bytes, static_cast<size_t>(n * bytes));
        return;
    }
    for (int64_t i = 0; i < n; ++i)
        StoreIndex(dst, bits, dx + i, LoadIndex(src, bits, sx + i));
}

// A tile's place: pixel columns [x, x + w) and storage rows [y, y + h) (row 0 at the bottom).
struct TTileRect {
    int64_t x, y, w, h;
};

class TTileGrid {
  public:
    TTileGrid(int64_t width, int64_t height, const TBrimLayout& layout)
        : width_(width),
          height_(height),
          tw_(layout.tile_width),
          th_(layout.tile_height),
          cols_((width_ + tw_ - 1) / tw_),
          rows_((height_ + th_ - 1) / th_) {}
    TTileGrid(const TDIBX& picture, const TBrimLayout& layout)
        : TTileGrid(picture.Width(), picture.Height(), layout) {}

    int64_t Count() const { return cols_ * rows_; }
    int64_t Cols() const { return cols_; }
    // Tile rows count from the bottom: the cut row of tiles is the top one.
    TTileRect At(int64_t position) const {
        const int64_t tx = position % cols_, ty = position / cols_;
        return {tx * tw_, ty * th_, std::min(tw_, width_ - tx * tw_),
                std::min(th_, height_ - ty * th_)};
    }

  private:
    int64_t width_, height_, tw_, th_, cols_, rows_;
};

// Copies a tile's area from another picture of the same format, as far as both reach.
void CopyTile(TDIBX& to, const TDIBX& from, const TTileRect& t) {
    const TDIBSurface& src = from.Surface();
    TDIBSurface& dst = to.MutableSurface();
    const int bits = dst.Format().StorageBits();
    const int64_t w = std::min<int64_t>(t.w, src.Width() - t.x);
    const int64_t h = std::min<int64_t>(t.h, src.Height() - t.y);
    for (int64_t j = 0; j < h; ++j) {
        CopyPixels(dst.Bits() + (t.y + j) * dst.Stride(), t.x,
                   src.Bits() + (t.y + j) * src.Stride(), t.x, w, bits);
    }
}

void ReadRows(TDIBX& picture, TByteReader& in, const TBrimLayout& layout) {
    TDIBSurface& s = picture.MutableSurface();
    const size_t stride = static_cast<size_t>(s.Stride());
    if (stride == 0) return;  // a picture without columns has no data
    const std::vector<int32_t> order = Permutation(s.Height(), layout.permuted, layout.seed);
    for (int32_t storage_row : order) {
        std::memcpy(s.Bits() + static_cast<size_t>(storage_row) * stride,
                    in.ReadBytes(stride).data(), stride);
    }
}

void ReadTiles(TDIBX& picture, TByteReader& in, const TBrimLayout& layout,
               const TBrimTileSource& tile_source, const std::string& source_name) {
    const TTileGrid grid(picture, layout);
    const int64_t count = grid.Count();
    if (static_cast<uint64_t>(count) * 8 > in.Remaining()) Fail(source_name, "short tile table");
    const std::vector<int32_t> order =
        Permutation(static_cast<int32_t>(count), layout.permuted, layout.seed);
    std::vector<std::pair<int32_t, int32_t>> table(static_cast<size_t>(count));
    for (int32_t position : order) {
        const int32_t a = in.ReadInt32();
        const int32_t b = in.ReadInt32();
        table[static_cast<size_t>(position)] = {a, b};
    }
    TDIBSurface& s = picture.MutableSurface();
    const TPixelFormat& f = s.Format();
    for (int64_t p = 0; p < count; ++p) {
        const auto [a, b] = table[static_cast<size_t>(p)];
        const TTileRect t = grid.At(p);
        if (a == -1) {
            const auto row_bytes = static_cast<size_t>(f.RowBytes(t.w));
            for (int64_t j = 0; j < t.h; ++j) {
                const auto* row = reinterpret_cast<const uint8_t*>(in.ReadBytes(row_bytes).data());
                CopyPixels(s.Bits() + (t.y + j) * s.Stride(), t.x, row, 0, t.w, f.StorageBits());
            }
        } else if (a == -2) {
            if (b < 0 || b >= p)
                Fail(source_name,
                     "tile " + std::to_string(p) + " refers to tile " + std::to_string(b));
            const TTileRect from = grid.At(b);
            const TTileRect area{from.x, from.y, std::min(from.w, t.w), std::min(from.h, t.h)};
            for (int64_t j = 0; j < area.h; ++j) {
                CopyPixels(s.Bits() + (t.y + j) * s.Stride(), t.x,
                           s.Bits() + (from.y + j) * s.Stride(), from.x, area.w, f.StorageBits());
            }
        } else if (a >= 0) {
            const TDIBX* from = tile_source ? tile_source(a, b) : nullptr;
            if (!from || from->GetBitCount() != picture.GetBitCount())
                Fail(source_name, "tile " + std::to_string(p) + " refers to layer " +
                                      std::to_string(b) + " of frame " + std::to_string(a));
            CopyTile(picture, *from, t);
        } else {
            Fail(source_name, "tile " + std::to_string(p) + " has kind " + std::to_string(a));
        }
    }
}

// One zlib stream inflated into buffers the caller provides, possibly in several pieces.
class TInflater {
  public:
    TInflater(std::string_view data, const std::string& source_name) : source_name_(source_name) {
        if (inflateInit(&z_) != Z_OK) Fail(source_name, "zlib could not start");
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z_.avail_in = static_cast<uInt>(data.size());
    }
    ~TInflater() { inflateEnd(&z_); }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    // Inflates into out[0, capacity) for as long as that makes progress; returns the bytes
    // produced. Afterwards Ended() tells whether the stream is complete.
    size_t Run(uint8_t* out, size_t capacity) {
        size_t produced = 0;
        do {
            z_.next_out = out + produced;
            // At most 1 GiB per call: avail_out is 32 bits wide.
            z_.avail_out =
                static_cast<uInt>(std::min<size_t>(capacity - produced, size_t{1} << 30));
            const uInt before = z_.avail_out;
            status_ = inflate(&z_, Z_NO_FLUSH);
            produced += before - z_.avail_out;
        } while (status_ == Z_OK);  // Z_OK means progress, which the sizes bound
        if (status_ != Z_STREAM_END && status_ != Z_BUF_ERROR)
            Fail(source_name_, "damaged compressed data");
        return produced;
    }

    bool Ended() const { return status_ == Z_STREAM_END; }

  private:
    z_stream z_{};
    int status_ = Z_OK;
    const std::string& source_name_;
};

}  // namespace

std::string InflateBrimData(std::string_view data, size_t min_size, size_t max_size,
                            const std::string& source_name) {
    if (MostInflatedSize(data.size()) < min_size) Fail(source_name, "compressed data too short");
    std::string out;
    if (max_size > 0) {
        TInflater z(data, source_name);
        // Sized by what the data can yield rather than by what the file declares; growing is
        // only a safety net.
        out.resize(std::min(max_size, MostInflatedSize(data.size())));
        size_t produced = 0;
        for (;;) {
            produced +=
                z.Run(reinterpret_cast<uint8_t*>(out.data()) + produced, out.size() - produced);
            if (z.Ended()) break;
            if (produced < out.size()) Fail(source_name, "damaged compressed data");
            if (out.size() == max_size) Fail(source_name, "compressed data too large");
            out.resize(std::min(max_size, out.size() * 2));
        }
        out.resize(produced);
    }
    if (out.size() < min_size) Fail(source_name, "compressed data too short");
    return out;
}

void InflateBrimDataExactly(std::string_view data, uint8_t* out, size_t size,
                            const std::string& source_name) {
    if (size == 0) return;
    if (MostInflatedSize(data.size()) < size) Fail(source_name, "compressed data too short");
    TInflater z(data, source_name);
    const size_t produced = z.Run(out, size);
    if (!z.Ended())
        Fail(source_name,
             produced == size ? "compressed data too large" : "damaged compressed data");
    if (produced < size) Fail(source_name, "compressed data too short");
}

// Deflate's best ratio is 1032 : 1 (a 258-byte match in two bits): files declaring huge pictures
// over a few bytes are refused, or cost only what the bytes can yield.
size_t MostInflatedSize(size_t compressed) {
    return compressed * 1032 + 1032;
}

size_t LeastBrimDataSize(int width, int height, const TPixelFormat& format,
                         const TBrimLayout& layout) {
    if (layout.tile_width <= 0 || layout.tile_height <= 0)
        return static_cast<size_t>(format.RowBytes(width) * height);
    return static_cast<size_t>(TTileGrid(width, height, layout).Count() * 8);
}

size_t MaxBrimDataSize(const TDIBX& picture, const TBrimLayout& layout) {
    const TPixelFormat f = picture.PixelFormat();
    if (layout.tile_width <= 0 || layout.tile_height <= 0)
        return static_cast<size_t>(f.RowBytes(picture.Width()) * picture.Height());
    const TTileGrid grid(picture, layout);
    // Each column of tiles takes its row bytes over the whole height; only the last is cut.
    const int64_t cols = grid.Cols();
    const int64_t last_w = picture.Width() - (cols - 1) * layout.tile_width;
    const int64_t column_bytes =
        cols == 0 ? 0 : (cols - 1) * f.RowBytes(layout.tile_width) + f.RowBytes(last_w);
    return static_cast<size_t>(grid.Count() * 8 + column_bytes * picture.Height());
}

void ClearFourthBytes(TDIBX& picture) {
    if (picture.GetBitCount() != 32) return;
    TDIBSurface& s = picture.MutableSurface();
    // 32-bit rows have no padding: the buffer is whole pixels.
    const size_t n = s.ByteSize() / 4;
    uint8_t* bytes = s.Bits();
    for (size_t i = 0; i < n; ++i) {
        uint32_t v;
        std::memcpy(&v, bytes + i * 4, 4);
        v &= kColorBits32;
        std::memcpy(bytes + i * 4, &v, 4);
    }
}

void ReadBrimPixels(TDIBX& picture, std::string_view data, const TBrimLayout& layout,
                    const TBrimTileSource& tile_source, const std::string& source_name) {
    TByteReader in(data, source_name);
    if (layout.tile_width > 0 && layout.tile_height > 0) {
        ReadTiles(picture, in, layout, tile_source, source_name);
    } else {
        ReadRows(picture, in, layout);
    }
}

}  // namespace kiso
