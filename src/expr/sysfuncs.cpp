/*
 * Dispatches system functions by number through a table that Register fills, and gives the result
 * kind of a call; for GetProp that kind depends on its property id.
 */
#include "expr/sysfuncs.h"

#include "expr/raise.h"

namespace kiso {

namespace {
constexpr int32_t kMaxPropertyId = 162;
}

void TSysFuncMan::Register(uint8_t no, TSysFunction function) {
    if (no < kSysFuncCount) functions_[no] = std::move(function);
}

void TSysFuncMan::CallFunction(TParamCollectionItem& dest, uint8_t no, TSysFuncArgs args) const {
    if (no >= kSysFuncCount) return;
    const TSysFunction& function = functions_[no];
    if (!function) Raise("", SysFuncInfo(no).name, ":この関数はまだ使えません");
    function(dest, args);
}

uint8_t TSysFuncMan::ResultKind(uint8_t no, TSysFuncArgs args) const {
    if (no != kGetPropFuncNo) return SysFuncInfo(no).result_kind;
    const int32_t id = args.size() > 1 ? args[1]->GetInt() : 0;
    // Only the low byte is checked, so an id of 0x1A3 has low byte 163 and raises.
    if ((id & 0xFF) > kMaxPropertyId) Raise("GetPropの引数が違います");
    return property_kinds_ ? property_kinds_(id) : PT_INT;
}

}  // namespace kiso
