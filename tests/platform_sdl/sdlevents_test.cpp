/*
 * Checks how SDL events become the platform's TWindowEvent. VirtualKeyOf maps an SDL keycode to an
 * integer key code. TranslateEvent fills a TWindowEvent from an SDL_Event and returns false for
 * events it does not report. The tests build zero-initialised SDL_Event unions by hand and set
 * only the fields the translation reads. One TWindowEvent is reused across calls, so each check
 * reads fields written by the most recent successful call.
 */
#include "platform/sdl/sdlevents.h"

#include <gtest/gtest.h>

#include "platform/sdl/keymap.h"

namespace kiso::platform {
namespace {

using TKind = TWindowEvent::TKind;

TEST(KeyMap, WindowsCodesOfSdlKeys) {
    // Each pair is a keycode and the code VirtualKeyOf must return. Left and right modifiers share
    // one code, as do Return and keypad Enter. SDLK_UNKNOWN and SDLK_MUTE expect 0.
    const std::pair<SDL_Keycode, int32_t> cases[] = {
        {SDLK_a, 0x41},       {SDLK_z, 0x5A},         {SDLK_0, 0x30},      {SDLK_9, 0x39},
        {SDLK_RETURN, 0x0D},  {SDLK_KP_ENTER, 0x0D},  {SDLK_ESCAPE, 0x1B}, {SDLK_SPACE, 0x20},
        {SDLK_LEFT, 0x25},    {SDLK_UP, 0x26},        {SDLK_RIGHT, 0x27},  {SDLK_DOWN, 0x28},
        {SDLK_LSHIFT, 0x10},  {SDLK_RSHIFT, 0x10},    {SDLK_LCTRL, 0x11},  {SDLK_RCTRL, 0x11},
        {SDLK_LALT, 0x12},    {SDLK_F1, 0x70},        {SDLK_F12, 0x7B},    {SDLK_F13, 0x7C},
        {SDLK_F24, 0x87},     {SDLK_KP_0, 0x60},      {SDLK_KP_1, 0x61},   {SDLK_KP_9, 0x69},
        {SDLK_KP_PLUS, 0x6B}, {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09},    {SDLK_DELETE, 0x2E},
        {SDLK_HOME, 0x24},    {SDLK_PAGEDOWN, 0x22},  {SDLK_COMMA, 0xBC},  {SDLK_QUOTE, 0xDE},
        {SDLK_UNKNOWN, 0},    {SDLK_MUTE, 0},
    };
    // SDL_GetKeyName labels each failure with the key's name, so a wrong entry is found without
    // counting through the table.
    for (const auto& [key, code] : cases)
        EXPECT_EQ(VirtualKeyOf(key), code) << SDL_GetKeyName(key);
}

// Sets only type, keycode, modifier bits and repeat count; the e{} initialisation leaves every
// other field zero.
SDL_Event KeyEvent(Uint32 type, SDL_Keycode key, Uint8 repeat, Uint16 mod = 0) {
    SDL_Event e{};
    e.key.type = type;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

TEST(SdlEvents, KeysCarryTheirCodeAndRepeat) {
    TWindowEvent event;
    ASSERT_TRUE(TranslateEvent(KeyEvent(SDL_KEYDOWN, SDLK_RETURN, 0), event));
    EXPECT_EQ(event.kind, TKind::KeyDown);
    EXPECT_EQ(event.key, 0x0D);
    EXPECT_FALSE(event.repeat);
    // A nonzero repeat count must set event.repeat, and the left Alt modifier alone must set
    // event.alt.
    ASSERT_TRUE(TranslateEvent(KeyEvent(SDL_KEYDOWN, SDLK_s, 1, KMOD_LALT), event));
    EXPECT_TRUE(event.repeat);
    EXPECT_TRUE(event.alt);
    ASSERT_TRUE(TranslateEvent(KeyEvent(SDL_KEYUP, SDLK_a, 0), event));
    EXPECT_EQ(event.kind, TKind::KeyUp);
    // SDLK_MUTE, which expects code 0 in the table above, must not be reported at all.
    EXPECT_FALSE(TranslateEvent(KeyEvent(SDL_KEYDOWN, SDLK_MUTE, 0), event));
}

TEST(SdlEvents, MouseWheelAndWindow) {
    TWindowEvent event;
    SDL_Event e{};
    e.button.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 12;
    e.button.y = 34;
    ASSERT_TRUE(TranslateEvent(e, event));
    EXPECT_EQ(event.kind, TKind::MouseDown);
    EXPECT_EQ(event.button, TWindowEvent::kRight);
    EXPECT_EQ(event.x, 12);
    EXPECT_EQ(event.y, 34);
    // Changing only the button to SDL_BUTTON_X1 must make TranslateEvent refuse the same event.
    e.button.button = SDL_BUTTON_X1;
    EXPECT_FALSE(TranslateEvent(e, event));

    e = {};
    e.wheel.type = SDL_MOUSEWHEEL;
    // Only the direction of the wheel survives: y = -3 must give -1, and the flipped direction
    // below turns the same y into +1.
    e.wheel.y = -3;
    ASSERT_TRUE(TranslateEvent(e, event));
    EXPECT_EQ(event.wheel, -1);
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    ASSERT_TRUE(TranslateEvent(e, event));
    EXPECT_EQ(event.wheel, 1);
    e.wheel.y = 0;
    // A zero vertical movement produces no event.
    EXPECT_FALSE(TranslateEvent(e, event));

    e = {};
    e.window.type = SDL_WINDOWEVENT;
    // Window events are told apart by their sub-event: focus loss becomes Deactivate and a close
    // request becomes Close.
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    ASSERT_TRUE(TranslateEvent(e, event));
    EXPECT_EQ(event.kind, TKind::Deactivate);
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_TRUE(TranslateEvent(e, event));
    EXPECT_EQ(event.kind, TKind::Close);
}

}  // namespace
}  // namespace kiso::platform
