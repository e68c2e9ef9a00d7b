#pragma once

#include <cstdint>
#include <vector>

namespace kiso {

// The items 0..n-1 in order, from which the random kinds take one at a time: Take(r) removes
// and returns the r-th of those left, as erasing from a list would, in logarithmic time.
class TRemainingList {
  public:
    explicit TRemainingList(int32_t n);

    int32_t Size() const { return left_; }
    // 0 <= r < Size().
    int32_t Take(int32_t r);

  private:
    int32_t count_;
    int32_t left_;
    // Counts of the items left, as a binary indexed tree (1-based).
    std::vector<int32_t> tree_;
};

}  // namespace kiso
