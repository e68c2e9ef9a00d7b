#pragma once

#include "render/dibx.h"

namespace kiso {

// A box blur of the given radius over every channel of a 15, 16 or 32-bit surface, across and
// then down; the window is cut at the edges by repeating the edge pixels, so a picture of one
// colour stays as it is. Radius 0 leaves the surface alone.
void BoxBlur(TCustomDIBX& surface, int radius);

}  // namespace kiso
