#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wipes/wipes.h"

namespace kiso {

// The grey map of a rule image: the first frame of the layered image of that name, read through
// the environment's files, tiled over width x height (row-major, top row first), inverted with
// reverse. A colour picture turns grey by its luma, (299 R + 587 G + 114 B) / 1000 rounded, which
// keeps every grey level as it is. No name, a missing file, one that cannot be read or one whose
// picture would take more than 64 MiB gives the all-white map (255 everywhere, reverse or not):
// every pixel then changes at once.
std::vector<uint8_t> LoadRuleMap(const TWipeEnvironment& environment, const std::string& name,
                                 int width, int height, bool reverse);

}  // namespace kiso
