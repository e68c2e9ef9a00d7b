/*
 * Reads and writes game.ini beside the executable. Delay values are normalised to hundreds within
 * 100..500. The settings dialog's model keeps the whole file, shows its two values in the
 * controls, and on Accept writes back only those two.
 */
#include "app/runconfigs.h"

#include <algorithm>

#include "platform/files.h"

namespace kiso {
namespace {

constexpr const char* kSound = "Sound";
constexpr const char* kVideo = "Video";
constexpr const char* kDirectSound = "DirectSound";
constexpr const char* kDelayTime = "DelayTime";
constexpr const char* kUseWMP = "UseWMP";
constexpr int32_t kDefaultDelayTime = 500;

// A settings file is a few lines; anything larger is not one.
constexpr size_t kMaxIniBytes = 1 << 20;

}  // namespace

std::string GameIniPath(const std::string& folder) {
    // An empty folder gives the relative "game.ini".
    if (folder.empty()) return "game.ini";
    return folder.back() == '/' ? folder + "game.ini" : folder + "/game.ini";
}

TIniFile LoadGameIni(const std::string& path) {
    auto text = platform::ReadWholeFile(path, kMaxIniBytes);
    return text ? TIniFile(*text) : TIniFile();
}

void SaveGameIni(const std::string& path, const TIniFile& ini) {
    platform::WriteFileAtomic(path, ini.Text());
}

int32_t NormalizeDelayTime(int32_t value) {
    // Integer division truncates toward zero: 250→200, 650→600→500, 50→0→100, -150→-100→100.
    return std::clamp(value / 100 * 100, 100, 500);
}

void LoadGameSettings(const TIniFile& ini, TGameSettings& settings) {
    settings.DirectSound = ini.ReadBool(kSound, kDirectSound, settings.DirectSound);
    // The current value is the fallback, so a missing key gives NormalizeDelayTime(500) = 500.
    settings.DelayTime =
        NormalizeDelayTime(ini.ReadInteger(kSound, kDelayTime, settings.DelayTime));
    settings.UseWMP = ini.ReadBool(kVideo, kUseWMP, settings.UseWMP);
}

// ini_ is declared before check_sound_, so it is already moved in when check_sound_ reads it. A
// missing DirectSound key reads as true.
TFormConfigModel::TFormConfigModel(TIniFile ini)
    : ini_(std::move(ini)), check_sound_(ini_.ReadBool(kSound, kDirectSound, true)) {
    // The raw value, not the normalised one: 900 shows the maximum and OK then writes 500.
    SetTrackPosition(ini_.ReadInteger(kSound, kDelayTime, kDefaultDelayTime) / 100);
}

void TFormConfigModel::SetTrackPosition(int position) {
    // Positions outside 1..5 are clamped, so 0 becomes 1 and 9 becomes 5.
    track_position_ = std::clamp(position, kTrackMin, kTrackMax);
}

std::string TFormConfigModel::LabelBuffInfo() const {
    return std::to_string(track_position_ * 100) + "ms";
}

const TIniFile& TFormConfigModel::Accept() {
    ini_.WriteBool(kSound, kDirectSound, check_sound_);
    // A track position of 3 writes 300.
    ini_.WriteInteger(kSound, kDelayTime, track_position_ * 100);
    return ini_;
}

}  // namespace kiso
