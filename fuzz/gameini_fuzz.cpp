// game.ini as the player and its settings dialog read it: any text gives settings within their
// ranges, a dialog whose track bar stays on its scale, and a file that reads back the way OK
// wrote it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/runconfigs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kiso::TIniFile ini(std::string_view(reinterpret_cast<const char*>(data), size));
    kiso::TGameSettings settings;
    kiso::LoadGameSettings(ini, settings);
    if (settings.DelayTime < 100 || settings.DelayTime > 500 || settings.DelayTime % 100 != 0) {
        __builtin_trap();
    }
    kiso::TFormConfigModel dialog(ini);
    const int position = dialog.TrackPosition();
    if (position < kiso::TFormConfigModel::kTrackMin ||
        position > kiso::TFormConfigModel::kTrackMax) {
        __builtin_trap();
    }
    dialog.SetCheckSound(!dialog.CheckSound());
    const kiso::TIniFile written(dialog.Accept().Text());
    kiso::TGameSettings reread;
    kiso::LoadGameSettings(written, reread);
    if (reread.DirectSound != dialog.CheckSound() || reread.DelayTime != position * 100) {
        __builtin_trap();
    }
    return 0;
}
