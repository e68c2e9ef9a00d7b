/*
 * Drives the settings dialog TFormConfig through a fake window and scripted dialogs. The dialog
 * reads DirectSound and DelayTime under [Sound] in game.ini, and clicks and keys change its check
 * box and delay track bar. OK writes both keys back and keeps every other line. Cancel, a key and
 * Close leave the file as it was, and a write that fails keeps the dialog open with one message
 * box.
 */
#include "app/formconfig.h"

#include <gtest/gtest.h>

#include "support/fake_window.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

using TKind = platform::TWindowEvent::TKind;

class FormConfigTest : public ::testing::Test {
  protected:
    std::unique_ptr<TFormConfig> Open(const std::string& ini) {
        // game.ini is written only for non-empty text, so Open("") starts with no file at all.
        if (!ini.empty()) dir_.Write("game.ini", ini);
        return std::make_unique<TFormConfig>(
            TFormConfig::TServices{&window_, &window_, &dialogs_, nullptr}, dir_.File("game.ini"));
    }
    static void Click(TFormConfig& dialog, const TRect& r) {
        // The midpoint uses integer division: for the rectangle {TrackX(5) - 1, 72, TrackX(5) + 2,
        // 90} the click lands at x = TrackX(5), y = 81.
        const int32_t x = (r.Left + r.Right) / 2;
        const int32_t y = (r.Top + r.Bottom) / 2;
        dialog.HandleEvent({TKind::MouseDown, x, y, platform::TWindowEvent::kLeft});
        dialog.HandleEvent({TKind::MouseUp, x, y, platform::TWindowEvent::kLeft});
    }
    static void Key(TFormConfig& dialog, int32_t key) {
        dialog.HandleEvent({TKind::KeyDown, 0, 0, 0, 0, key});
    }

    test::TempDir dir_;
    test::TFakeWindow window_;
    test::TScriptedDialogs dialogs_;
};

TEST_F(FormConfigTest, OpensAtTheStoredValues) {
    auto dialog = Open("[Sound]\r\nDirectSound=0\r\nDelayTime=300\r\n");
    EXPECT_TRUE(dialog->Open());
    EXPECT_EQ(window_.caption, "動作設定");
    EXPECT_EQ(window_.client, (platform::TSize{270, 179}));
    EXPECT_FALSE(dialog->Model().CheckSound());
    // DelayTime=300 appears as position 3 with the label "300ms"; in the next test 200 gives
    // position 2.
    EXPECT_EQ(dialog->Model().TrackPosition(), 3);
    EXPECT_EQ(dialog->Model().LabelBuffInfo(), "300ms");
    EXPECT_GE(window_.presents, 1);
}

TEST_F(FormConfigTest, TheCheckBoxTurnsTheDelayControlsOffAndOn) {
    auto dialog = Open("[Sound]\r\nDirectSound=1\r\nDelayTime=200\r\n");
    // DirectSound=1 opens with the delay controls disabled, so the click and key below must leave
    // position 2.
    EXPECT_FALSE(dialog->Model().DelayControlsEnabled());
    // Disabled, the track bar does not move.
    Click(*dialog, {TFormConfig::TrackX(5) - 1, 72, TFormConfig::TrackX(5) + 2, 90});
    Key(*dialog, 0x27);
    EXPECT_EQ(dialog->Model().TrackPosition(), 2);
    Click(*dialog, TFormConfig::kCheckSound);
    EXPECT_TRUE(dialog->Model().DelayControlsEnabled());
    Click(*dialog, {TFormConfig::TrackX(4) - 1, 72, TFormConfig::TrackX(4) + 2, 90});
    EXPECT_EQ(dialog->Model().TrackPosition(), 4);
    // From position 4 this key steps the bar to the 300 ms mark.
    Key(*dialog, 0x25);
    EXPECT_EQ(dialog->Model().LabelBuffInfo(), "300ms");
    Key(*dialog, 0x23);
    EXPECT_EQ(dialog->Model().TrackPosition(), 5);
}

TEST_F(FormConfigTest, OkWritesBothKeysAndKeepsTheRest) {
    auto dialog = Open("; mine\r\n[Sound]\r\nDelayTime=900\r\n[Video]\r\nUseWMP=1\r\n");
    // The stored 900 shows at position 5, and OK writes it back as 500. The comment line and the
    // [Video] section survive, and DirectSound=1 is added after DelayTime.
    EXPECT_EQ(dialog->Model().TrackPosition(), 5);
    Click(*dialog, TFormConfig::kBtnOK);
    EXPECT_FALSE(dialog->Open());
    EXPECT_EQ(dir_.Read("game.ini"),
              "; mine\r\n[Sound]\r\nDelayTime=500\r\nDirectSound=1\r\n[Video]\r\nUseWMP=1\r\n");
}

TEST_F(FormConfigTest, CancelAndEscapeLeaveTheFileAlone) {
    const std::string ini = "[Sound]\r\nDirectSound=1\r\n";
    auto dialog = Open(ini);
    Click(*dialog, TFormConfig::kCheckSound);
    Click(*dialog, TFormConfig::kBtnCancel);
    EXPECT_FALSE(dialog->Open());
    EXPECT_EQ(dir_.Read("game.ini"), ini);
    auto second = Open(ini);
    Key(*second, 0x1B);
    EXPECT_FALSE(second->Open());
    EXPECT_EQ(dir_.Read("game.ini"), ini);
}

TEST_F(FormConfigTest, AFileThatCannotBeWrittenKeepsTheDialogOpen) {
    auto dialog = std::make_unique<TFormConfig>(
        TFormConfig::TServices{&window_, &window_, &dialogs_, nullptr},
        dir_.File("missing-folder/game.ini"));
    Key(*dialog, 0x0D);
    EXPECT_TRUE(dialog->Open());
    EXPECT_EQ(dialogs_.texts.size(), 1u);
}

TEST_F(FormConfigTest, ButtonsActOnlyWhenReleasedOverThemselves) {
    auto dialog = Open("");
    const TRect ok = TFormConfig::kBtnOK;
    dialog->HandleEvent({TKind::MouseDown, ok.Left + 2, ok.Top + 2, platform::TWindowEvent::kLeft});
    // Released away from OK, the press does nothing; Close then shuts the dialog, and the absent
    // file shows nothing was written.
    dialog->HandleEvent({TKind::MouseUp, 5, 5, platform::TWindowEvent::kLeft});
    EXPECT_TRUE(dialog->Open());
    dialog->HandleEvent({TKind::Close});
    EXPECT_FALSE(dialog->Open());
    EXPECT_FALSE(std::filesystem::exists(dir_.File("game.ini")));
}

}  // namespace
}  // namespace kiso
