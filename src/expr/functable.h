#pragma once

#include <cstdint>
#include <string_view>

namespace kiso {

// One row of the system-function table: what the compiler checks and the kind of the result
// temporary the evaluator creates.
struct TSysFuncInfo {
    const char* name;
    int32_t min_args;
    int32_t max_args;     // -1: no bound
    uint8_t result_kind;  // PT_NONE for GetProp, whose result takes the property's kind
};

inline constexpr int kSysFuncCount = 155;
inline constexpr uint8_t kGetPropFuncNo = 2;

// The row of function number no (0-154).
const TSysFuncInfo& SysFuncInfo(uint8_t no);
// The number of the function with exactly this name (case-sensitive), or -1.
int FindSysFunc(std::string_view name);

}  // namespace kiso
