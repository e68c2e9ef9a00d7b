#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/lists.h"
#include "display/kitems.h"
#include "render/dibx.h"

namespace kiso {

class TFontPixelManager;

// Kind 9: lines of text rendered once through the glyph cache into a colour surface and a
// coverage mask, then drawn as a solid colour through the mask at its natural size, stretched by
// its zoom or a size given by hand, or turned about its anchor like an image.
//
// Its source names a motion file that moves it (repeat, auto-scrap, paused and the play-end
// handler serve the motion).
class TKisoLabel : public TKisoControl {
  public:
    explicit TKisoLabel(TKisoBaseList* owner);
    uint8_t Kind() const override { return LT_LABEL; }

    int32_t ZoomX() const override { return zoom_x_; }
    int32_t ZoomY() const override { return zoom_y_; }
    bool FlipH() const override { return flip_h_; }
    bool FlipV() const override { return flip_v_; }
    TRect GetScreenRect() const override;
    bool HitsPicture(int32_t x, int32_t y) const override;
    // Without a line, or at alpha 0, neither the label nor its children.
    void Draw(TCustomDIBX& surface) override;

    int32_t NaturalWidth() const { return natural_width_; }
    int32_t NaturalHeight() const { return natural_height_; }
    // The painted part of each line that has one, in the surfaces' coordinates.
    const std::vector<TRect>& LineRects() const { return line_rects_; }
    const TDIBX& TextSurface() const { return text_; }
    const TDIBX& MaskSurface() const { return mask_; }

    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

  protected:
    void DrawSelf(TCustomDIBX& surface, const TRect& clip) override;

  private:
    // The advance of every character of every line.
    using TAdvances = std::vector<std::vector<int32_t>>;

    TFontPixelManager* Glyphs() const;
    const std::string& Face() const;
    std::string Text() const;
    // Measures the lines, sizes the label by its zoom and paints the surfaces.
    void Render();
    TAdvances Measure(TFontPixelManager& glyphs) const;
    // The surfaces at the depth given, with the lines painted into them; none without glyphs.
    void Paint(TFontPixelManager* glyphs, const TAdvances& advances, int bits);
    int32_t LineStart(int64_t line_width) const;
    // Stretched and turned draws blit the colour surface, which must have the target's depth:
    // whether it has it now.
    bool MatchDepth(const TCustomDIBX& surface);
    template <class T>
    void SetAndRender(T& field, T value);
    void SetSource(const std::string& source);

    TArrayString lines_;
    std::string font_name_;
    int32_t font_height_ = 12;
    int32_t line_space_ = 0;
    uint8_t font_style_ = 0;
    TDIBX text_{0, 0, 32};
    TDIBX mask_{0, 0, 8};
    int32_t alpha_ = 255;
    int32_t font_color_ = 0;
    uint8_t alignment_ = 0;
    bool anti_alias_ = false;
    bool flip_h_ = false, flip_v_ = false;
    int32_t angle_ = 0;
    int32_t natural_width_ = 0, natural_height_ = 0;
    int32_t zoom_x_ = 256, zoom_y_ = 256;
    std::string source_;
    bool repeat_ = false;
    bool auto_scrap_ = false;
    std::string on_play_end_;
    bool paused_ = false;
    std::vector<TRect> line_rects_;
};

}  // namespace kiso
