#pragma once

#include <cstdint>
#include <memory>

#include "platform/uifont.h"

namespace kiso::platform {

// The Japanese font of the player's own controls at a pixel size: IPAPGothic, else IPAGothic,
// found through fontconfig by exact family name (its substitutes may lack kana). nullptr when
// neither is installed.
std::unique_ptr<IUiFont> OpenUiFont(int32_t pixel_size);

}  // namespace kiso::platform
