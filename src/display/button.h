#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "display/images.h"
#include "display/labelglyphs.h"
#include "text/labels.h"

namespace kiso {

// Kind 3: an animated picture with four looks (normal, hover, pressed, clicked), each from its own
// source (a picture or a motion file), a one-line caption centred on it, and radio groups among
// the buttons of one parent.
class TKisoButton : public TKisoImages {
  public:
    static constexpr int32_t kNormal = 0;
    static constexpr int32_t kHover = 1;
    static constexpr int32_t kPressed = 2;
    static constexpr int32_t kClicked = 3;

    explicit TKisoButton(TKisoBaseList* owner);
    ~TKisoButton() override;
    uint8_t Kind() const override { return LT_BUTTON; }

    int32_t GetStateIndex() const override { return state_; }
    // Enters the state when it has pictures (state 0 always); while the clicked animation runs,
    // only the state to enter after it changes.
    void SetStateIndex(int32_t state) override;
    int32_t GetStateCount() const override { return 4; }
    int32_t PressState() const { return press_state_; }
    bool Selected() const { return selected_; }
    int32_t GroupIndex() const { return group_index_; }
    bool AllowAllUp() const { return allow_all_up_; }

    // Group processing: the selected flag and its look without telling the group, and the
    // group's shared allow-all-up flag.
    void SetDown(bool down);
    void SetGroupLatch(bool allow_all_up) { allow_all_up_ = allow_all_up; }
    void Click();

    // The motion of the current look: the control's own in look 0.
    TKisoMotion* GetMotion() const override;
    void FreeMotions() override;

    bool Update() override;
    void MouseMove(int32_t x, int32_t y) override;
    void MouseOut() override;
    void LButtonDown(int32_t x, int32_t y) override;
    void LButtonUp(int32_t x, int32_t y) override;
    void KeyRepeat(const TArrayString& keys) override;

    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

  protected:
    bool Repeating() const override { return state_ != kClicked; }
    void DrawSelf(TCustomDIBX& surface, const TRect& clip) override;

  private:
    // The source of a state other than 0.
    void SetStateSource(int32_t state, const std::string& source);
    void SetSelected(bool selected);
    void SetGroupIndex(int32_t group);
    void SetAllowAllUp(bool allow_all_up);
    // Whether a left press at the point would land on this button.
    bool PointerOn(int32_t x, int32_t y);
    bool CaptionProp(uint8_t id, const TPropValue& value);
    void DrawCaption(TCustomDIBX& surface);

    int32_t press_state_ = 0;
    int32_t state_ = kNormal;
    int32_t after_click_state_ = kNormal;
    // Indexed by state; [0] stays empty (state 0's source and motion are the image's).
    std::array<std::string, 4> sources_;
    std::array<std::unique_ptr<TKisoMotion>, 4> motions_;
    int32_t group_index_ = 0;
    bool selected_ = false;
    bool allow_all_up_ = false;
    std::string on_notify_;
    TLabelGlyphs glyphs_;
    TKsLabelList caption_;
    // The caption's width is measured again before it is next drawn.
    bool caption_stale_ = true;
};

}  // namespace kiso
