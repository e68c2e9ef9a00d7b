/*
 * Runs a self-drawn settings dialog over a TFormConfigModel loaded from game.ini. Run waits for
 * window events, and HandleEvent routes left-button and key input to the check box, the track bar
 * and the two buttons. Every model change goes through ToggleCheckSound or MoveTrack, whose
 * handlers repaint the whole client area through Show. pressed_ is shared by the mouse handlers
 * and the painters, so a held control draws pressed. OK saves the settings and clears open_, which
 * ends Run; Cancel and Close only clear open_.
 */
#include "app/formconfig.h"

#include <algorithm>
#include <cstdlib>

#include "base/cp932.h"
#include "base/errors.h"

namespace kiso {
namespace {

using TKind = platform::TWindowEvent::TKind;

constexpr const char* kCaption = "動作設定";
constexpr const char* kCheckSoundCaption = "DirectSoundを使用する(&S)";
constexpr const char* kLabelBuffCaption = "サウンドの遅延時間(&D)：";
constexpr int32_t kLabelTop = 56;
// LabelBuffInfo keeps its right edge where the track bar ends.
constexpr int32_t kLabelBuffInfoRight = 249;
constexpr int32_t kCheckBoxSize = 13;
// The track bar's channel runs between its thumb's outer positions.
constexpr int32_t kChannelInset = 13;
// The thumb spans from x - 5 up to x + 6 exclusive, which leaves five columns on each side of
// TrackX.
constexpr int32_t kThumbWidth = 11;
constexpr int32_t kThumbHeight = 21;

// Windows key codes the dialog answers.
constexpr int32_t kVkReturn = 0x0D;
constexpr int32_t kVkEscape = 0x1B;
constexpr int32_t kVkSpace = 0x20;
constexpr int32_t kVkPrior = 0x21;
constexpr int32_t kVkNext = 0x22;
constexpr int32_t kVkEnd = 0x23;
constexpr int32_t kVkHome = 0x24;
constexpr int32_t kVkLeft = 0x25;
constexpr int32_t kVkUp = 0x26;
constexpr int32_t kVkRight = 0x27;
constexpr int32_t kVkDown = 0x28;
constexpr int32_t kVkS = 0x53;

// Only EKisoError is caught; any other exception leaves the constructor.
TIniFile LoadIni(const std::string& path) {
    try {
        return LoadGameIni(path);
    } catch (const EKisoError&) {
        // An unreadable file shows the defaults; OK then writes a good one.
        return TIniFile();
    }
}

}  // namespace

// window, display and dialogs are dereferenced here, so they must not be null. model_ reads
// ini_path_, which is declared before it and so is already filled.
TFormConfig::TFormConfig(const TServices& services, std::string ini_path)
    : window_(*services.window),
      display_(*services.display),
      dialogs_(*services.dialogs),
      ini_path_(std::move(ini_path)),
      model_(LoadIni(ini_path_)),
      canvas_(kClientWidth, kClientHeight, services.font) {
    window_.SetCaption(kCaption);
    window_.SetClientSize(kClientWidth, kClientHeight);
    window_.ShowStrip(false);
    window_.SetPanelBounds({0, 0, kClientWidth, kClientHeight});
    const TRect area = window_.WorkArea();
    const platform::TSize size = window_.OuterSize();
    // With a work area 1920 wide and an outer width of 286, the left edge is (1920 - 286) / 2 =
    // 817.
    window_.MoveTo(area.Left + (area.Right - area.Left - size.width) / 2,
                   area.Top + (area.Bottom - area.Top - size.height) / 2);
    CheckSoundClick();
    TrackBuffChange();
    window_.Show();
    Show();
}

// A 1000 ms timeout just tests open_ again, so a close made by HandleEvent ends Run after that
// event.
void TFormConfig::Run() {
    while (open_) {
        platform::TWindowEvent event;
        if (window_.WaitEvent(event, 1000)) HandleEvent(event);
    }
}

// Positions spread over 195 pixels, from 28 + 13 = 41 to 249 - 13 = 236. kTrackMin maps to 41 and
// kTrackMax to 236, and integer division rounds the positions in between toward the left.
int32_t TFormConfig::TrackX(int32_t position) {
    const int32_t left = kTrackBuff.Left + kChannelInset;
    const int32_t width = kTrackBuff.Right - kTrackBuff.Left - 2 * kChannelInset;
    const int32_t steps = TFormConfigModel::kTrackMax - TFormConfigModel::kTrackMin;
    return left + (position - TFormConfigModel::kTrackMin) * width / steps;
}

// The strict test keeps the first of two equally near positions, so an x midway between them picks
// the lower one; an x beyond either end gives that end.
int32_t TFormConfig::TrackPositionAt(int32_t x) {
    int32_t nearest = TFormConfigModel::kTrackMin;
    for (int32_t p = TFormConfigModel::kTrackMin; p <= TFormConfigModel::kTrackMax; ++p) {
        if (std::abs(TrackX(p) - x) < std::abs(TrackX(nearest) - x)) nearest = p;
    }
    return nearest;
}

void TFormConfig::CheckSoundClick() {
    // The enabled state of the delay controls follows the check box; Paint shows it.
    Show();
}

void TFormConfig::TrackBuffChange() {
    Show();
}

void TFormConfig::btnOKClick() {
    try {
        SaveGameIni(ini_path_, model_.Accept());
    } catch (const EKisoError& e) {
        // The dialog stays open: the settings are not lost, and Cancel still leaves.
        dialogs_.Show(Cp932ToUtf8(e.what()), kCaption, platform::TDialogIcon::Warning,
                      platform::TDialogButtons::Ok, window_.NativeHandle());
        return;
    }
    FormClose();
}

void TFormConfig::btnCancelClick() {
    FormClose();
}

void TFormConfig::FormClose() {
    open_ = false;
}

// Only left presses and releases reach the controls; moves are passed on whatever button is held.
void TFormConfig::HandleEvent(const platform::TWindowEvent& event) {
    switch (event.kind) {
        case TKind::Close:
            FormClose();
            break;
        case TKind::MouseDown:
            if (event.button == platform::TWindowEvent::kLeft) MouseDown(event.x, event.y);
            break;
        case TKind::MouseMove:
            MouseMove(event.x, event.y);
            break;
        case TKind::MouseUp:
            if (event.button == platform::TWindowEvent::kLeft) MouseUp(event.x, event.y);
            break;
        case TKind::KeyDown:
            KeyDown(event);
            break;
        default:
            break;
    }
}

// A press on the track bar while the delay controls are disabled gives None, so the bar neither
// moves nor draws pressed.
TFormConfig::TPressed TFormConfig::ControlAt(int32_t x, int32_t y) const {
    if (Contains(kCheckSound, x, y)) return TPressed::CheckSound;
    if (Contains(kTrackBuff, x, y) && model_.DelayControlsEnabled()) return TPressed::TrackBuff;
    if (Contains(kBtnOK, x, y)) return TPressed::BtnOK;
    if (Contains(kBtnCancel, x, y)) return TPressed::BtnCancel;
    return TPressed::None;
}

// A press on the bar jumps the thumb to the nearest position before any drag starts.
void TFormConfig::MouseDown(int32_t x, int32_t y) {
    pressed_ = ControlAt(x, y);
    if (pressed_ == TPressed::TrackBuff) MoveTrack(TrackPositionAt(x));
    Show();
}

// The drag goes on after the pointer leaves the bar, since TrackPositionAt clamps to the nearest
// end.
void TFormConfig::MouseMove(int32_t x, int32_t /*y*/) {
    if (pressed_ == TPressed::TrackBuff) MoveTrack(TrackPositionAt(x));
}

void TFormConfig::MouseUp(int32_t x, int32_t y) {
    // pressed_ is cleared and repainted first, so the button shows raised before OK may open an
    // error box or close the dialog. A release that ends a track drag falls to the default case.
    const TPressed pressed = pressed_;
    pressed_ = TPressed::None;
    Show();
    // A button acts when it is released over itself.
    if (pressed != ControlAt(x, y)) return;
    switch (pressed) {
        case TPressed::CheckSound:
            ToggleCheckSound();
            break;
        case TPressed::BtnOK:
            btnOKClick();
            break;
        case TPressed::BtnCancel:
            btnCancelClick();
            break;
        default:
            break;
    }
}

// Return, Escape and Space always act. S toggles only with Alt, and without Alt it is swallowed.
void TFormConfig::KeyDown(const platform::TWindowEvent& event) {
    switch (event.key) {
        case kVkReturn:
            btnOKClick();
            return;
        case kVkEscape:
            btnCancelClick();
            return;
        case kVkSpace:
            ToggleCheckSound();
            return;
        case kVkS:
            if (event.alt) ToggleCheckSound();
            return;
        default:
            break;
    }
    // The thumb keys do nothing while the delay controls are disabled.
    if (!model_.DelayControlsEnabled()) return;
    const int32_t position = model_.TrackPosition();
    switch (event.key) {
        case kVkLeft:
        case kVkDown:
        case kVkPrior:
            MoveTrack(position - 1);
            break;
        case kVkRight:
        case kVkUp:
        case kVkNext:
            MoveTrack(position + 1);
            break;
        case kVkHome:
            MoveTrack(TFormConfigModel::kTrackMin);
            break;
        case kVkEnd:
            MoveTrack(TFormConfigModel::kTrackMax);
            break;
        default:
            break;
    }
}

void TFormConfig::ToggleCheckSound() {
    model_.SetCheckSound(!model_.CheckSound());
    CheckSoundClick();
}

// The position is read back, so a request that leaves it unchanged repaints nothing, such as a
// drag inside one position's pixels.
void TFormConfig::MoveTrack(int32_t position) {
    const int32_t before = model_.TrackPosition();
    model_.SetTrackPosition(position);
    if (model_.TrackPosition() != before) TrackBuffChange();
}

void TFormConfig::Show() {
    Paint();
    const TRect all{0, 0, kClientWidth, kClientHeight};
    const platform::TPresentArea area{all, all};
    display_.Present(canvas_.View(), {&area, 1}, 100);
}

void TFormConfig::Paint() {
    canvas_.Fill({0, 0, kClientWidth, kClientHeight}, kUiFace);
    // A lowered bevel: a shadow line with a light line inside-below it.
    canvas_.Frame({kBevel1.Left, kBevel1.Top, kBevel1.Right - 1, kBevel1.Bottom - 1}, kUiShadow);
    canvas_.Frame({kBevel1.Left + 1, kBevel1.Top + 1, kBevel1.Right, kBevel1.Bottom}, kUiLight);
    PaintCheckSound();
    const bool enabled = model_.DelayControlsEnabled();
    const int32_t text = enabled ? kUiText : kUiGrayText;
    canvas_.Text(28, kLabelTop, kLabelBuffCaption, text);
    const std::string info = model_.LabelBuffInfo();
    // The text is right-aligned at 249: text 40 pixels wide starts at 209.
    canvas_.Text(kLabelBuffInfoRight - canvas_.TextWidth(info), kLabelTop, info, text);
    PaintTrackBuff();
    PaintButton(kBtnOK, "OK", true);
    PaintButton(kBtnCancel, "キャンセル", false);
}

// The box is centred in the row at 24 + (17 - 13) / 2 = 26, so it spans (28, 26) to (41, 39).
// While pressed it takes the face colour.
void TFormConfig::PaintCheckSound() {
    const int32_t top =
        kCheckSound.Top + (kCheckSound.Bottom - kCheckSound.Top - kCheckBoxSize) / 2;
    const TRect box{kCheckSound.Left, top, kCheckSound.Left + kCheckBoxSize, top + kCheckBoxSize};
    canvas_.Fill(box, pressed_ == TPressed::CheckSound ? kUiFace : kUiWindow);
    canvas_.Edge(box, false);
    if (model_.CheckSound()) {
        // A tick of three short strokes.
        for (int32_t i = 0; i < 7; ++i) {
            // Seven columns, each 1 wide and 3 tall: for i = 0..2 the top steps down from Top + 5
            // to Top + 7, then for i = 3..6 it climbs from Top + 8 back to Top + 5.
            const int32_t x = box.Left + 3 + i;
            const int32_t y = i < 3 ? box.Top + 5 + i : box.Top + 9 - (i - 2);
            canvas_.Fill({x, y, x + 1, y + 3}, kUiText);
        }
    }
    const int32_t text_top =
        kCheckSound.Top + (kCheckSound.Bottom - kCheckSound.Top - canvas_.LineHeight()) / 2;
    canvas_.Text(kCheckSound.Left + kCheckBoxSize + 4, text_top, kCheckSoundCaption, kUiText);
}

// The channel spans x 39 to 239 and y 80 to 84. The ticks sit at y 97 to 100, below the thumb's
// bottom at 93. The thumb is drawn last, over the channel.
void TFormConfig::PaintTrackBuff() {
    const bool enabled = model_.DelayControlsEnabled();
    const int32_t channel_top = kTrackBuff.Top + 8;
    const TRect channel{TrackX(TFormConfigModel::kTrackMin) - 2, channel_top,
                        TrackX(TFormConfigModel::kTrackMax) + 3, channel_top + 4};
    canvas_.Fill(channel, enabled ? kUiWindow : kUiFace);
    canvas_.Edge(channel, false);
    for (int32_t p = TFormConfigModel::kTrackMin; p <= TFormConfigModel::kTrackMax; ++p) {
        const int32_t x = TrackX(p);
        canvas_.Fill(
            {x, kTrackBuff.Top + kThumbHeight + 4, x + 1, kTrackBuff.Top + kThumbHeight + 7},
            enabled ? kUiText : kUiGrayText);
    }
    const int32_t x = TrackX(model_.TrackPosition());
    const TRect thumb{x - kThumbWidth / 2, kTrackBuff.Top, x - kThumbWidth / 2 + kThumbWidth,
                      kTrackBuff.Top + kThumbHeight};
    canvas_.Fill(thumb, kUiFace);
    canvas_.Edge(thumb, true);
}

// The default button gets a dark outer frame and a face inset by one pixel. A sunken button's
// caption shifts one pixel right and one pixel down.
void TFormConfig::PaintButton(const TRect& r, const char* caption, bool is_default) {
    const bool sunken = (pressed_ == TPressed::BtnOK && r == kBtnOK) ||
                        (pressed_ == TPressed::BtnCancel && r == kBtnCancel);
    TRect face = r;
    if (is_default) {
        canvas_.Frame(r, kUiDarkShadow);
        face = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
    canvas_.Edge(face, !sunken);
    const int32_t offset = sunken ? 1 : 0;
    canvas_.Text(r.Left + (r.Right - r.Left - canvas_.TextWidth(caption)) / 2 + offset,
                 r.Top + (r.Bottom - r.Top - canvas_.LineHeight()) / 2 + offset, caption, kUiText);
}

}  // namespace kiso
