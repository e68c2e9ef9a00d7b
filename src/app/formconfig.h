#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/runconfigs.h"
#include "app/uicanvas.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/uifont.h"
#include "platform/window.h"

namespace kiso {

// The settings dialog (TFormConfig) of "/config": whether to use DirectSound and the delay of the
// player's own sound output, written to game.ini. The player draws its controls itself.
class TFormConfig {
  public:
    static constexpr int32_t kClientWidth = 270;
    static constexpr int32_t kClientHeight = 179;

    // The controls, as placed in the dialog.
    static constexpr TRect kBevel1{8, 8, 261, 121};
    static constexpr TRect kCheckSound{28, 24, 228, 41};
    static constexpr TRect kTrackBuff{28, 72, 249, 105};
    static constexpr TRect kBtnOK{100, 140, 175, 165};
    static constexpr TRect kBtnCancel{180, 140, 255, 165};

    struct TServices {
        platform::IWindow* window = nullptr;
        platform::IDisplay* display = nullptr;  // where the dialog's picture is shown
        platform::IDialogs* dialogs = nullptr;
        platform::IUiFont* font = nullptr;  // null: no labels
    };

    // Opens the dialog on the game.ini at `ini_path` (FormCreate).
    TFormConfig(const TServices& services, std::string ini_path);

    // True from creation until the dialog closes.
    bool Open() const { return open_; }
    // Pumps the window's events while the dialog is open.
    void Run();
    void HandleEvent(const platform::TWindowEvent& event);

    const TFormConfigModel& Model() const { return model_; }
    const TUiCanvas& Picture() const { return canvas_; }
    // The position on the track bar at a horizontal client position.
    static int32_t TrackPositionAt(int32_t x);
    // The client position of a track bar position's centre.
    static int32_t TrackX(int32_t position);

  private:
    enum class TPressed { None, CheckSound, TrackBuff, BtnOK, BtnCancel };

    void CheckSoundClick();
    void TrackBuffChange();
    void btnOKClick();
    void btnCancelClick();
    void FormClose();

    void MouseDown(int32_t x, int32_t y);
    void MouseMove(int32_t x, int32_t y);
    void MouseUp(int32_t x, int32_t y);
    void KeyDown(const platform::TWindowEvent& event);
    void ToggleCheckSound();
    void MoveTrack(int32_t position);
    TPressed ControlAt(int32_t x, int32_t y) const;

    void Paint();
    void PaintCheckSound();
    void PaintTrackBuff();
    void PaintButton(const TRect& r, const char* caption, bool is_default);
    void Show();

    platform::IWindow& window_;
    platform::IDisplay& display_;
    platform::IDialogs& dialogs_;
    std::string ini_path_;
    TFormConfigModel model_;
    TUiCanvas canvas_;
    TPressed pressed_ = TPressed::None;
    bool open_ = true;
};

}  // namespace kiso
