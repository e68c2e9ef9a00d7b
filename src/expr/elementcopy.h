#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/extfloat.h"
#include "expr/sysfunc_args.h"
#include "expr/values.h"

namespace kiso {

// Elements read out of values in one kind and held apart, so that they can be written into a
// value after it has changed shape, even when they came from that same value (AddArray(a, a)
// appends a's elements as they were before the call).
class TElementCopy {
  public:
    // Elements held in this kind; a kind other than 1-4 holds nothing.
    explicit TElementCopy(uint8_t kind) : kind_(kind) {}

    // Appends src's elements first .. first + count - 1, converted; strings count against budget.
    void Read(const TCustomParam& src, int32_t first, int32_t count, TArrayTextBudget& budget);
    // Writes the elements held into dest from element `at` on.
    void Write(TCustomParam& dest, int32_t at) const;
    int32_t Count() const { return count_; }
    // The strings held (kind 4).
    std::vector<std::string>& Strings() { return strs_; }

  private:
    uint8_t kind_;
    int32_t count_ = 0;
    std::vector<int32_t> ints_;
    std::vector<Extended> floats_;
    std::vector<uint8_t> flags_;
    std::vector<std::string> strs_;
};

}  // namespace kiso
