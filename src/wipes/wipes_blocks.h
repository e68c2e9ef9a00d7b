#pragma once

#include <vector>

#include "base/rect.h"
#include "wipes/wipes.h"

namespace kiso {

// 37: square blocks of p0 pixels turn to the new picture one after another along an inward
// clockwise spiral (with reverse: from the centre outwards).
//
// The walk ends as soon as one of its turns leaves the area still to cover empty.
class TWipeBlockCoil : public TWipeMask {
  public:
    using TWipeMask::TWipeMask;

    const std::vector<TRect>& Blocks() const { return blocks_; }

  protected:
    void PrepareMask() override;
    bool UpdateMask() override;
    // The side of a block: min(width, height, max(10, p0)), stored back as p0; 0 for an empty
    // frame, which has no blocks.
    int32_t BlockSide();
    virtual std::vector<TRect> Order(int32_t side);
    // The blocks first..last (inclusive) are shown, in the order.
    virtual void ShownRange(int64_t& first, int64_t& last) const;

  private:
    std::vector<TRect> blocks_;
    // The range painted into the mask last; first > last: none.
    int64_t painted_first_ = 0, painted_last_ = -1;
};

// 38: the blocks in a random order: the blocks in rows from the top-left, then taken out one by
// one at random places of those left, drawing from the scripts' generator.
class TWipeBlockRandom : public TWipeBlockCoil {
  public:
    using TWipeBlockCoil::TWipeBlockCoil;

  protected:
    std::vector<TRect> Order(int32_t side) override;
    void ShownRange(int64_t& first, int64_t& last) const override;
};

}  // namespace kiso
