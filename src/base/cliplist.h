#pragma once

#include <vector>

#include "base/rect.h"

namespace kiso {

// The dirty region of a surface as a short list of rectangles. Rectangles that come within 20
// pixels of each other are merged, trading a little overdraw for far fewer draw calls.
class TClipList {
  public:
    static constexpr int kMergeDistance = 20;

    // Merges the rectangle into the first one near it, and the union again into the first one
    // near that, until nothing is near; otherwise appends it. Empty rectangles are ignored.
    void Add(const TRect& rect);
    void Clear();

    const std::vector<TRect>& Rects() const { return rects_; }
    int Count() const { return static_cast<int>(rects_.size()); }

    // Set by every change to the list.
    bool Changed() const { return changed_; }
    void SetChanged(bool changed) { changed_ = changed; }

  private:
    std::vector<TRect> rects_;
    bool changed_ = false;
};

}  // namespace kiso
