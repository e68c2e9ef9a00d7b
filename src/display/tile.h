#pragma once

#include <cstdint>
#include <string>

#include "display/images.h"

namespace kiso {

// Kind 20: a picture repeated over the rectangle it is given, scrolled, with optional distances
// between the copies.
class TKisoTile : public TKisoCustomImages {
  public:
    explicit TKisoTile(TKisoBaseList* owner) : TKisoCustomImages(owner) {}
    ~TKisoTile() override;
    uint8_t Kind() const override { return LT_TILE; }

    TKisoImageList* GetFrameList() override { return &list_; }
    bool WantsAutoSize() const override { return false; }
    int32_t ScrollX() const override { return scroll_x_; }
    int32_t ScrollY() const override { return scroll_y_; }
    bool PlacedByCornerOnly() const override { return true; }
    // Never turned: the angle only rotates the other image kinds.
    TRect GetScreenRect() const override { return TKisoControl::GetScreenRect(); }
    void SetSource(const std::string& source);

    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

  protected:
    bool Repeating() const override { return true; }
    void DrawPicture(TCustomDIBX& surface, const TRect& clip) override;

  private:
    TKisoImageList list_;
    std::string source_;
    int32_t scroll_x_ = 0, scroll_y_ = 0;
    int32_t distance_x_ = 0, distance_y_ = 0;
};

}  // namespace kiso
