#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/lists.h"
#include "display/imagelist.h"
#include "display/kitems.h"

namespace kiso {

// Kind 24: lines of text drawn with glyph cells cut from the frames of a picture. The map text
// names the character of each cell, the cells counted row by row across the picture; a character
// the map lacks leaves its cell's space empty.
class TKisoCGLabel : public TKisoControl {
  public:
    explicit TKisoCGLabel(TKisoBaseList* owner) : TKisoControl(owner) {}
    uint8_t Kind() const override { return LT_CGLABEL; }

    // Without a size or a frame nothing, not even the children; nor with alpha above 0 and a
    // frame too narrow for one cell.
    void Draw(TCustomDIBX& surface) override;
    // The frames animate unless PR_ANIPAUSED.
    bool Update() override;

    // The cell of every character, a row per line; -1 for a character the map lacks.
    const std::vector<TIntArray>& GlyphRows() const { return rows_; }
    const TKisoImageList& Frames() const { return frames_; }

    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

  protected:
    void DrawSelf(TCustomDIBX& surface, const TRect& clip) override;

  private:
    const TKisoImageData* Frame() const { return frames_.GetData(frames_.Index()); }
    void SetSource(const std::string& source);
    // The cells of the text's characters in the map.
    void Parse();
    // The size the rows take: the longest row's cells wide, the rows and the space between them
    // high.
    void Resize();
    int32_t RowStart(size_t cells) const;

    std::string source_;
    std::string text_;
    std::string map_text_;
    int32_t glyph_width_ = 1, glyph_height_ = 1;
    int32_t line_space_ = 0;
    bool paused_ = false;
    uint8_t alignment_ = 0;
    int32_t alpha_ = 0;
    TKisoImageList frames_;
    std::vector<TIntArray> rows_;
};

}  // namespace kiso
