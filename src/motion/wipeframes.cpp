/*
 * Reads a wipe track's record; the track drives no component.
 */
#include "motion/wipeframes.h"

#include "display/props.h"

namespace kiso {

uint8_t TWipeFrameList::ComponentKind() const {
    return LT_NONE;
}

void TWipeFrameList::VisitRecord(TFieldVisitor& fields) {
    fields.Bytes("wipe", {&WipeKind});
    // Without field 101, only the kind is read.
    if (!fields.Has(101)) return;
    fields.Text("mask", MaskName);
    fields.Ints("params", {&Param0, &Param1});
    fields.Bytes("reverse", {&Reverse});
}

}  // namespace kiso
