#pragma once

#include <string>

#include "motion/framelist.h"

namespace kiso {

// Kind 3: a screen transition between the two pages of a cinema's base list, run over the
// track's frames.
class TWipeFrameList : public TCustomFrameList {
  public:
    uint8_t KindByte() const override { return 3; }
    uint8_t ComponentKind() const override;
    void Compute(int32_t /*elapsed*/, TFrameProps& /*out*/) const override {}

    uint8_t WipeKind = 0;
    std::string MaskName;
    int32_t Param0 = 0, Param1 = 0;
    uint8_t Reverse = 0;

  protected:
    void VisitRecord(TFieldVisitor& fields) override;
};

}  // namespace kiso
