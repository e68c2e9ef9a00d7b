#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/lists.h"
#include "base/rect.h"
#include "render/dibx.h"

namespace kiso {

// One layer of a layered image frame: a picture of the frame's size and depth and, when the file
// has one, an 8-bit alpha picture.
struct TBrimLayer {
    std::string name;
    bool visible = true;
    // A pixel value of the picture; -1 none.
    int32_t transparent_color = -1;
    int32_t opacity = 255;
    bool alpha_channel = false;
    std::unique_ptr<TDIBX> picture;
    std::unique_ptr<TDIBX> alpha;
};

// One frame (animation cell): its layers composed into one picture.
struct TBrimFrame {
    std::string name;
    // A pixel value of the composed picture; -1 none.
    int32_t transparent_color = -1;
    int32_t delay = 0;
    std::unique_ptr<TDIBX> picture;
    // The alpha picture of the first visible layer that uses its alpha channel.
    std::unique_ptr<TDIBX> alpha;
    TObjList<TBrimLayer> layers;
    // The first rectangle list is the region list drawing uses; the second is kept as read.
    // Nothing when the file has no list (or a negative count).
    std::optional<std::vector<TRect>> region_list;
    std::optional<std::vector<TRect>> second_rect_list;
};

// How the data of a layer is stored.
enum class TBrimCompression : uint8_t { Default = 0, None = 1, Lossy = 2 };

struct TBrimLoadOptions {
    bool first_frame_only = false;
    // Keep the layers of each frame after composing them.
    bool keep_layers = false;
    // Convert frames as the target depth asks (see TBrimFrameList).
    bool convert = true;
    // The most bytes the pictures of one file may take together once they are 32-bit (what
    // drawing them costs, whatever depth they are stored in); a file claiming more is refused.
    size_t max_picture_bytes = size_t{512} << 20;
};

// A layered image file (".brm"): frames of layers with opacity, transparent colours and alpha
// channels, each frame composed into one picture.
class TBrimFrameList {
  public:
    // identification_code: the project's image parameter, the seed of scrambled rows.
    // target_bit_count: with the convert option, every frame (and kept layer) is converted to
    // this depth; 0 converts only palette frames, to 24 bits.
    explicit TBrimFrameList(int32_t identification_code = 0, int target_bit_count = 0)
        : identification_code_(identification_code), target_bit_count_(target_bit_count) {}

    // Reads every version of the format. Raises EReadError naming source_name when the data is
    // short or malformed (sizes, counts, tile references); the list is then left empty.
    void LoadFromBytes(std::span<const uint8_t> bytes, const TBrimLoadOptions& options,
                       const std::string& source_name);

    int32_t Version() const { return version_; }
    // A colour 0x00BBGGRR.
    int32_t BackgroundColor() const { return background_color_; }
    int TargetBitCount() const { return target_bit_count_; }
    int32_t IdentificationCode() const { return identification_code_; }
    bool FirstLayerOpaque() const { return first_layer_opaque_; }
    bool Scrambled() const { return scrambled_; }
    TBrimCompression Compression() const { return compression_; }
    int32_t TileWidth() const { return tile_width_; }
    int32_t TileHeight() const { return tile_height_; }

    int Count() const { return static_cast<int>(frames_.size()); }
    const TBrimFrame& Frame(int index) const { return *frames_.at(static_cast<size_t>(index)); }
    TBrimFrame& Frame(int index) { return *frames_.at(static_cast<size_t>(index)); }
    // Takes over the frames, for writing a file (see brimwriter.h).
    void AddFrame(std::unique_ptr<TBrimFrame> frame) { frames_.push_back(std::move(frame)); }

  private:
    friend class TBrimReader;

    int32_t identification_code_;
    int target_bit_count_;
    int32_t version_ = 0;
    int32_t background_color_ = 0;
    bool first_layer_opaque_ = false;
    bool scrambled_ = false;
    TBrimCompression compression_ = TBrimCompression::Default;
    int32_t tile_width_ = 0;
    int32_t tile_height_ = 0;
    TObjList<TBrimFrame> frames_;
};

}  // namespace kiso
