#pragma once

#include "wipes/wipes.h"

namespace kiso {

// 15: the old picture breaks into ever larger blocks, the new one shows through them at the
// largest, and comes out of its own blocks. A picture is shown in blocks by stretching it into a
// small corner of a work surface and that corner back over the frame.
class TWipeMosaic : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;

  protected:
    void OnPrepare() override;
    void Compose() override;

  private:
    // The frame's size and depth; only the top-left corner is used.
    TDIBX work_{0, 0, 32};
};

}  // namespace kiso
