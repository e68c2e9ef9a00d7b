#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render/dibx.h"

namespace kiso {

class TByteReader;
class TByteWriter;
class TFontPixelManager;

namespace platform {
struct TFontMetrics;
}

// A label font's metrics as the 212 bytes of the Windows outline-text-metrics record that label
// settings carry. The bytes read are kept as they are, so settings read and written again give
// the same bytes; measuring fills the fields below at their offsets.
class TOutlineTextMetrics {
  public:
    static constexpr size_t kSize = 212;

    // Every field the font backend knows; the others (and the four string offsets) become 0.
    void Assign(const platform::TFontMetrics& metrics, uint8_t style);

    int32_t Height() const { return Int32At(kHeight); }
    int32_t Ascent() const { return Int32At(kAscent); }
    int32_t Descent() const { return Int32At(kDescent); }
    int32_t Overhang() const { return Int32At(kOverhang); }
    int32_t StrikeoutSize() const { return Int32At(kStrikeoutSize); }
    int32_t StrikeoutPosition() const { return Int32At(kStrikeoutPosition); }
    int32_t UnderscoreSize() const { return Int32At(kUnderscoreSize); }
    int32_t UnderscorePosition() const { return Int32At(kUnderscorePosition); }

    void Read(TByteReader& reader);
    void Write(TByteWriter& writer) const;
    const std::array<uint8_t, kSize>& Bytes() const { return bytes_; }

  private:
    // Offsets in the 32-bit layout.
    static constexpr size_t kRecordSize = 0;
    static constexpr size_t kHeight = 4;
    static constexpr size_t kAscent = 8;
    static constexpr size_t kDescent = 12;
    static constexpr size_t kInternalLeading = 16;
    static constexpr size_t kExternalLeading = 20;
    static constexpr size_t kAveCharWidth = 24;
    static constexpr size_t kMaxCharWidth = 28;
    static constexpr size_t kWeight = 32;
    static constexpr size_t kOverhang = 36;
    static constexpr size_t kItalic = 52;
    static constexpr size_t kUnderlined = 53;
    static constexpr size_t kStruckOut = 54;
    static constexpr size_t kCharSet = 56;
    static constexpr size_t kEmSquare = 92;
    static constexpr size_t kOutlineAscent = 96;
    static constexpr size_t kOutlineDescent = 100;
    static constexpr size_t kLineGap = 104;
    static constexpr size_t kStrikeoutSize = 180;
    static constexpr size_t kStrikeoutPosition = 184;
    static constexpr size_t kUnderscoreSize = 188;
    static constexpr size_t kUnderscorePosition = 192;

    int32_t Int32At(size_t offset) const;
    void SetInt32(size_t offset, int32_t value);

    std::array<uint8_t, kSize> bytes_{};
};

class TKsLabelList;

// One label: a line of text rendered once into a colour surface and a mask, then drawn.
class TKsLabelDIB {
  public:
    explicit TKsLabelDIB(TKsLabelList& owner) : Owner(owner) {}

    TDIBX ColorSurface;
    TDIBX MaskSurface;
    TKsLabelList& Owner;
    uint8_t Dirty = 1;
    int32_t LabelHeight = 0;
    int32_t LabelWidth = 0;
    std::vector<int32_t> Advances;  // one per character, from the last measure

    const std::string& Text() const { return text_; }
    // Shift-JIS; a changed text makes the label dirty (measure the list again after it).
    void SetText(std::string_view text);
    // Composites the characters into the surfaces at the target's depth.
    void RenderLabel();
    // Draws on the list's target, rendering first when needed.
    void DrawLabel(int32_t x, int32_t y);

  private:
    std::string text_;
};

// Labels sharing one style: button captions, menu items. The owner sets the fields, measures,
// and draws each label where it belongs.
class TKsLabelList {
  public:
    explicit TKsLabelList(TFontPixelManager& glyphs) : glyphs_(glyphs) {}
    TKsLabelList(const TKsLabelList&) = delete;
    TKsLabelList& operator=(const TKsLabelList&) = delete;

    int32_t Quality = 3;
    TCustomDIBX* Target = nullptr;
    int32_t Border = 0;
    int32_t Alpha = 255;
    int32_t FontSize = 12;
    std::string FontName = kDefaultFontName;  // Shift-JIS
    int32_t Color = 0xFFFFFF;
    int32_t BorderColor = 0;
    uint8_t Style = 0;
    TOutlineTextMetrics Metrics;
    int32_t Shadow = 0;
    int32_t ShadowColor = 0;

    // ＭＳ Ｐゴシック
    static constexpr const char* kDefaultFontName =
        "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";

    TKsLabelDIB& AddLabel();
    void Clear();
    size_t Count() const { return labels_.size(); }
    TKsLabelDIB& Label(size_t index) { return *labels_[index]; }
    const TKsLabelDIB& Label(size_t index) const { return *labels_[index]; }

    // Reads the font's metrics and gives every label its height, advances and width.
    void MeasureLabels();
    int32_t MaxWidth() const;
    void SetFontSize(int32_t size);
    void InvalidateAll();

    void WriteSettings(TByteWriter& writer) const;
    // Raises EReadError when the record is cut short.
    void ReadSettings(TByteReader& reader, int32_t version);

    TFontPixelManager& Glyphs() { return glyphs_; }

  private:
    TFontPixelManager& glyphs_;
    std::vector<std::unique_ptr<TKsLabelDIB>> labels_;
};

}  // namespace kiso
