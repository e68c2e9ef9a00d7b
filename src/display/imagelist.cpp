/*
 * Keeps the frames of one cached picture for a component and works out which frame shows and for
 * how long. TKisoImageList::Load acquires the cache item and makes one TKisoImageData per frame,
 * and Clear releases the item. SetIndex and Step move the current frame and count down its delay
 * in milliseconds. Each TKisoImageData can hold a brightened copy of its frame, which is rebuilt
 * only when the brightness changes.
 */
#include "display/imagelist.h"

#include <algorithm>
#include <cstdlib>

namespace kiso {

void TKisoImageData::SetBrightness(int32_t brightness) {
    // The clamp comes before the comparison, so 300 and 255 count as the same value and the second
    // call does not rebuild the copy.
    brightness = std::clamp(brightness, -255, 255);
    if (brightness == brightness_) return;
    brightness_ = brightness;
    Apply();
}

void TKisoImageData::Apply() {
    // At 0 the copy is dropped, and GetPicture falls back to the cached frame.
    if (brightness_ == 0) {
        bright_.reset();
        return;
    }
    const TDIBX& source = *Source().picture;
    // The step is the same grey on all three channels: for brightness -40, 40 is taken from each
    // of R, G and B, stopping at 0.
    const int32_t g = std::abs(brightness_);
    const bool add = brightness_ > 0;
    // The copy is created once at the cached frame's size and bit depth, and every later change
    // overwrites it through Assign.
    if (!bright_)
        bright_ = std::make_unique<TDIBX>(source.Width(), source.Height(), source.GetBitCount());
    const uint32_t grey = bright_->ColorToPixel(g | g << 8 | g << 16);
    int32_t bright_key = -1;
    // The key colour is put through the same add or subtract in a 1x1 bitmap of the same depth.
    // The saturated value read back then still matches the pixels that were keyed in the source.
    if (Source().transparent_color >= 0) {
        TDIBX key(1, 1, source.GetBitCount());
        key.SetPixel(0, 0, static_cast<uint32_t>(Source().transparent_color));
        if (add)
            key.FillRectAdd({0, 0, 1, 1}, grey);
        else
            key.FillRectSub({0, 0, 1, 1}, grey);
        bright_key = static_cast<int32_t>(key.GetPixel(0, 0));
    }
    bright_->Assign(source);
    const TRect all{0, 0, bright_->Width(), bright_->Height()};
    if (add)
        bright_->FillRectAdd(all, grey);
    else
        bright_->FillRectSub(all, grey);
    // Without a key in the source, -1 leaves the copy without a transparent colour.
    bright_->SetTransparentColor(bright_key);
}

void TKisoImageList::Load(TBrimMan* cache, std::string_view name, bool want_alpha_maps) {
    // The previous item is released first, so a failed or cacheless load leaves an empty list and
    // holds nothing.
    Clear();
    if (!cache) return;
    cache_ = cache;
    item_ = cache->Acquire(name, want_alpha_maps);
    for (int i = 0; i < item_->Count(); ++i)
        data_.push_back(std::make_unique<TKisoImageData>(item_, i));
}

void TKisoImageList::Clear() {
    data_.clear();
    // The item is released only when both were set, so Clear can be called again, or on a list
    // that was never loaded.
    if (cache_ && item_) cache_->Release(item_);
    cache_ = nullptr;
    item_ = nullptr;
    index_ = 0;
    time_left_ = 0;
}

TKisoImageData* TKisoImageList::GetData(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    return data_[static_cast<size_t>(index)].get();
}

void TKisoImageList::SetIndex(int32_t index) {
    // For example, with 3 frames index 7 becomes 2 and -4 becomes 0, and an empty list gives 0.
    // The extra 1 means the frame lasts its full delay before Step's test of time left < 1 moves
    // on.
    index_ = std::clamp(index, 0, std::max(0, Count() - 1));
    const TKisoImageData* data = GetData(index_);
    time_left_ = data ? data->GetDelay() + 1 : 1;
}

// With 0 or 1 frames nothing moves. Otherwise Step can pass several frames in one call but stops
// after wrapping to frame 0, so frames with no delay cannot keep it looping. For example, with
// delays 100, 50 and 80, index 0, 10 ms left and 40 elapsed, the time goes to -30, the index goes
// to 1 and 20 ms are left.
bool TKisoImageList::Step(int32_t elapsed) {
    if (Count() <= 1) return false;
    const int32_t old = index_;
    time_left_ -= elapsed;
    while (time_left_ < 1) {
        index_ = (index_ + 1) % Count();
        // Wrapping drops the overshoot.
        if (index_ == 0) time_left_ = 0;
        time_left_ += GetData(index_)->GetDelay();
        if (index_ == 0) break;
    }
    return index_ != old;
}

}  // namespace kiso
