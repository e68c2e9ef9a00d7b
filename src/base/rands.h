#pragma once

#include <cstdint>
#include <vector>

namespace kiso {

// The small deterministic generator behind archive-name scrambling and shuffled image rows:
// state := state * 5 + increment, wrapping at 32 bits. The same increment always gives the same
// sequence, which stored data depends on.
class TKsRandom {
  public:
    explicit TKsRandom(int32_t increment) : increment_(increment) {}

    int32_t Next();
    // Fills the pool with 0 .. n-1.
    void Reset(int32_t n);
    // Removes and returns a pool entry chosen by the next state; drawing n times after Reset(n)
    // gives a permutation of 0 .. n-1. An empty pool gives -1 (the state still advances).
    int32_t Draw();

    int32_t PoolSize() const { return static_cast<int32_t>(pool_.size()); }

  private:
    int32_t increment_;
    uint32_t state_ = 0;
    std::vector<int32_t> pool_;
};

// The engine's one generator of chance: the script function Random draws from it, and so do the
// effects and transitions that scatter particles or pieces, so that a run started from a known
// seed plays back the same. seed := seed * 134775813 + 1 (wrapping at 32 bits), and a draw for n
// is the high half of the 64-bit product of the new seed and n taken as unsigned.
class TScriptRandom {
  public:
    void SetSeed(uint32_t seed) { seed_ = seed; }
    uint32_t Seed() const { return seed_; }
    // 0 <= r < n for n > 0; a range n <= 0 gives 0 (the seed still moves on).
    int32_t Next(int32_t n);
    // 0 <= r < 1: the next seed over 2^32.
    double NextReal();

  private:
    uint32_t seed_ = 0;
};

}  // namespace kiso
