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

// A property's value into a variable or a value, by its own setter for the property's type
// (GetProp, as a function and as a command; a property motion's float holder).
template <class Dest>
void StorePropertyValue(Dest& dest, const TPropValue& value) {
    switch (value.type) {
        case TPropType::Float:
            return dest.SetFloat(value.f);
        case TPropType::Bool:
            return dest.SetFlag(value.i != 0 ? 1 : 0);
        case TPropType::Str:
            return dest.SetStr(value.s);
        default:
            return dest.SetInt(value.i);
    }
}

}  // namespace kiso
