#pragma once

#include <vector>

#include "wipes/wipes.h"

namespace kiso {

// 24: a saw-tooth ripple band p0 high runs out from the centre, leaving the new picture behind
// it. The tables cover the top-left quarter; the other quarters are its mirror images. A frame of
// odd width or height has a middle column or row of its own, which the quarter takes in and which
// has no mirror image (it would be itself), so that no pixel is left as it was.
class TWipeRipple : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;

    // Setting parameter 0 rebuilds the wave.
    void SetParam(int index, int32_t value) override;

  protected:
    void OnPrepare() override;
    void Compose() override;

  private:
    struct TCell {
        int32_t distance;
        int32_t cos, sin;  // of the direction from the centre, times 65536, rounded
    };

    void BuildWave();
    template <class P>
    void ComposeAs(int64_t f);

    int half_w_ = 0, half_h_ = 0;
    // Quarter columns and rows, the middle lines of odd frames included.
    int quarter_w_ = 0, quarter_h_ = 0;
    int32_t band_ = 0;
    std::vector<TCell> cells_;
    std::vector<int32_t> wave_;
};

}  // namespace kiso
