#include "app/inputstate.h"

#include <gtest/gtest.h>

#include "support/recording_input.h"

namespace kiso {
namespace {

using TButton = TInputRouter::TButton;

TEST(InputRouter, TakesInputOnlyWhileActive) {
    test::TRecordingInput state;
    TInputRouter input(state);
    input.MouseDown(TButton::Left);
    input.KeyDown(0x41, false);
    EXPECT_FALSE(state.LeftHeld());
    EXPECT_FALSE(state.KeyDown(0x41));
    // Releases and moves still count: nothing must stay held.
    input.MouseMove(5, 6);
    EXPECT_EQ(state.MouseX(), 5);
    EXPECT_EQ(state.MouseY(), 6);

    input.SetActive(true);
    input.MouseDown(TButton::Left);
    EXPECT_TRUE(state.LeftHeld());
    EXPECT_TRUE(state.LeftPressed());
    // A second button takes over: the held flags say which button went down last.
    input.MouseDown(TButton::Right);
    EXPECT_FALSE(state.LeftHeld());
    EXPECT_TRUE(state.RightHeld());
    EXPECT_TRUE(state.RightPressed());
    input.MouseUp();
    EXPECT_FALSE(state.RightHeld());
    input.Wheel(true);
    EXPECT_TRUE(state.WheelDown());
    EXPECT_FALSE(state.WheelUp());
}

TEST(InputRouter, KeysBelow256WithoutAutoRepeat) {
    test::TRecordingInput state;
    TInputRouter input(state);
    input.SetActive(true);
    input.KeyDown(0x0D, true);
    EXPECT_FALSE(state.KeyClicked(0x0D));
    input.KeyDown(0x0D, false);
    EXPECT_TRUE(state.KeyDown(0x0D));
    EXPECT_TRUE(state.KeyClicked(0x0D));
    for (int32_t key : {256, 300, -1}) {
        input.KeyDown(key, false);
        input.KeyUp(key);
    }
    EXPECT_FALSE(state.KeyDown(0));
    EXPECT_FALSE(state.KeyDown(44));  // 300 would land here if it were not refused
    input.SetActive(false);
    input.KeyUp(0x0D);
    EXPECT_FALSE(state.KeyDown(0x0D));
    input.SetActive(true);
    input.KeyDown(0x20, false);
    input.ClearKeyState();
    EXPECT_FALSE(state.KeyDown(0x20));
}

}  // namespace
}  // namespace kiso
