#include "platform/sdl/keymap.h"

#include <array>
#include <utility>

namespace kiso::platform {
namespace {

// Keys whose code is not in one of the runs below. Both Shift, Ctrl and Alt keys give the one
// code Windows reports for either side.
constexpr std::array<std::pair<SDL_Keycode, int32_t>, 49> kNamedKeys{{
    {SDLK_BACKSPACE, 0x08},    {SDLK_TAB, 0x09},         {SDLK_CLEAR, 0x0C},
    {SDLK_RETURN, 0x0D},       {SDLK_KP_ENTER, 0x0D},    {SDLK_LSHIFT, 0x10},
    {SDLK_RSHIFT, 0x10},       {SDLK_LCTRL, 0x11},       {SDLK_RCTRL, 0x11},
    {SDLK_LALT, 0x12},         {SDLK_RALT, 0x12},        {SDLK_PAUSE, 0x13},
    {SDLK_CAPSLOCK, 0x14},     {SDLK_ESCAPE, 0x1B},      {SDLK_SPACE, 0x20},
    {SDLK_PAGEUP, 0x21},       {SDLK_PAGEDOWN, 0x22},    {SDLK_END, 0x23},
    {SDLK_HOME, 0x24},         {SDLK_LEFT, 0x25},        {SDLK_UP, 0x26},
    {SDLK_RIGHT, 0x27},        {SDLK_DOWN, 0x28},        {SDLK_PRINTSCREEN, 0x2C},
    {SDLK_INSERT, 0x2D},       {SDLK_DELETE, 0x2E},      {SDLK_HELP, 0x2F},
    {SDLK_LGUI, 0x5B},         {SDLK_RGUI, 0x5C},        {SDLK_APPLICATION, 0x5D},
    {SDLK_KP_0, 0x60},         {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_KP_PLUS, 0x6B},
    {SDLK_KP_MINUS, 0x6D},     {SDLK_KP_PERIOD, 0x6E},   {SDLK_KP_DIVIDE, 0x6F},
    {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},  {SDLK_SEMICOLON, 0xBA},
    {SDLK_EQUALS, 0xBB},       {SDLK_COMMA, 0xBC},       {SDLK_MINUS, 0xBD},
    {SDLK_PERIOD, 0xBE},       {SDLK_SLASH, 0xBF},       {SDLK_BACKQUOTE, 0xC0},
    {SDLK_LEFTBRACKET, 0xDB},  {SDLK_BACKSLASH, 0xDC},   {SDLK_RIGHTBRACKET, 0xDD},
    {SDLK_QUOTE, 0xDE},
}};

// Keys that come in runs with consecutive codes on both sides.
struct TKeyRun {
    SDL_Keycode first;
    SDL_Keycode last;
    int32_t first_code;
};

constexpr std::array<TKeyRun, 5> kKeyRuns{{
    {SDLK_a, SDLK_z, 0x41},        // A-Z
    {SDLK_0, SDLK_9, 0x30},        // 0-9
    {SDLK_KP_1, SDLK_KP_9, 0x61},  // numeric pad 1-9
    {SDLK_F1, SDLK_F12, 0x70},     // F1-F12
    {SDLK_F13, SDLK_F24, 0x7C},    // F13-F24
}};

}  // namespace

int32_t VirtualKeyOf(SDL_Keycode key) {
    for (const auto& [sdl, code] : kNamedKeys) {
        if (sdl == key) return code;
    }
    for (const TKeyRun& run : kKeyRuns) {
        if (key >= run.first && key <= run.last) return run.first_code + (key - run.first);
    }
    return 0;
}

}  // namespace kiso::platform
