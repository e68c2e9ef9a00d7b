/*
 * Tests loading game settings from INI text and the configuration dialog model built on TIniFile.
 * DelayTime is truncated to hundreds and clamped to 100..500, and any non-zero integer counts as
 * true. The model's track position and label follow the file, and Accept rewrites only the
 * dialog's own keys when saved. File tests run in a temporary folder and also cover a missing file
 * and a failed write.
 */
#include "app/runconfigs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/errors.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

TGameSettings Load(const std::string& text) {
    TGameSettings settings;
    LoadGameSettings(TIniFile(text), settings);
    return settings;
}

TEST(GameSettings, DelayTimeIsTruncatedToHundredsAndClamped) {
    // 250 truncates to 200, 50 and -250 clamp up to 100, and 900 clamps down to 500. $12C is read
    // as hexadecimal 300. Text, empty and int32-overflowing values keep the default of 500.
    const struct {
        const char* value;
        int32_t expected;
    } cases[] = {
        {"250", 200}, {"50", 100},   {"900", 500}, {"300", 300}, {"-250", 100},
        {"499", 400}, {"$12C", 300}, {"abc", 500}, {"", 500},    {"99999999999", 500},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Load(std::string("[Sound]\nDelayTime=") + c.value).DelayTime, c.expected)
            << "DelayTime=" << c.value;
    }
}

TEST(GameSettings, DefaultsAndBooleans) {
    // An empty file leaves every default: DirectSound on, 500 ms, no WMP.
    TGameSettings none = Load("");
    EXPECT_TRUE(none.DirectSound);
    EXPECT_EQ(none.DelayTime, 500);
    EXPECT_FALSE(none.UseWMP);

    // Names ignore case; any non-zero integer is true; a value that is no integer keeps the
    // default.
    TGameSettings s = Load("[sound]\r\ndirectsound=0\r\n[VIDEO]\r\nUseWmp = 7\r\n");
    EXPECT_FALSE(s.DirectSound);
    EXPECT_TRUE(s.UseWMP);
    EXPECT_TRUE(Load("[Sound]\nDirectSound=yes").DirectSound);
}

TEST(FormConfigModel, ControlsFollowTheFile) {
    TFormConfigModel three(TIniFile("[Sound]\nDirectSound=1\nDelayTime=300\n"));
    // 300 ms gives position 3, and likewise 500 gives 5 and the clamped 100 gives 1: the position
    // is DelayTime divided by 100. The delay controls are disabled while the sound box is checked.
    EXPECT_EQ(three.TrackPosition(), 3);
    EXPECT_EQ(three.LabelBuffInfo(), "300ms");
    EXPECT_TRUE(three.CheckSound());
    EXPECT_FALSE(three.DelayControlsEnabled());
    three.SetCheckSound(false);
    EXPECT_TRUE(three.DelayControlsEnabled());

    TFormConfigModel high(TIniFile("[Sound]\nDelayTime=900\n"));
    EXPECT_EQ(high.TrackPosition(), 5);
    // Accept writes back the clamped 500, not the file's 900.
    EXPECT_NE(high.Accept().Text().find("DelayTime=500"), std::string::npos);

    TFormConfigModel low(TIniFile("[Sound]\nDelayTime=20\n"));
    EXPECT_EQ(low.TrackPosition(), 1);
    TFormConfigModel empty{TIniFile()};
    EXPECT_EQ(empty.TrackPosition(), 5);
    EXPECT_TRUE(empty.CheckSound());
}

TEST(FormConfigModel, OkRewritesOnlyItsKeys) {
    test::TempDir dir;
    const std::string original =
        "; written by hand\r\n[Sound]\r\nDirectSound=1\r\nDelayTime=300\r\n\r\n"
        "[Video]\r\nUseWMP=1\r\n";
    dir.Write("game.ini", original);
    const std::string path = GameIniPath(dir.path().string());

    TFormConfigModel dialog(LoadGameIni(path));
    dialog.SetCheckSound(false);
    // Position 2 is written as DelayTime=200.
    dialog.SetTrackPosition(2);
    SaveGameIni(path, dialog.Accept());

    // The comment line, the blank line, the CRLF endings and the Video section stay unchanged;
    // only the two Sound values differ.
    EXPECT_EQ(dir.Read("game.ini"),
              "; written by hand\r\n[Sound]\r\nDirectSound=0\r\nDelayTime=200\r\n\r\n"
              "[Video]\r\nUseWMP=1\r\n");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(FormConfigModel, OkCreatesMissingFileAndSection) {
    test::TempDir dir;
    const std::string path = GameIniPath(dir.path().string());
    TFormConfigModel dialog(LoadGameIni(path));
    SaveGameIni(path, dialog.Accept());
    // A missing file yields the defaults and a new Sound section with CRLF endings; UseWMP is not
    // written.
    EXPECT_EQ(dir.Read("game.ini"), "[Sound]\r\nDirectSound=1\r\nDelayTime=500\r\n");

    TGameSettings settings;
    LoadGameSettings(LoadGameIni(path), settings);
    EXPECT_TRUE(settings.DirectSound);
    EXPECT_EQ(settings.DelayTime, 500);
}

TEST(FormConfigModel, FailedWriteNamesTheFile) {
    test::TempDir dir;
    // The parent folder does not exist, so the write must fail, and the error must contain the
    // full path.
    const std::string path = dir.File("missing-folder/game.ini");
    try {
        SaveGameIni(path, TIniFile("[Sound]\nDelayTime=300\n"));
        FAIL() << "writing into a missing folder succeeded";
    } catch (const EKisoError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace kiso
