#pragma once

#include <cstdint>
#include <string>

#include "display/listbox.h"

namespace kiso {

// Kind 12: a list box that opens and closes, growing from no height to its laid-out height over
// PR_DELAY ms and shrinking back, with events around both; it closes on a choice (with
// PR_AUTOSCRAP) or on a right click or Escape (with PR_RCLICKSCRAP) and then destroys itself once
// its closing handlers have run.
class TKisoMenu : public TKisoCustomListBox {
  public:
    // Play states.
    static constexpr int32_t kOpen = 0;
    static constexpr int32_t kOpening = 1;
    static constexpr int32_t kClosed = 2;
    static constexpr int32_t kClosing = 3;

    explicit TKisoMenu(TKisoBaseList* owner) : TKisoCustomListBox(owner) {}
    uint8_t Kind() const override { return LT_MENU; }

    bool IsBusy() const override { return busy_; }
    int32_t GetPlayState() const override { return play_state_; }
    void SetPlayState(int32_t state) override;
    int32_t FullHeight() const { return full_height_; }
    void Select() override;
    bool RightClickScrap() const override { return rclick_scrap_; }
    bool ConsumeRightClick() override;

    bool Update() override;
    void RButtonDown(int32_t x, int32_t y) override;
    void KeyRepeat(const TArrayString& keys) override;

    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

  protected:
    int32_t HighlightColor() const override { return highlight_color_; }

  private:
    // The animation's phases: 0 none; 10 close with animation at the next update; 100-102
    // opening; 200-201 closing; 300-301 closing at once; 302 waiting for the closing handlers.
    static constexpr int32_t kStill = 0;
    static constexpr int32_t kCloseNext = 10;
    static constexpr int32_t kOpenStart = 100;
    static constexpr int32_t kOpenClock = 101;
    static constexpr int32_t kOpenGrow = 102;
    static constexpr int32_t kCloseStart = 200;
    static constexpr int32_t kCloseShrink = 201;
    static constexpr int32_t kCloseAtOnce = 300;
    static constexpr int32_t kCloseAtOnceDone = 301;
    static constexpr int32_t kCloseWait = 302;

    // The opening and closing events are queued whenever their moment comes, busy or not.
    void Queue(uint8_t id);
    void TakeFocusIfAble();
    void GiveUpFocus();
    // The height at ms into the animation: growing, or shrinking.
    int32_t AnimatedHeight(int64_t ms, bool growing) const;

    int32_t delay_ = 0;
    int32_t highlight_color_ = 0;
    bool auto_scrap_ = false, rclick_scrap_ = false;
    uint8_t play_state_ = kClosed;
    std::string on_opening_, on_opened_, on_closing_, on_closed_;
    int32_t full_height_ = 0;
    int32_t start_tick_ = 0;
    bool busy_ = false;
};

}  // namespace kiso
