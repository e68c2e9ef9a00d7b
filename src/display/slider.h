#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "display/kitems.h"

namespace kiso {

class TBrimItem;

// Kind 21: a value between min and max shown by a thumb on a bar between two arrow buttons. The
// bar picture is a strip of two cells (empty, filled), the thumb's of three (normal, hover,
// pressed) and the buttons' of six (three looks for each button). A vertical slider grows
// upwards. The value follows drags, clicks on the bar, held buttons and the arrow keys; only such
// changes by the user raise PR_ONNOTIFY.
class TKisoSlider : public TKisoControl {
  public:
    // Press states.
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kDragging = 1;
    static constexpr int32_t kFirstButton = 2;
    static constexpr int32_t kSecondButton = 3;
    static constexpr int32_t kTrackBefore = 4;
    static constexpr int32_t kTrackAfter = 5;

    explicit TKisoSlider(TKisoBaseList* owner);
    ~TKisoSlider() override;
    uint8_t Kind() const override { return LT_SLIDER; }

    // The value held to [min, max].
    int32_t Value() const;
    int32_t ThumbPosition() const { return thumb_position_; }
    int32_t PressState() const { return press_state_; }
    bool Vertical() const { return orientation_ == 1; }

    // The size from the parts, then the thumb.
    virtual void Layout();
    // The thumb's position along the bar from the value.
    virtual void UpdateThumb();
    virtual TRect BarRect() const;
    virtual TRect ThumbRect() const;
    TRect ButtonRect(int button) const;
    // Whether the first button (and the key towards it) raises the value: a vertical slider's
    // first button is the upper one.
    virtual bool IsReversedButtons() const { return Vertical(); }
    // Sets a value the user chose, telling the script when it changed.
    void SetValueByUser(int32_t value);

    void LButtonDown(int32_t x, int32_t y) override;
    void LButtonUp(int32_t x, int32_t y) override;
    void MouseMove(int32_t x, int32_t y) override;
    void MouseOut() override;
    void AfterMouse() override;
    void KeyRepeat(const TArrayString& keys) override;

    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

  protected:
    // A picture of equal cells side by side from the image cache.
    struct TPart {
        std::string name;
        TBrimItem* item = nullptr;
        int32_t width = 0, height = 0;  // of one cell
    };

    void DrawSelf(TCustomDIBX& surface, const TRect& clip) override;
    virtual void DrawParts(TCustomDIBX& surface);
    // The value a drag to the point gives; false when the bar leaves the thumb no room to move.
    virtual bool DragValue(int32_t x, int32_t y, int64_t& value) const;
    // A press on the bar outside the thumb.
    virtual void PressBar(int32_t x, int32_t y);

    // The page a press on the bar moves by; the slider drags instead.
    virtual int32_t LargeChange() const { return 0; }
    int32_t DragOffset() const { return drag_offset_; }
    int32_t Min() const { return min_; }
    int32_t Max() const { return max_; }
    int32_t BarLength() const { return Vertical() ? bar_height_ : bar_width_; }
    int32_t ThumbLength() const { return Vertical() ? thumb_.height : thumb_.width; }
    int32_t ButtonLength() const { return Vertical() ? button_.height : button_.width; }
    const TPart& Bar() const { return bar_; }
    bool TrackPressedLook() const { return track_pressed_look_; }
    void SetTrackPressedLook(bool look);
    // The cross-axis size the parts share.
    int32_t Thickness() const;
    void SetThumbPosition(int32_t position);
    // The pointer's coordinate along the bar.
    int32_t Along(int32_t x, int32_t y) const { return Vertical() ? y : x; }
    void ChangeValueBy(int64_t delta);
    void SetPressState(int32_t state) { press_state_ = state; }
    void SetRepeatCountdown(int32_t ms) { repeat_countdown_ = ms; }
    void CaptureLeft();
    // Bar cell c tiled over [from, to) along the bar, its pattern anchored at anchor.
    void DrawBarPart(TCustomDIBX& surface, int cell, int64_t from, int64_t to, int64_t anchor);
    void DrawThumbAndButtons(TCustomDIBX& surface);

  private:
    void SetPart(TPart& part, const std::string& name, int cells);
    void RecomputeBarSize();
    void SetLook(int32_t& look, int32_t value);
    // The looks of the thumb and the buttons under the pointer, while nothing is held.
    void UpdateLooks(int32_t x, int32_t y);
    // Whether the pointer is on a part where its picture is solid.
    bool OnThumb(int32_t x, int32_t y) const;
    bool OnButton(int button, int32_t x, int32_t y) const;
    bool OnBar(int32_t x, int32_t y) const;
    // The sign of the first (0) or second (1) button's change.
    int32_t ButtonDirection(int button) const;
    void RepeatButton(int button);
    void RepeatPaging();
    void PointerPosition(int32_t& x, int32_t& y);

    TPart bar_, thumb_, button_;
    int32_t min_ = 0, max_ = 0, value_ = 0;
    int32_t alpha_ = 0;
    bool paused_ = false;
    uint8_t orientation_ = 0;
    std::string on_notify_;
    int32_t bar_width_ = 0, bar_height_ = 0;
    int32_t thumb_position_ = 0;
    int32_t thumb_look_ = 0;
    std::array<int32_t, 2> button_looks_{};
    int32_t drag_offset_ = 0;
    int32_t repeat_countdown_ = 0;
    bool track_pressed_look_ = false;
    std::string on_hold_, on_release_;
    int32_t small_change_ = 0;
    bool capture_mask_ = false;
    int32_t bar_size_ = 0;
    int32_t press_state_ = kIdle;
};

// Kind 22: a slider whose thumb moves within the bar, with the value growing rightwards or
// downwards; a press on the bar pages by the large change.
class TKisoScrollbar : public TKisoSlider {
  public:
    using TKisoSlider::TKisoSlider;
    uint8_t Kind() const override { return LT_SCROLLBAR; }

    void Layout() override;
    void UpdateThumb() override;
    TRect BarRect() const override;
    TRect ThumbRect() const override;
    bool IsReversedButtons() const override { return false; }

    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

  protected:
    void DrawParts(TCustomDIBX& surface) override;
    bool DragValue(int32_t x, int32_t y, int64_t& value) const override;
    void PressBar(int32_t x, int32_t y) override;
    int32_t LargeChange() const override { return large_change_; }

  private:
    int32_t large_change_ = 0;
};

}  // namespace kiso
