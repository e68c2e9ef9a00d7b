#pragma once

#include <cstdint>

#include "display/kitems.h"
#include "render/dibxwave.h"

namespace kiso {

// Kind 19: a container whose children are drawn with every row shifted sideways by a sine that
// runs down the rows (PR_WAVELEN rows a wave, PR_AMP pixels) and moves with time (PR_DELAY ms
// for 256 phase steps).
class TKisoWave : public TKisoControl {
  public:
    explicit TKisoWave(TKisoBaseList* owner) : TKisoControl(owner) {}
    uint8_t Kind() const override { return LT_WAVE; }

    int32_t Phase() const { return phase_; }
    const std::vector<int32_t>& RowOffsets() { return wave_.RowOffsets(); }

    void SetWidth(int32_t v) override;
    void SetHeight(int32_t v) override;
    void InvalidateFromChild(TRect& r) const override;
    void Draw(TCustomDIBX& surface) override;
    bool Update() override;

    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

  private:
    static constexpr int32_t kMaxSide = 16384;

    void ResizeWave();
    // The row offsets of the current phase; true when any changed.
    bool ComputeOffsets();

    TDIBXWave wave_;
    int32_t amplitude_ = 10;
    int32_t wave_length_ = 200;
    int32_t phase_ = 0;
    int64_t accumulator_ = 0;
    int32_t period_ = 2000;
    bool paused_ = false;
};

}  // namespace kiso
