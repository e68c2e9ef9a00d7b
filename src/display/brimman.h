#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytestream.h"
#include "base/rect.h"
#include "render/dibx.h"

namespace kiso {

// One decoded frame of a cached picture, at the display's depth.
struct TBrimItemFrame {
    std::unique_ptr<TDIBX> picture;
    // 8 bits; present when the frame has an alpha channel or alpha maps were asked for.
    std::unique_ptr<TDIBX> alpha_map;
    // A pixel of the picture; -1 none.
    int32_t transparent_color = -1;
    // At least 1 ms.
    int32_t delay = 1;
    int32_t offset_x = 0, offset_y = 0;
    // The rectangles that hold the frame's visible pixels; nothing: draw the whole picture.
    std::optional<std::vector<TRect>> regions;
};

// A decoded file shared by every component showing it.
class TBrimItem {
  public:
    const std::string& Key() const { return key_; }
    int Count() const { return static_cast<int>(frames_.size()); }
    const TBrimItemFrame& Frame(int index) const { return frames_.at(static_cast<size_t>(index)); }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int64_t Duration() const { return duration_; }
    // Acquisitions not yet released.
    int Users() const { return users_; }

  private:
    friend class TBrimMan;

    std::string key_;
    std::vector<TBrimItemFrame> frames_;
    int32_t width_ = 0, height_ = 0;
    int64_t duration_ = 0;
    int users_ = 0;
};

// The image cache: one decode per key ("name", "name?m" with an alpha map for every frame,
// "name?t" keeping the frames' offsets). Every acquisition counts, so one component may hold the
// same picture twice; the picture is freed with the last release.
class TBrimMan {
  public:
    // The bytes of a file; raises EKisoError when it is missing.
    using TFileReader = std::function<std::string(std::string_view name)>;

    // image_param: the project's image parameter, the seed of scrambled files.
    TBrimMan(TFileReader reader, int32_t image_param, int bit_count = 32);
    ~TBrimMan();
    TBrimMan(const TBrimMan&) = delete;
    TBrimMan& operator=(const TBrimMan&) = delete;

    // A missing or unreadable file gives one 8 x 8 frame of pixel 0 keyed transparent, which
    // draws nothing.
    TBrimItem* Acquire(std::string_view name, bool want_alpha_maps);
    void Release(TBrimItem* item);

    // The files the cache reads pictures through; other files of the game come the same way.
    const TFileReader& Reader() const { return reader_; }

    int Count() const { return static_cast<int>(items_.size()); }
    TBrimItem* Find(std::string_view key) const;

    bool Dither() const { return dither_; }
    // Loads every item again when the switch changes.
    void SetDither(bool dither);
    // Decodes every item again into the surfaces its holders keep.
    void RestoreAll();

    void SaveToStream(TByteWriter& out) const;
    void LoadFromStream(TByteReader& in, int32_t version);

  private:
    std::vector<TBrimItemFrame> Decode(std::string_view key);
    void Load(TBrimItem& item);
    void Reload(TBrimItem& item);

    TFileReader reader_;
    int32_t image_param_;
    int bit_count_;
    bool dither_ = false;
    std::map<std::string, std::unique_ptr<TBrimItem>, std::less<>> items_;
};

}  // namespace kiso
