#pragma once

#include <cstdint>
#include <string>

#include "base/extfloat.h"
#include "display/kitems.h"
#include "expr/values.h"

namespace kiso {

// PropMotion types: linear, slow start, slow end.
inline constexpr uint8_t MT_NORMAL = 0;
inline constexpr uint8_t MT_INC = 1;
inline constexpr uint8_t MT_DEC = 2;

// Kind 26: moves one property of another component from the value it has at the motion's first
// update to an end value over a duration, along one of three curves, writing it once per update;
// then, having written the end value, goes away. It goes away too, without writing, when its
// target is not there or it has no property.
class TKisoPropMotion : public TKisoComponent {
  public:
    using TKisoComponent::TKisoComponent;
    uint8_t Kind() const override { return LT_PROPMOTION; }

    // What the motion command sets.
    void SetTargetName(std::string name) { target_name_ = std::move(name); }
    void SetPropertyId(uint8_t id) { property_ = id; }
    void SetEndValue(Extended value) { end_value_ = value; }
    void SetDuration(int32_t ms) { duration_ = ms; }
    void SetMotionType(uint8_t type) { motion_type_ = type; }

    bool Update() override;
    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

  private:
    static constexpr uint8_t kNoProperty = 255;

    // Finds the target by name at the first update; false when the motion has nothing to move.
    bool FindTarget();
    // The value at the elapsed time; at the end, the end value and `last` set.
    Extended ValueNow(bool& last) const;

    Extended end_value_ = 0;
    int32_t duration_ = 0;
    std::string target_name_;
    int32_t target_ = 0;  // handle; 0 until looked up
    uint8_t property_ = kNoProperty;
    uint8_t motion_type_ = MT_NORMAL;
    int32_t elapsed_ = 0;
    Extended start_value_ = 0;
    bool paused_ = false;
    // The target's property passes through it as a float, converted by its setter's rules.
    TParamFloat holder_;
};

}  // namespace kiso
