#include "wipes/draworder.h"

#include <algorithm>
#include <bit>

namespace kiso {

TRemainingList::TRemainingList(int32_t n)
    : count_(std::max(n, 0)), left_(count_), tree_(static_cast<size_t>(count_) + 1) {
    for (int32_t i = 1; i <= count_; ++i) {
        tree_[static_cast<size_t>(i)] += 1;
        const int32_t parent = i + (i & -i);
        if (parent <= count_) tree_[static_cast<size_t>(parent)] += tree_[static_cast<size_t>(i)];
    }
}

int32_t TRemainingList::Take(int32_t r) {
    // The highest position whose items left, counted up to it, are at most r: the item after it
    // is the r-th left.
    int32_t position = 0;
    for (int32_t step = static_cast<int32_t>(std::bit_floor(static_cast<uint32_t>(count_)));
         step > 0; step /= 2) {
        const int32_t next = position + step;
        if (next <= count_ && tree_[static_cast<size_t>(next)] <= r) {
            position = next;
            r -= tree_[static_cast<size_t>(next)];
        }
    }
    for (int32_t i = position + 1; i <= count_; i += i & -i)
        tree_[static_cast<size_t>(i)] -= 1;
    --left_;
    return position;
}

}  // namespace kiso
