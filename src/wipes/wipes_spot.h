#pragma once

#include <vector>

#include "wipes/wiperows.h"
#include "wipes/wipes.h"

namespace kiso {

// 18: a white ring spreads from the centre (with reverse: from the far corners inwards): ahead of
// it the old picture, behind it the new one.
class TWipeSpot : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;

  protected:
    // The distance map is built here rather than at creation, so that it sees the reverse flag.
    void OnPrepare() override;
    void Compose() override;

  private:
    // The distance of every pixel (row-major, top row first).
    std::vector<uint16_t> distance_;
    int32_t full_ = 0;
    wiperows::TPickAndLight rows_;
};

}  // namespace kiso
