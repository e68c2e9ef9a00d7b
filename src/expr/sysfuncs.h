#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "expr/functable.h"
#include "expr/values.h"

namespace kiso {

class TParamCollectionItem;

// The arguments of a call: the operation's operand values in source order. A literal is a typed
// value; a variable is a linked reference, through which a function may write the caller's
// variable.
using TSysFuncArgs = std::span<const std::unique_ptr<TCustomParam>>;
// A system function writes its result into dest with a scalar setter (or leaves it as created).
using TSysFunction = std::function<void(TParamCollectionItem& dest, TSysFuncArgs args)>;

// The system-function dispatcher (SysFuncMan). The functions themselves are plugged in by the
// parts of the engine they need; calling one that is not there raises a script error.
class TSysFuncMan {
  public:
    void Register(uint8_t no, TSysFunction function);
    // The property kind GetProp's result takes, by property id (the component model's table).
    void SetPropertyKinds(std::function<uint8_t(int32_t id)> kinds) {
        property_kinds_ = std::move(kinds);
    }

    // Runs function no; a number above 154 does nothing.
    void CallFunction(TParamCollectionItem& dest, uint8_t no, TSysFuncArgs args) const;
    // The kind of the temporary a call's result goes to. Raises "GetPropの引数が違います" for a
    // GetProp property id whose low byte is above 162.
    uint8_t ResultKind(uint8_t no, TSysFuncArgs args) const;

  private:
    std::array<TSysFunction, kSysFuncCount> functions_;
    std::function<uint8_t(int32_t)> property_kinds_;
};

}  // namespace kiso
