#pragma once

// One component's save block read into a base list and written back, for the fuzz targets of the
// component kinds.
#include <cstdint>
#include <string>

#include "base/errors.h"
#include "display/baselist.h"

namespace kiso::fuzz {

// A component of the kind read from bytes, in the active base when `in_base`; nullptr (and the
// component released) when they do not load.
inline TKisoObject* LoadComponent(TKisoBaseList& list, uint8_t kind, const std::string& bytes,
                                  int32_t version, bool in_base) {
    TKisoObject* object = list.CreateComponent(kind);
    if (in_base) object->AsControl()->SetParent(&list.ActiveBase());
    TByteReader in(bytes, "save.dat");
    try {
        object->LoadFromStream(in, version);
    } catch (const EKisoError&) {
        list.Release(*object);
        return nullptr;
    }
    return object;
}

inline std::string SaveOf(const TKisoObject& object) {
    std::string bytes;
    TByteWriter out(bytes);
    object.SaveToStream(out);
    return bytes;
}

}  // namespace kiso::fuzz
