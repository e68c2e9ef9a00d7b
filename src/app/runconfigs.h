#pragma once

#include <cstdint>
#include <string>

#include "base/inifile.h"

namespace kiso {

// The user's settings from game.ini beside the executable.
struct TGameSettings {
    bool DirectSound = true;  // use the sound device path rather than the player's own wave output
    int32_t DelayTime =
        500;              // buffer delay of the own wave output, ms: a multiple of 100 in 100..500
    bool UseWMP = false;  // play video through the media-player path
};

// Where game.ini lives: the folder given, with or without a trailing '/'.
std::string GameIniPath(const std::string& folder);

// The file, or an empty one when there is none.
TIniFile LoadGameIni(const std::string& path);
// Rewrites the whole file in one step (keys the player does not know stay as they were).
void SaveGameIni(const std::string& path, const TIniFile& ini);

// (v div 100) * 100, then clamped to 100..500.
int32_t NormalizeDelayTime(int32_t value);

// Reads the three settings at start-up; keys that are missing keep the values already there.
void LoadGameSettings(const TIniFile& ini, TGameSettings& settings);

// The settings dialog without its window: the state of its controls and what OK writes.
class TFormConfigModel {
  public:
    static constexpr int kTrackMin = 1;
    static constexpr int kTrackMax = 5;

    // Fills the controls from the file, as the dialog does when it opens.
    explicit TFormConfigModel(TIniFile ini);

    bool CheckSound() const { return check_sound_; }
    void SetCheckSound(bool checked) { check_sound_ = checked; }
    // The delay only applies to the own wave output, so its controls work only without DirectSound.
    bool DelayControlsEnabled() const { return !check_sound_; }

    int TrackPosition() const { return track_position_; }
    // Kept within the track bar's range.
    void SetTrackPosition(int position);
    // The label beside the track bar, such as "300ms".
    std::string LabelBuffInfo() const;

    // OK: the two values go into the file, every other line stays as it was.
    const TIniFile& Accept();

  private:
    TIniFile ini_;
    bool check_sound_;
    int track_position_ = kTrackMax;
};

}  // namespace kiso
