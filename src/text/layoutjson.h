#pragma once

#include <string>

#include "text/kswords.h"

namespace kiso {

// The pages of a layout as JSON (kisotool text-layout): rows with their bands and glyphs with
// their kind, position on the text surface, size, and for characters the code and the text.
std::string LayoutJson(const TWdPages& pages);

}  // namespace kiso
