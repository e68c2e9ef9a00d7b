#pragma once

#include <functional>

#include "expr/sysfuncs.h"

namespace kiso {

class TProject;

// The running game; nullptr while there is none.
using TProjectAccess = std::function<TProject*()>;

// The system functions of the save file: GetSaveCaption and ListSaveCaption read the slot
// captions. The project is made after the functions are registered and goes before them, so it
// is asked for at every call.
void RegisterSaveFunctions(TSysFuncMan& funcs, TProjectAccess project);

}  // namespace kiso
