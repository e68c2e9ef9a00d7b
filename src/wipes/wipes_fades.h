#pragma once

#include "render/spans.h"
#include "wipes/wipes.h"

namespace kiso {

// 1: cross-fade; the new picture also slides from (p0, p1) to (0, 0).
class TWipeFade : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;

  protected:
    void Compose() override;
};

// 12 and 13: fade the old picture to white (black), then the new one from it.
class TWipeWhite : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;

  protected:
    void Compose() override;
    // FillRectAdd for white, FillRectSub for black.
    virtual TFillOp Light() const { return TFillOp::Add; }
};

class TWipeBlack : public TWipeWhite {
  public:
    using TWipeWhite::TWipeWhite;

  protected:
    TFillOp Light() const override { return TFillOp::Sub; }
};

// 14: the new picture with a white flash fading out.
class TWipeFlash : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;

  protected:
    void Compose() override;
};

}  // namespace kiso
