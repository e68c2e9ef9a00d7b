/*
 * Grows the dirty list by merging each new rectangle with nearby ones, and sets the changed flag
 * whenever the list itself changes.
 */
#include "base/cliplist.h"

#include <cstdint>

namespace kiso {
namespace {

// Compared in 64 bits: rectangles near the ends of the coordinate range must not overflow.
bool Near(const TRect& old, const TRect& add) {
    constexpr int64_t d = TClipList::kMergeDistance;
    // Two rectangles are near when the gap between them is at most kMergeDistance on both axes, so
    // overlapping ones count as near too.
    return !(int64_t{old.Right} + d < add.Left || int64_t{old.Bottom} + d < add.Top ||
             int64_t{add.Right} < int64_t{old.Left} - d ||
             int64_t{add.Bottom} < int64_t{old.Top} - d);
}

}  // namespace

void TClipList::Add(const TRect& rect) {
    if (IsEmpty(rect)) return;
    TRect pending = rect;
    // A union can be near rectangles that were not near the original, so the search restarts from
    // the front. Each merging pass removes one entry, so the loop ends.
    for (;;) {
        auto near = rects_.begin();
        while (near != rects_.end() && !Near(*near, pending))
            ++near;
        if (near == rects_.end()) {
            rects_.push_back(pending);
            changed_ = true;
            return;
        }
        // An already covered rectangle leaves the list and the changed flag untouched.
        if (Contains(*near, pending)) return;
        pending = Union(*near, pending);
        rects_.erase(near);
        changed_ = true;
    }
}

void TClipList::Clear() {
    rects_.clear();
    changed_ = true;
}

}  // namespace kiso
