#pragma once

#include <string>

#include "render/brims.h"

namespace kiso {

// Writes a frame list as a version-106 layered image: zlib-compressed rows in storage order, no
// tiles, no scrambling, no region lists. Each frame's layers are written as they are; a frame
// without layers is written as one visible, opaque layer of its picture (with its alpha picture,
// if any, as the layer's alpha channel).
std::string WriteBrim(const TBrimFrameList& list);

}  // namespace kiso
