#pragma once

#include <cstdint>
#include <string>

#include "display/kitems.h"

namespace kiso {

class TBrimItem;

// Kind 23: a bar showing a value between min and max. Its picture is a strip of two cells, the
// value part and the loss part: a value that drops shows the part lost for PR_DELAY ms and then
// drains it, a value that rises fills up, both at the pace of the whole range in PR_DURATION ms.
class TKisoGauge : public TKisoControl {
  public:
    // Phases.
    static constexpr int32_t kStill = 0;
    static constexpr int32_t kDraining = 100;
    static constexpr int32_t kFilling = 200;

    explicit TKisoGauge(TKisoBaseList* owner) : TKisoControl(owner) {}
    ~TKisoGauge() override;
    uint8_t Kind() const override { return LT_GAUGE; }

    // The value held to [min, max].
    int32_t Value() const;
    int32_t Shown() const { return shown_; }
    int32_t Loss() const { return loss_; }
    int32_t Phase() const { return phase_; }
    bool Vertical() const { return orientation_ == 1; }

    bool Update() override;

    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

  protected:
    void DrawSelf(TCustomDIBX& surface, const TRect& clip) override;

  private:
    void SetPicture(const std::string& name);
    // The bar's size from the picture and the bar size, which the gauge takes as its own.
    void Resize();
    void SetValue(int32_t value);
    void SetRange(int32_t& field, int32_t value);
    void Finish();
    // The pixels along the bar that an amount of the range takes.
    int64_t Length(int64_t amount) const;
    // Cell c over [from, to) pixels from the start end.
    void DrawPart(TCustomDIBX& surface, int cell, int64_t from, int64_t to);

    std::string picture_;
    int32_t min_ = 0, max_ = 0, value_ = 0;
    int32_t alpha_ = 0;
    bool paused_ = false;
    uint8_t orientation_ = 0;
    int32_t duration_ = 0;
    int32_t delay_ = 0;
    TBrimItem* item_ = nullptr;
    int32_t bar_length_ = 0;
    int32_t shown_ = 0;
    int32_t loss_ = 0;
    int32_t phase_ = kStill;
    double accumulator_ = 0;
    int32_t delay_countdown_ = 0;
    bool reverse_ = false;
    int32_t bar_size_ = 0;
};

}  // namespace kiso
