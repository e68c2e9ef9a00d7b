// Component functions: scripts reach components by name, never by pointer, so every function
// looks its component up first (FindComponent, or FindContainer where only a visual component
// can answer) and does nothing when the name matches nothing.
#include "display/compofuncs.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/stringlists.h"
#include "display/kitems.h"
#include "display/props.h"
#include "expr/store.h"
#include "expr/sysfunc_args.h"
#include "expr/sysfunc_text.h"

namespace kiso {
namespace {

// A property identifier is one byte: a script's number is cut to its low byte, the byte the
// dispatcher chose GetProp's result kind by.
uint8_t PropertyId(const TCallArgs& a) {
    return static_cast<uint8_t>(a.Int(1) & 0xFF);
}

uint8_t ValueKind(TPropType type) {
    switch (type) {
        case TPropType::Float:
            return PT_FLOAT;
        case TPropType::Bool:
            return PT_BOOL;
        case TPropType::Str:
            return PT_STR;
        default:
            return PT_INT;
    }
}

// Screen and client coordinates differ by the control's screen position. The sum wraps as 32-bit
// arithmetic does. A component without a place on the screen (a timer, a sound) converts
// nothing, like one that does not exist.
TFunctionBody Converter(TKisoBaseList& bases, bool horizontal, bool to_screen) {
    return [&bases, horizontal, to_screen](TParamCollectionItem& dest, TCallArgs& a) {
        const uint32_t point = static_cast<uint32_t>(a.Int(1));
        const TKisoObject* object = bases.FindComponent(a.Str(0));
        const TKisoControl* control = object ? object->AsControl() : nullptr;
        if (!control) return dest.SetInt(static_cast<int32_t>(point));
        const uint32_t origin =
            static_cast<uint32_t>(horizontal ? control->GetScreenLeft() : control->GetScreenTop());
        dest.SetInt(static_cast<int32_t>(to_screen ? point + origin : point - origin));
    };
}

void ListCompo(TKisoBaseList& bases, TParamCollectionItem& dest, TCallArgs& a) {
    int32_t kind = a.Int(1, 0);
    if (kind > LT_CABINET) kind = 0;
    // The parent filter only thins out the registry walk, so the names keep registry order rather
    // than the parent's child order; a parent name that matches nothing keeps nothing.
    const bool by_parent = a.Has(2);
    const TKisoObject* parent = by_parent ? bases.FindComponent(a.Str(2)) : nullptr;
    std::vector<std::string> names;
    TArrayTextBudget budget;
    if (!by_parent || parent) {
        for (const TKisoObject* object : bases.Objects()) {
            if (kind != 0 && object->Kind() != kind) continue;
            if (by_parent) {
                const TKisoControl* control = object->AsControl();
                if (!control || control->Parent() != parent) continue;
            }
            budget.AddElement(object->Name());
            names.push_back(object->Name());
        }
    }
    TCustomParam& target = a.Out(0);
    if (names.empty()) {
        target.MakeScalar();
        target.SetStr("");
    } else {
        const std::array<int32_t, 1> sizes = {static_cast<int32_t>(names.size())};
        target.SetDims(sizes);
        for (size_t i = 0; i < names.size(); ++i)
            target.SetStrAt(static_cast<int32_t>(i), names[i]);
    }
    dest.SetInt(static_cast<int32_t>(names.size()));
}

// The container a0 names, for the position queries: none for the empty name, which would
// otherwise stand for the active base.
TKisoControl* NamedContainer(TKisoBaseList& bases, const TCallArgs& a) {
    const std::string name = a.Str(0);
    return name.empty() ? nullptr : bases.FindContainer(name);
}

}  // namespace

void RegisterComponentFunctions(TSysFuncMan& funcs, TKisoBaseList& bases) {
    funcs.SetPropertyKinds(
        [](int32_t id) { return ValueKind(PropInfo(static_cast<uint8_t>(id & 0xFF)).type); });
    RegisterFunctions(
        funcs, {
                   {"GetProp",
                    [&bases](TParamCollectionItem& dest, TCallArgs& a) {
                        const TKisoObject* object = bases.FindComponent(a.Str(0));
                        if (object)
                            StorePropertyValue(dest, GetPropertyById(*object, PropertyId(a)));
                    }},
                   {"SetProp",
                    [&bases](TParamCollectionItem&, TCallArgs& a) {
                        TKisoObject* object = bases.FindComponent(a.Str(0));
                        if (object) SetPropertyById(*object, PropertyId(a), a.Value(2));
                    }},
                   {"GetCheck",
                    [&bases](TParamCollectionItem& dest, TCallArgs& a) {
                        const TKisoObject* object = bases.FindComponent(a.Str(0));
                        if (object) dest.SetFlag(object->GetItemChecked(a.Int(1)) ? 1 : 0);
                    }},
                   {"SetCheck",
                    [&bases](TParamCollectionItem&, TCallArgs& a) {
                        TKisoObject* object = bases.FindComponent(a.Str(0));
                        if (object) object->SetItemChecked(a.Int(1), a.Flag(2));
                    }},
                   {"Exists",
                    [&bases](TParamCollectionItem& dest, TCallArgs& a) {
                        const std::string name = a.Str(0);
                        dest.SetFlag(!name.empty() && bases.FindComponent(name) ? 1 : 0);
                    }},
                   {"ListCompo", [&bases](TParamCollectionItem& dest,
                                          TCallArgs& a) { ListCompo(bases, dest, a); }},
                   {"ToClientX", Converter(bases, true, false)},
                   {"ToClientY", Converter(bases, false, false)},
                   {"ToScreenX", Converter(bases, true, true)},
                   {"ToScreenY", Converter(bases, false, true)},
                   {"InPrimary",
                    [&bases](TParamCollectionItem& dest, TCallArgs& a) {
                        TKisoControl* control = NamedContainer(bases, a);
                        dest.SetFlag(control && control->GetBase() == &bases.ActiveBase() &&
                                             !control->IsInCabinet()
                                         ? 1
                                         : 0);
                    }},
                   {"InCabinet",
                    [&bases](TParamCollectionItem& dest, TCallArgs& a) {
                        const TKisoControl* control = NamedContainer(bases, a);
                        dest.SetFlag(control && control->IsInCabinet() ? 1 : 0);
                    }},
                   {"IndexOfMenu",
                    [&bases](TParamCollectionItem& dest, TCallArgs& a) {
                        dest.SetInt(-1);
                        const TKisoObject* object = bases.FindComponent(a.Str(0));
                        if (!object) return;
                        const std::string text = TrimControls(GetPropertyById(*object, PR_TEXT).s);
                        const std::string wanted = a.Str(1);
                        const std::vector<std::string_view> lines = SplitLines(text);
                        for (size_t i = 0; i < lines.size(); ++i) {
                            if (CompareFolded(lines[i], wanted) == 0)
                                return dest.SetInt(static_cast<int32_t>(i));
                        }
                    }},
               });
}

}  // namespace kiso
