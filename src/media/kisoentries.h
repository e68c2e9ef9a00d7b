#pragma once

#include "medialib/kisolib.h"

namespace kiso {

// The media library's entry points, every one bound (TKisoLibrary binds them from libkiso.so).
struct TKisoEntries {
#define KISO_ENTRY_POINTER(result, name, parameters) result(*name) parameters = nullptr;
    KISO_LIBRARY_ENTRIES(KISO_ENTRY_POINTER)
#undef KISO_ENTRY_POINTER
};

}  // namespace kiso
