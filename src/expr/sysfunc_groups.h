#pragma once

#include "base/rands.h"
#include "expr/store.h"
#include "expr/sysfuncs.h"

namespace kiso {

// The system functions that need nothing but values, variables and expressions, plugged into the
// dispatcher group by group. The functions of the other groups (components, files and dialogs,
// save captions, history, display modes, the database) come with the parts of the engine they
// work on; until then a call raises "NAME:この関数はまだ使えません".
void RegisterStringFunctions(TSysFuncMan& funcs);
// Random draws from random.
void RegisterMathFunctions(TSysFuncMan& funcs, TScriptRandom& random);
void RegisterArrayFunctions(TSysFuncMan& funcs);
void RegisterDateFunctions(TSysFuncMan& funcs);
void RegisterPathFunctions(TSysFuncMan& funcs);
// VarExists, AssignTemp and Calc work on params; Calc runs its text through funcs.
void RegisterVariableFunctions(TSysFuncMan& funcs, TParamCollection& params);

// Every group above. params, random and funcs must outlive the calls.
void RegisterValueFunctions(TSysFuncMan& funcs, TParamCollection& params, TScriptRandom& random);

}  // namespace kiso
