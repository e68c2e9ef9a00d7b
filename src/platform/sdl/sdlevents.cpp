/*
 * Turns SDL events into the player's TWindowEvent values. TranslateEvent resets the event,
 * switches on the SDL type and hands each kind to a helper, which fills only the fields that kind
 * uses. Each function returns false for events the player ignores, and the caller then skips them.
 * Key codes come from VirtualKeyOf, so keys with no virtual-key code are dropped.
 */
#include "platform/sdl/sdlevents.h"

#include "platform/sdl/keymap.h"

namespace kiso::platform {
namespace {

using TKind = TWindowEvent::TKind;

// Only close and focus changes matter; resize, expose and other window events are not handled
// here.
bool TranslateWindowEvent(const SDL_WindowEvent& sdl, TWindowEvent& event) {
    switch (sdl.event) {
        case SDL_WINDOWEVENT_CLOSE:
            event.kind = TKind::Close;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            event.kind = TKind::Activate;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            event.kind = TKind::Deactivate;
            return true;
        default:
            return false;
    }
}

bool TranslateButton(const SDL_MouseButtonEvent& sdl, TWindowEvent& event) {
    // Only the left, right and middle buttons are reported; extra buttons give false.
    switch (sdl.button) {
        case SDL_BUTTON_LEFT:
            event.button = TWindowEvent::kLeft;
            break;
        case SDL_BUTTON_RIGHT:
            event.button = TWindowEvent::kRight;
            break;
        case SDL_BUTTON_MIDDLE:
            event.button = TWindowEvent::kMiddle;
            break;
        default:
            return false;
    }
    event.kind = sdl.type == SDL_MOUSEBUTTONDOWN ? TKind::MouseDown : TKind::MouseUp;
    event.x = sdl.x;
    event.y = sdl.y;
    return true;
}

bool TranslateWheel(const SDL_MouseWheelEvent& sdl, TWindowEvent& event) {
    // A flipped wheel reports reversed y, so it is negated here to keep one meaning for up.
    const int32_t steps = sdl.direction == SDL_MOUSEWHEEL_FLIPPED ? -sdl.y : sdl.y;
    // A purely horizontal scroll has y = 0 and is dropped.
    if (steps == 0) return false;
    event.kind = TKind::Wheel;
    // Only the sign is kept: a y of 3 becomes one step of +1, and a flipped y of 3 becomes -1.
    event.wheel = steps > 0 ? 1 : -1;
    return true;
}

bool TranslateKey(const SDL_KeyboardEvent& sdl, TWindowEvent& event) {
    event.key = VirtualKeyOf(sdl.keysym.sym);
    if (event.key == 0) return false;
    event.kind = sdl.type == SDL_KEYDOWN ? TKind::KeyDown : TKind::KeyUp;
    event.repeat = sdl.repeat != 0;
    // Either Alt key sets alt.
    event.alt = (sdl.keysym.mod & KMOD_ALT) != 0;
    return true;
}

}  // namespace

bool TranslateEvent(const SDL_Event& sdl, TWindowEvent& event) {
    // Resetting first means fields left over from a previous event of another kind never reach the
    // caller.
    event = TWindowEvent{};
    switch (sdl.type) {
        case SDL_QUIT:
            // Quitting the application and closing the window both arrive as Close.
            event.kind = TKind::Close;
            return true;
        case SDL_WINDOWEVENT:
            return TranslateWindowEvent(sdl.window, event);
        case SDL_MOUSEMOTION:
            event.kind = TKind::MouseMove;
            event.x = sdl.motion.x;
            event.y = sdl.motion.y;
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return TranslateButton(sdl.button, event);
        case SDL_MOUSEWHEEL:
            return TranslateWheel(sdl.wheel, event);
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return TranslateKey(sdl.key, event);
        default:
            return false;
    }
}

}  // namespace kiso::platform
