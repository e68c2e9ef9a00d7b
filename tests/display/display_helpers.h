/*
 * Test helpers that build and reach controls the way scripts and save files do. Property reads and
 * writes go through the id dispatch with script values, so the usual type conversion applies.
 * NewControl and NewBox create components in the list's registry, then name, parent, place and
 * size them. PutControlBlock writes the bytes of a bare control block with the fields of the given
 * version.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "display/baselist.h"
#include "display/kitems.h"
#include "expr/values.h"
#include "support/le_bytes.h"

namespace kiso::testing {

// Property access the way scripts do it: through the dispatch with script values.
inline void SetInt(TKisoObject& object, int id, int32_t value) {
    // Wrapping the number in a script integer lets the dispatch convert it to the property's own
    // type.
    TParamInt param;
    param.SetInt(value);
    SetPropertyById(object, id, param);
}

inline void SetStr(TKisoObject& object, int id, std::string_view value) {
    TParamStr param;
    param.SetStr(value);
    SetPropertyById(object, id, param);
}

inline int32_t GetInt(const TKisoObject& object, int id) {
    return GetPropertyById(object, id).i;
}

inline std::string GetStr(const TKisoObject& object, int id) {
    return GetPropertyById(object, id).s;
}

// A registered control of the kind, named and placed in parent (nullptr: no parent).
inline TKisoControl& NewControl(TKisoBaseList& list, uint8_t kind, std::string_view name,
                                TKisoControl* parent, int32_t left = 0, int32_t top = 0,
                                int32_t width = 0, int32_t height = 0) {
    TKisoObject* object = list.CreateComponent(kind);
    EXPECT_NE(object, nullptr) << int(kind);
    TKisoControl& control = *object->AsControl();
    control.SetName(name);
    // With a null parent the control stays unparented, as a timer does.
    if (parent) control.SetParent(parent);
    control.SetLeft(left);
    control.SetTop(top);
    control.SetWidth(width);
    control.SetHeight(height);
    return control;
}

inline TKisoControl& NewBox(TKisoBaseList& list, std::string_view name, TKisoControl* parent,
                            int32_t left = 0, int32_t top = 0, int32_t width = 0,
                            int32_t height = 0) {
    return NewControl(list, LT_BOX, name, parent, left, top, width, height);
}

// A childless control block at (10, 20), w x h, everything else at rest, as the version wrote it.
inline void PutControlBlock(test::Bytes& b, const std::string& name, int32_t w, int32_t h,
                            int32_t version) {
    // Each version test adds fields; for example, version 103 writes neither the I32 here nor the
    // block at 551, while version 120 also writes the empty string at 548.
    b.Str(name).I32(0);
    if (version > 103) b.I32(0);
    if (version >= 120) b.Str("");
    // Left 10 and top 20, then the requested width and height.
    b.I32(10).I32(20).I32(w).I32(h).I32(0).I32(0).U8(0);
    if (version >= 130) b.I32(0).I32(0).I32(0).I32(0);
    if (version > 103) b.I32(0).I32(0).I32(0).I32(0).U8(0);
    b.U8(1).I32(0).I32(0).I32(0).I32(1).I32(1).U8(0).Str("").Str("");
    if (version > 101) b.Str("");
    for (int i = 0; i < 7; ++i)
        b.Str("");
    // Versions above 117 end the string list with one byte and five further empty strings before
    // the closing integer.
    if (version > 117) {
        b.U8(0);
        for (int i = 0; i < 5; ++i)
            b.Str("");
    }
    b.I32(0);
}

}  // namespace kiso::testing
