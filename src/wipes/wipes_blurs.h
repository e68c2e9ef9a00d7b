#pragma once

#include "render/spans.h"
#include "wipes/wipes.h"

namespace kiso {

// 25 and 26: the old picture blurs, fades to white (black) and back, and the new picture comes
// out of its blur. The blurred copies (radius min(width, height) div 20) are made at the first
// step, after the bases have drawn the pictures they copy.
class TWipeBlurWhite : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;

  protected:
    void OnPrepare() override { blurred_ = false; }
    void Compose() override;
    virtual TFillOp Light() const { return TFillOp::Add; }

  private:
    TDIBX blurred_old_{0, 0, 32};
    TDIBX blurred_new_{0, 0, 32};
    bool blurred_ = false;
};

class TWipeBlurBlack : public TWipeBlurWhite {
  public:
    using TWipeBlurWhite::TWipeBlurWhite;

  protected:
    TFillOp Light() const override { return TFillOp::Sub; }
};

}  // namespace kiso
