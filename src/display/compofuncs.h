#pragma once

#include "display/baselist.h"
#include "expr/sysfuncs.h"

namespace kiso {

// The system functions that read and change components, working on the registry bases: GetProp,
// SetProp, GetCheck, SetCheck, Exists, ListCompo, ToClientX/Y, ToScreenX/Y, InPrimary, InCabinet
// and IndexOfMenu, and the kind GetProp's result takes. A component that is not there makes a
// function write no result unless it has its own answer for that case. bases must outlive the
// calls.
void RegisterComponentFunctions(TSysFuncMan& funcs, TKisoBaseList& bases);

// A property's value into a variable, by the variable's own setter for the property's type
// (GetProp, as a function and as a command).
void StorePropertyValue(TParamCollectionItem& dest, const TPropValue& value);

}  // namespace kiso
