#pragma once

#include <SDL_keycode.h>

#include <cstdint>

namespace kiso::platform {

// The Windows virtual-key code scripts know for an SDL key, or 0 for a key without one.
int32_t VirtualKeyOf(SDL_Keycode key);

}  // namespace kiso::platform
