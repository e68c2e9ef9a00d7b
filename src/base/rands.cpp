/*
 * Implements both linear congruential generators, with all state arithmetic unsigned so that it
 * wraps at 32 bits.
 */
#include "base/rands.h"

#include <cstddef>
#include <numeric>

namespace kiso {

int32_t TKsRandom::Next() {
    state_ = state_ * 5u + static_cast<uint32_t>(increment_);
    return static_cast<int32_t>(state_);
}

void TKsRandom::Reset(int32_t n) {
    pool_.resize(n > 0 ? static_cast<size_t>(n) : 0);
    std::iota(pool_.begin(), pool_.end(), 0);
}

int32_t TKsRandom::Draw() {
    const auto state = static_cast<uint32_t>(Next());
    if (pool_.empty()) return -1;
    const size_t i = state % pool_.size();
    const int32_t value = pool_[i];
    // Erasing keeps the remaining entries in order, and later draws depend on it: with increment
    // 1, Reset(3) draws 1, 0, 2 (states 1, 6, 31).
    pool_.erase(pool_.begin() + static_cast<std::ptrdiff_t>(i));
    return value;
}

int32_t TScriptRandom::Next(int32_t n) {
    seed_ = seed_ * 134775813u + 1u;
    if (n <= 0) return 0;
    const uint64_t product = uint64_t{seed_} * static_cast<uint32_t>(n);
    return static_cast<int32_t>(product >> 32);
}

double TScriptRandom::NextReal() {
    seed_ = seed_ * 134775813u + 1u;
    // The largest result is (2^32 - 1) / 2^32, so 1 is never reached.
    return seed_ / 4294967296.0;
}

}  // namespace kiso
