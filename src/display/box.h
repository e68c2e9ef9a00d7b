#pragma once

#include <cstdint>
#include <string>

#include "display/kitems.h"

namespace kiso {

// Kind 2: a rectangle filled with PR_COLOR, optionally framed, drawn by the alpha rule; its
// source names a motion file that moves it.
class TKisoBox : public TKisoControl {
  public:
    explicit TKisoBox(TKisoBaseList* owner) : TKisoControl(owner) {}
    uint8_t Kind() const override { return LT_BOX; }

    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

  protected:
    void DrawSelf(TCustomDIBX& surface, const TRect& clip) override;

  private:
    int32_t border_width_ = 0;
    int32_t border_color_ = -1;
    int32_t alpha_ = 255;
    std::string source_;
    bool repeat_ = false;
    bool auto_scrap_ = false;
    std::string on_play_end_;
    bool paused_ = false;
};

}  // namespace kiso
