/*
 * Runs each value-only registration group in turn against one dispatcher; only the math and
 * variable groups receive the random source and the parameter collection.
 */
#include "expr/sysfunc_groups.h"

namespace kiso {

void RegisterValueFunctions(TSysFuncMan& funcs, TParamCollection& params, TScriptRandom& random) {
    RegisterStringFunctions(funcs);
    RegisterMathFunctions(funcs, random);
    RegisterArrayFunctions(funcs);
    RegisterDateFunctions(funcs);
    RegisterPathFunctions(funcs);
    RegisterVariableFunctions(funcs, params);
}

}  // namespace kiso
