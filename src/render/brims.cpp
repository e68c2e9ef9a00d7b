/*
 * Reads a layered-image file from bytes into a TBrimFrameList. The signature gives a version, and
 * the header gives the frame count and file-wide settings: compression, scrambling, tile size,
 * background and first-layer opacity. Each frame is read in turn: its fixed fields, palette and
 * background-filled composite picture, then its layers, whose colour and alpha data are decoded
 * through the brimdata helpers or as JPEG, then its rectangle lists, and finally the visible
 * layers are composed. Conversion and dropping of layers wait until every frame is read. Two
 * pieces of state run across frames: a byte budget shared by every picture allocated, and the
 * frame currently being read, which tile references may point into.
 */
#include "render/brims.h"

#include <algorithm>
#include <cstring>

#include "base/bytestream.h"
#include "base/cp932.h"
#include "base/errors.h"
#include "render/brimdata.h"
#include "render/jpegcodec.h"

namespace kiso {

namespace {

// The signature is "Brim" followed by three decimal digits; for example, the seven characters
// Brim105 give version 105.
constexpr size_t kSignatureSize = 7;
// From version 103 the header is a sized record copied into a zero-filled buffer of this size. A
// shorter stored record leaves its later fields 0, and a longer one has its extra bytes passed
// over.
constexpr size_t kHeaderRecordSize = 40;
// All pictures of one file together: a few small compressed bytes must not claim gigabytes.

int32_t RecordInt32(const uint8_t* record, size_t offset) {
    int32_t v;
    // Copying avoids an unaligned read; the four bytes are taken in host byte order.
    std::memcpy(&v, record + offset, 4);
    return v;
}

}  // namespace

// Reads one file into a frame list; the list's fields are written only by this class.
class TBrimReader {
  public:
    TBrimReader(TBrimFrameList& list, std::span<const uint8_t> bytes,
                const TBrimLoadOptions& options, const std::string& source_name)
        : list_(list), in_(bytes, source_name), options_(options), source_name_(source_name) {}

    // Conversion waits until every frame is read because a tile entry may copy from an earlier
    // frame's layer and is refused when bit counts differ. Layers are cleared only at the end for
    // the same reason.
    void Read() {
        ReadSignature();
        const int32_t frames = ReadHeader();
        for (int32_t i = 0; i < frames; ++i)
            list_.frames_.push_back(ReadFrame());
        for (auto& frame : list_.frames_) {
            if (options_.convert) Convert(*frame);
            if (!options_.keep_layers) frame->layers.clear();
        }
    }

  private:
    // Reports the reader's current position, with the message converted to CP932.
    [[noreturn]] void Fail(const std::string& what) const {
        in_.Fail(Utf8ToCp932(what), in_.Position());
    }

    void ReadSignature() {
        list_.version_ = 0;
        // Without a valid signature, the version stays 0 and reading restarts at byte 0, so the
        // header is taken from the file's first byte.
        if (in_.Remaining() < kSignatureSize) return;
        const std::string_view sig = in_.ReadBytes(kSignatureSize);
        const bool digits =
            std::all_of(sig.begin() + 4, sig.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (sig.substr(0, 4) == "Brim" && digits) {
            list_.version_ = std::stoi(std::string(sig.substr(4)));
        } else {
            in_.Seek(0);
        }
    }

    // Before version 103 the header is a frame count, one skipped byte and, from version 102, the
    // background colour. Later versions read frames at offset 16, scramble flag 21, compression
    // 22, background 24, tile size 28 and 32, and, from 105, first-layer opacity at 36.
    int32_t ReadHeader() {
        const int32_t v = list_.version_;
        int32_t frames;
        if (v < 103) {
            frames = in_.ReadInt32();
            in_.Skip(1);
            if (v > 101) list_.background_color_ = in_.ReadInt32();
        } else {
            const int32_t size = in_.ReadInt32();
            if (size < 0) Fail("header size " + std::to_string(size));
            const std::string_view bytes = in_.ReadBytes(static_cast<size_t>(size));
            uint8_t record[kHeaderRecordSize] = {};
            // An empty view may have no data pointer, so nothing is copied from it and the record
            // stays all zero.
            if (!bytes.empty())
                std::memcpy(record, bytes.data(), std::min(bytes.size(), kHeaderRecordSize));
            frames = RecordInt32(record, 16);
            list_.scrambled_ = record[21] != 0;
            list_.compression_ = static_cast<TBrimCompression>(record[22]);
            list_.background_color_ = RecordInt32(record, 24);
            list_.tile_width_ = RecordInt32(record, 28);
            list_.tile_height_ = RecordInt32(record, 32);
            if (v >= 105) list_.first_layer_opaque_ = RecordInt32(record, 36) != 0;
            // Only compression values 0, 1 and 2 pass.
            if (record[22] > 2) Fail("compression " + std::to_string(record[22]));
        }
        // A frame takes at least its fixed fields.
        if (frames < 0 || static_cast<size_t>(frames) > in_.Remaining() / 33)
            Fail("frame count " + std::to_string(frames));
        // The count is checked against the whole remaining input before truncation; for example,
        // 330 remaining bytes allow at most 10 frames.
        return options_.first_frame_only ? std::min(frames, 1) : frames;
    }

    // The budget counts four bytes per pixel whatever the bit count. It is summed over every
    // composite, layer and alpha picture of the file and checked before allocation; for example,
    // one 1000 x 1000 picture adds 4,000,000.
    std::unique_ptr<TDIBX> NewPicture(int width, int height, int bits, const TPalette& palette) {
        const TPixelFormat f = TPixelFormat::ForBitCount(bits);
        picture_bytes_ += static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
        if (picture_bytes_ > options_.max_picture_bytes) Fail("pictures too large");
        auto picture = std::make_unique<TDIBX>(width, height, bits);
        if (f.IsPaletted()) picture->SetPalette(palette);
        return picture;
    }

    // current_frame_ is set first so that tile entries of this frame's layers can reach its
    // earlier layers while the frame is not yet in frames_.
    std::unique_ptr<TBrimFrame> ReadFrame() {
        auto frame = std::make_unique<TBrimFrame>();
        current_frame_ = frame.get();
        frame->name = in_.ReadString();
        frame->transparent_color = in_.ReadInt32();
        frame->delay = in_.ReadInt32();
        in_.Skip(5);
        const int32_t layers = in_.ReadInt32();
        const int32_t width = in_.ReadInt32();
        const int32_t height = in_.ReadInt32();
        const int32_t bits = in_.ReadInt32();
        // Bit count and size are checked before the palette is read or anything is allocated.
        if (!IsPixelFormatBitCount(bits)) Fail("bit count " + std::to_string(bits));
        if (!IsAllowedSurfaceSize(width, height))
            Fail("picture size " + std::to_string(width) + " x " + std::to_string(height));
        // A layer takes at least its fixed fields.
        if (layers < 0 || static_cast<size_t>(layers) > in_.Remaining() / 25)
            Fail("layer count " + std::to_string(layers));
        TPalette palette{};
        // A palette of 1 << bits entries follows, four bytes each. For example, 8 bits take 256
        // entries, which is 1024 bytes. Each entry's three low bytes fill the first three
        // components in order, and the fourth is set to 0.
        if (bits <= 8) {
            for (int i = 0; i < (1 << bits); ++i) {
                const uint32_t bgr0 = in_.ReadUInt32();
                palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(bgr0),
                                                   static_cast<uint8_t>(bgr0 >> 8),
                                                   static_cast<uint8_t>(bgr0 >> 16), 0};
            }
        }
        // The composite starts as the background colour, and visible layers are drawn over it in
        // Compose.
        frame->picture = NewPicture(width, height, bits, palette);
        FillBackground(*frame->picture);
        // The frame's index is the current list size, since Read appends the frame only after this
        // method returns.
        const int frame_index = static_cast<int>(list_.frames_.size());
        for (int32_t i = 0; i < layers; ++i)
            frame->layers.push_back(ReadLayer(*frame, frame_index, width, height, bits, palette));
        if (list_.version_ >= 104) {
            frame->region_list = ReadRectList();
            frame->second_rect_list = ReadRectList();
        }
        Compose(*frame);
        return frame;
    }

    void FillBackground(TDIBX& picture) const {
        const uint32_t pixel = picture.PixelFormat().IsPaletted()
                                   ? BackgroundIndex(picture)
                                   : picture.ColorToPixel(list_.background_color_ & 0xFFFFFF);
        picture.Fill(pixel);
    }

    uint32_t BackgroundIndex(const TDIBX& picture) const {
        TPalette palette;
        picture.GetPalette(palette);
        return NearestPaletteIndex(palette, 1 << picture.GetBitCount(), list_.background_color_);
    }

    std::optional<std::vector<TRect>> ReadRectList() {
        const int32_t count = in_.ReadInt32();
        // A negative count gives no list at all, which differs from a count of 0, which gives an
        // empty list.
        if (count < 0) return std::nullopt;
        // Each rectangle takes 16 bytes, so the count is bounded by the remaining input before the
        // vector is sized.
        if (static_cast<size_t>(count) > in_.Remaining() / 16)
            Fail("rectangle count " + std::to_string(count));
        std::vector<TRect> rects(static_cast<size_t>(count));
        for (TRect& r : rects) {
            r.Left = in_.ReadInt32();
            r.Top = in_.ReadInt32();
            r.Right = in_.ReadInt32();
            r.Bottom = in_.ReadInt32();
        }
        return rects;
    }

    std::unique_ptr<TBrimLayer> ReadLayer(const TBrimFrame& frame, int frame_index, int width,
                                          int height, int bits, const TPalette& palette) {
        auto layer = std::make_unique<TBrimLayer>();
        const int32_t v = list_.version_;
        // The version decides the fields. The alpha-channel flag is read from version 101, and
        // alpha data from version 100.
        in_.Skip(8);
        layer->visible = in_.ReadBool();
        layer->transparent_color = in_.ReadInt32();
        layer->opacity = in_.ReadInt32();
        // Before the flag existed, alpha data was always used.
        layer->alpha_channel = v > 100 ? in_.ReadBool() : true;
        layer->name = in_.ReadString();
        // Equals this layer's index, because ReadFrame appends each layer after ReadLayer returns.
        const int layer_index = static_cast<int>(frame.layers.size());
        const std::string_view color_data = ReadSized();
        // The check comes before NewPicture, so short data is refused before any memory is taken.
        CheckDataCanFill(color_data, width, height, bits, false);
        layer->picture = NewPicture(width, height, bits, palette);
        ReadPicture(*layer->picture, color_data, frame_index, layer_index, false);
        if (v > 99) {
            const std::string_view alpha_data = ReadSized();
            if (!alpha_data.empty()) {
                CheckDataCanFill(alpha_data, width, height, 8, true);
                layer->alpha = NewPicture(width, height, 8, {});
                ReadPicture(*layer->alpha, alpha_data, frame_index, layer_index, true);
                // When alpha data is present and used, the colour key is dropped in favour of the
                // alpha picture.
                if (layer->alpha_channel) layer->transparent_color = -1;
            }
        }
        return layer;
    }

    // An int32 size and that many bytes; a size of 0 or less is no data.
    std::string_view ReadSized() {
        const int32_t size = in_.ReadInt32();
        // A negative size is treated as empty, just as 0 is.
        if (size <= 0) return {};
        return in_.ReadBytes(static_cast<size_t>(size));
    }

    // Permutation and tiles apply only from version 103. The seed is the list's identification
    // code, with seed 0 meaning rows in order.
    TBrimLayout Layout() const {
        TBrimLayout layout;
        layout.permuted = list_.version_ >= 103 && list_.scrambled_;
        layout.seed = list_.identification_code_;
        if (list_.version_ >= 103 && list_.tile_width_ > 0 && list_.tile_height_ > 0) {
            layout.tile_width = list_.tile_width_;
            layout.tile_height = list_.tile_height_;
        }
        return layout;
    }

    // Refuses data that cannot fill a picture before the picture is made: a few bytes may declare
    // a picture of hundreds of megabytes.
    void CheckDataCanFill(std::string_view data, int width, int height, int bits,
                          bool alpha) const {
        // Lossy colour data is JPEG, whose size says nothing about the picture. Alpha data is
        // always raw or zlib and is still checked.
        if (list_.compression_ == TBrimCompression::Lossy && !alpha) return;
        const size_t least =
            LeastBrimDataSize(width, height, TPixelFormat::ForBitCount(bits), Layout());
        const size_t most = list_.compression_ == TBrimCompression::None
                                ? data.size()
                                : MostInflatedSize(data.size());
        // For example, a 256 x 256 picture in 64 x 64 tiles needs a 128-byte tile table (16 tiles
        // at 8 bytes). One zlib byte can yield at most 2064 bytes, so even the shortest stream
        // passes, but no uncompressed data shorter than 128 bytes does.
        if (most < least) Fail(std::string(alpha ? "alpha" : "colour") + " data too short");
    }

    void ReadPicture(TDIBX& picture, std::string_view data, int frame_index, int layer_index,
                     bool alpha) {
        const bool lossy = list_.compression_ == TBrimCompression::Lossy;
        if (lossy && !alpha) return ReadJpeg(picture, data);
        const TBrimLayout layout = Layout();
        const size_t max_size = MaxBrimDataSize(picture, layout);
        // Layout sets both tile sizes or neither, so a zero width means rows.
        const bool in_place = layout.tile_width == 0 && !layout.permuted;
        // Unpermuted compressed rows are inflated straight into the surface and must fill it
        // exactly. Uncompressed rows still go through ReadBrimPixels, which copies them.
        if (in_place && list_.compression_ != TBrimCompression::None) {
            // Rows in storage order are the picture's own memory layout.
            InflateBrimDataExactly(data, picture.MutableSurface().Bits(), max_size, source_name_);
        } else {
            // Tiled data varies with how many tiles are stored or referenced, so only the upper
            // bound applies. Row data must be complete.
            const size_t min_size = layout.tile_width > 0 ? 0 : max_size;
            std::string inflated;
            if (list_.compression_ != TBrimCompression::None) {
                inflated = InflateBrimData(data, min_size, max_size, source_name_);
                // data now views inflated, which lives until the end of this block and so outlasts
                // ReadBrimPixels.
                data = inflated;
            }
            // The lambda carries this picture's frame and layer index, so a tile entry can reach
            // only pictures read before it.
            const auto tile_source = [&](int32_t f, int32_t l) -> const TDIBX* {
                return TileSource(f, l, frame_index, layer_index, alpha);
            };
            ReadBrimPixels(picture, data, layout, tile_source, source_name_);
        }
        ClearFourthBytes(picture);
    }

    // Layer l of frame f, read before the picture at (frame_index, layer_index).
    const TDIBX* TileSource(int32_t f, int32_t l, int frame_index, int layer_index,
                            bool alpha) const {
        // For example, while frame 2 layer 1 is read, entry (2, 0) is allowed, (2, 1) and (3, 0)
        // are refused, and (1, 4) needs frame 1 to have at least five layers. For alpha data, a
        // layer without alpha gives null, which ReadTiles refuses.
        if (f < 0 || l < 0 || f > frame_index) return nullptr;
        const TBrimFrame* frame =
            f < frame_index ? list_.frames_[static_cast<size_t>(f)].get() : current_frame_;
        if (static_cast<size_t>(l) >= frame->layers.size()) return nullptr;
        if (f == frame_index && l >= layer_index) return nullptr;
        const TBrimLayer& layer = *frame->layers[static_cast<size_t>(l)];
        return alpha ? layer.alpha.get() : layer.picture.get();
    }

    void ReadJpeg(TDIBX& picture, std::string_view data) {
        // The decoder is given the expected size and refuses an image of any other size.
        const auto image = DecodeJpeg({reinterpret_cast<const uint8_t*>(data.data()), data.size()},
                                      picture.Width(), picture.Height());
        if (!image) Fail("damaged lossy picture or one of another size");
        // The decoded image is built at 32 bits without its alpha byte. It then takes the target's
        // palette and bit count before replacing the target.
        TDIBX decoded(image->width, image->height, 32);
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x)
                decoded.SetPixel(x, y, image->At(x, y) & 0xFFFFFF);
        }
        TPalette palette;
        picture.GetPalette(palette);
        decoded.SetPalette(palette);
        decoded.SetBitCount(picture.GetBitCount());
        picture.Assign(decoded);
    }

    // Only visible layers count, and "first" means the first visible one. Its alpha picture, when
    // used, is shared as the frame's alpha. Palette targets copy indexes. Later layers with alpha
    // blend through it. A layer with no key, or the first when the file marks it opaque, is copied
    // plainly if its opacity is at least 255. Any other layer is drawn with its key and opacity.
    void Compose(TBrimFrame& frame) const {
        TDIBX& target = *frame.picture;
        bool first = true;
        for (const auto& layer : frame.layers) {
            if (!layer->visible) continue;
            const TDIBX& picture = *layer->picture;
            const TRect all{0, 0, picture.Width(), picture.Height()};
            const bool uses_alpha = layer->alpha && layer->alpha_channel;
            if (uses_alpha && first) {
                frame.alpha = std::make_unique<TDIBX>();
                frame.alpha->ShareFrom(*layer->alpha);
            }
            if (target.GetBitCount() <= 8) {
                CopyIndexes(target, picture, uses_alpha ? -1 : layer->transparent_color);
            } else if (uses_alpha && !first) {
                target.DrawAlphaMap(0, 0, picture, all, false, false, *layer->alpha);
            } else if ((layer->transparent_color == -1 || (first && list_.first_layer_opaque_)) &&
                       layer->opacity > 254) {
                target.Draw(0, 0, picture, all, false, false, false);
            } else {
                layer->picture->SetTransparentColor(layer->transparent_color);
                target.DrawAlpha(0, 0, picture, all, true, false, false, layer->opacity);
            }
            first = false;
        }
    }

    // Palette pictures take no blends: a layer's indexes are copied, except its key.
    static void CopyIndexes(TDIBX& target, const TDIBX& layer, int32_t key) {
        // A key of -1 copies every index.
        for (int y = 0; y < target.Height(); ++y) {
            for (int x = 0; x < target.Width(); ++x) {
                const uint32_t index = layer.GetPixel(x, y);
                if (key == -1 || index != static_cast<uint32_t>(key)) target.SetPixel(x, y, index);
            }
        }
    }

    // Target 0 turns only palette composites into 24-bit pictures and leaves layers alone. Any
    // other target converts the composite and every layer.
    void Convert(TBrimFrame& frame) const {
        const int target = list_.target_bit_count_;
        TDIBX& picture = *frame.picture;
        if (target == 0) {
            if (picture.GetBitCount() <= 8) ConvertFrame(frame, 24);
            return;
        }
        ConvertFrame(frame, target);
        for (auto& layer : frame.layers) {
            if (layer->transparent_color != -1)
                layer->transparent_color = static_cast<int32_t>(layer->picture->ColorToPixel(
                    layer->picture->PixelToColor(static_cast<uint32_t>(layer->transparent_color))));
            layer->picture->SetBitCount(target);
        }
    }

    // Converts the composed picture; its transparent colour follows: a palette index becomes the
    // pixel found where the index first occurs (its palette colour when it never does).
    static void ConvertFrame(TBrimFrame& frame, int bits) {
        TDIBX& picture = *frame.picture;
        if (picture.GetBitCount() == bits) return;
        const bool paletted = picture.GetBitCount() <= 8;
        const int32_t key = frame.transparent_color;
        std::optional<std::pair<int, int>> at;
        // The key's position is found before conversion, so the converted pixel at that spot
        // becomes the new key. For example, 8-bit key 5 first found at (3, 10) becomes the 24-bit
        // pixel there. A key that never occurs is mapped through its palette colour instead.
        if (paletted && key != -1) at = FirstOccurrence(picture, static_cast<uint32_t>(key));
        const int32_t key_color = key == -1 ? -1 : picture.PixelToColor(static_cast<uint32_t>(key));
        picture.SetBitCount(bits);
        if (key == -1) return;
        frame.transparent_color = static_cast<int32_t>(at ? picture.GetPixel(at->first, at->second)
                                                          : picture.ColorToPixel(key_color));
    }

    // The first pixel with the value, in storage order (bottom row first). 8-bit rows are
    // searched as bytes: pictures can be large, and this runs for every frame.
    static std::optional<std::pair<int, int>> FirstOccurrence(const TDIBX& picture,
                                                              uint32_t value) {
        // The search starts at y = Height() - 1, the bottom row, and moves upward.
        if (picture.IsEmpty()) return std::nullopt;
        const bool bytes = picture.GetBitCount() == 8;
        for (int y = picture.Height() - 1; y >= 0; --y) {
            if (bytes) {
                const uint8_t* row = picture.LockPixels(0, y);
                // A value above 0xFF cannot occur in an 8-bit row, so such rows are skipped
                // without a search.
                const void* hit = value <= 0xFF ? std::memchr(row, static_cast<int>(value),
                                                              static_cast<size_t>(picture.Width()))
                                                : nullptr;
                if (hit)
                    return std::make_pair(static_cast<int>(static_cast<const uint8_t*>(hit) - row),
                                          y);
                continue;
            }
            for (int x = 0; x < picture.Width(); ++x) {
                if (picture.GetPixel(x, y) == value) return std::make_pair(x, y);
            }
        }
        return std::nullopt;
    }

    // Frames are appended to this list, and its header fields are written through it.
    TBrimFrameList& list_;
    TByteReader in_;
    TBrimLoadOptions options_;
    std::string source_name_;
    // The running total of four bytes per pixel over every picture made so far, checked against
    // options_.max_picture_bytes.
    size_t picture_bytes_ = 0;
    // Owned by ReadFrame's unique_ptr and valid only while that frame is read.
    const TBrimFrame* current_frame_ = nullptr;
};

// Header fields are reset first because older versions never write some of them. On any exception
// the frames are cleared before rethrowing, so a failed load leaves no partial frames.
void TBrimFrameList::LoadFromBytes(std::span<const uint8_t> bytes, const TBrimLoadOptions& options,
                                   const std::string& source_name) {
    frames_.clear();
    version_ = 0;
    background_color_ = 0;
    first_layer_opaque_ = false;
    scrambled_ = false;
    compression_ = TBrimCompression::Default;
    tile_width_ = tile_height_ = 0;
    try {
        TBrimReader(*this, bytes, options, source_name).Read();
    } catch (...) {
        frames_.clear();
        throw;
    }
}

}  // namespace kiso
