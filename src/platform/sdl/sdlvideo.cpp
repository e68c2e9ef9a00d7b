#include "platform/sdl/sdlvideo.h"

#include <SDL.h>

#include <string>

#include "base/cp932.h"
#include "base/errors.h"

namespace kiso::platform {

TSdlVideo::TSdlVideo() {
    // Frames are scaled pixel for pixel, as the original stretches them, and presented as soon
    // as they are drawn: the frame loop paces itself.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw EKisoError(Utf8ToCp932(std::string("no display: ") + SDL_GetError()));
    }
    // Neither the screen saver nor display power saving starts while a game runs.
    SDL_DisableScreenSaver();
}

TSdlVideo::~TSdlVideo() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

}  // namespace kiso::platform
