#pragma once

#include <cstdint>
#include <memory>

#include "display/kitems.h"

namespace kiso {

// A visual kind whose own picture and behaviour come later: it takes part in the tree, the
// geometry, input and events like every control, keeps the properties of its kind so scripts
// read back what they wrote, and draws nothing of its own.
class TKisoStoredControl : public TKisoControl {
  public:
    TKisoStoredControl(TKisoBaseList* owner, uint8_t kind) : TKisoControl(owner), kind_(kind) {}
    uint8_t Kind() const override { return kind_; }

  private:
    uint8_t kind_;
};

// A new component of the kind code, or nullptr for a code without a class.
std::unique_ptr<TKisoObject> NewComponent(TKisoBaseList* owner, uint8_t kind);

}  // namespace kiso
