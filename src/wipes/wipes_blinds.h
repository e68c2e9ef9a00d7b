#pragma once

#include "wipes/wipes.h"

namespace kiso {

// 2: vertical slats p0 pixels wide open across, with a soft edge p1 wide.
class TWipeBlindH : public TWipeMask {
  public:
    using TWipeMask::TWipeMask;

  protected:
    int MaskHeight() const override { return Height() > 0 ? 1 : 0; }
    bool UpdateMask() override;
};

// 3: horizontal slats p0 pixels high.
class TWipeBlindV : public TWipeMask {
  public:
    using TWipeMask::TWipeMask;

  protected:
    // p0 rows, or the frame's height when it is lower: rows past it are never reached.
    int MaskHeight() const override;
    bool UpdateMask() override;
};

// 4: the columns open in an interleaved order, blocks of p0, soft edge p1.
class TWipeCurtainH : public TWipeOrderHMask {
  public:
    using TWipeOrderHMask::TWipeOrderHMask;

  protected:
    void PrepareMask() override;
    bool UpdateMask() override;
};

// 5: the same on rows.
class TWipeCurtainV : public TWipeOrderVMask {
  public:
    using TWipeOrderVMask::TWipeOrderVMask;

  protected:
    void PrepareMask() override;
    bool UpdateMask() override;
};

}  // namespace kiso
