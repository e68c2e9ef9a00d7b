#pragma once

#include <SDL_events.h>

#include "platform/window.h"

namespace kiso::platform {

// The window event an SDL event stands for; false for events the player does not use.
bool TranslateEvent(const SDL_Event& sdl, TWindowEvent& event);

}  // namespace kiso::platform
