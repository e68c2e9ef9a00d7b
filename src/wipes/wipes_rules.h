#pragma once

#include <vector>

#include "render/spans.h"
#include "wipes/wiperows.h"
#include "wipes/wipes.h"

namespace kiso {

// 19: the rule image (a grey map named by the rule text) decides where the new picture comes
// first: bright areas first, with a soft band 256 levels wide.
class TWipeShadow : public TWipeMask {
  public:
    using TWipeMask::TWipeMask;

  protected:
    void PrepareMask() override;
    bool UpdateMask() override;

  private:
    std::vector<uint8_t> rule_;
};

// 20 and 21: every pixel passes from the old picture through white (black) to the new one, in the
// order of the rule image, bright areas first.
class TWipeShadowWhite : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;

  protected:
    void OnPrepare() override;
    void Compose() override;
    // Lightening for white, darkening for black.
    virtual TFillOp Light() const { return TFillOp::Add; }

  private:
    std::vector<uint8_t> rule_;
    wiperows::TPickAndLight rows_;
};

class TWipeShadowBlack : public TWipeShadowWhite {
  public:
    using TWipeShadowWhite::TWipeShadowWhite;

  protected:
    TFillOp Light() const override { return TFillOp::Sub; }
};

}  // namespace kiso
