#pragma once

#include "medialib/kisolib.h"

// Inside the library: every entry point exported with C linkage, nothing else visible.
#define KISO_EXPORT_DECLARATION(result, name, parameters) \
    extern "C" __attribute__((visibility("default"))) result name parameters;
KISO_LIBRARY_ENTRIES(KISO_EXPORT_DECLARATION)
#undef KISO_EXPORT_DECLARATION
