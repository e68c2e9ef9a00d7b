#pragma once

#include "expr/sysfuncs.h"
#include "history/histories.h"

namespace kiso {

// GetHistoryCount, GetHistoryMaxCount and SetHistoryMaxCount, on the format named by their first
// argument. formats must outlive the calls.
void RegisterHistoryFunctions(TSysFuncMan& funcs, TKisoHistoryFormatManager& formats);

}  // namespace kiso
