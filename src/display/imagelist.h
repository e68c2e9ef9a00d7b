#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "display/brimman.h"

namespace kiso {

// One cached frame as a component shows it, with its own brightness. The frame is looked up in
// the item each time, so reloading the cache never leaves a record pointing at freed pixels.
class TKisoImageData {
  public:
    TKisoImageData(const TBrimItem* item, int index) : item_(item), index_(index) {}

    const TBrimItemFrame& Source() const { return item_->Frame(index_); }
    int32_t Brightness() const { return brightness_; }
    // A grey step added (positive) or subtracted (negative) with saturation, the key colour
    // moving with the pixels; 0 shows the cached picture. Clamped to -255..255.
    void SetBrightness(int32_t brightness);

    const TCustomDIBX* GetPicture() const {
        return bright_ ? bright_.get() : Source().picture.get();
    }
    const TDIBX* GetAlphaMap() const { return Source().alpha_map.get(); }
    int32_t GetDelay() const { return Source().delay; }
    const std::optional<std::vector<TRect>>& Regions() const { return Source().regions; }

  private:
    void Apply();

    const TBrimItem* item_;
    int index_;
    int32_t brightness_ = 0;
    std::unique_ptr<TDIBX> bright_;
};

// The frames of one cached picture as a component holds them: acquired on Load, released on
// Clear or destruction.
class TKisoImageList {
  public:
    TKisoImageList() = default;
    ~TKisoImageList() { Clear(); }
    TKisoImageList(const TKisoImageList&) = delete;
    TKisoImageList& operator=(const TKisoImageList&) = delete;

    // Without a cache the list stays empty.
    void Load(TBrimMan* cache, std::string_view name, bool want_alpha_maps);
    void Clear();
    int Count() const { return static_cast<int>(data_.size()); }
    // nullptr when out of range.
    TKisoImageData* GetData(int index);
    const TKisoImageData* GetData(int index) const {
        return const_cast<TKisoImageList*>(this)->GetData(index);
    }
    const TBrimItem* Item() const { return item_; }

    int32_t Index() const { return index_; }
    int32_t TimeLeft() const { return time_left_; }
    // Clamped to the last frame; the time left becomes that frame's delay + 1.
    void SetIndex(int32_t index);
    // Advances by elapsed ms; true when the frame changed.
    bool Step(int32_t elapsed);

  private:
    TBrimMan* cache_ = nullptr;
    TBrimItem* item_ = nullptr;
    std::vector<std::unique_ptr<TKisoImageData>> data_;
    int32_t index_ = 0;
    int32_t time_left_ = 0;
};

}  // namespace kiso
