#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/rect.h"
#include "render/dibx.h"

namespace kiso {

namespace platform {
class IFontBackend;
struct TAbcWidths;
struct TFontMetrics;
}  // namespace platform

// What compositing keeps of a glyph between draws (private to the glyph cache).
struct TGlyphDrawCache;

// Style bits of a glyph: bold, italic, underline, strike-through.
inline constexpr uint8_t kStyleBold = 1;
inline constexpr uint8_t kStyleItalic = 2;
inline constexpr uint8_t kStyleUnderline = 4;
inline constexpr uint8_t kStyleStrikeOut = 8;

// One cached glyph: its 8-bit coverage and where it sits in its cell.
class TFontPixel {
  public:
    TFontPixel();
    ~TFontPixel();
    TFontPixel(TFontPixel&&) noexcept;
    TFontPixel& operator=(TFontPixel&&) noexcept;

    // Coverage 0-255, the glyph's black box; empty for a blank.
    std::unique_ptr<TDIBX> Bitmap;
    uint16_t CharCode = 0;  // single byte, or lead byte * 256 + trail byte
    std::string FontName;   // Shift-JIS, as requested
    int32_t Size = 0;
    uint8_t Style = 0;
    int32_t Quality = 0;
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
    int32_t UnderlineSize = 0;
    int32_t StrikeTop = 0;
    int32_t StrikeSize = 0;
    int32_t RightGap = 0;

    // Composites the glyph into cell of the colour surface (15, 16 or 32 bits) and the 8-bit mask,
    // with its border, shadow and bars; area receives what was touched (empty for a blank).
    // Colours are pixels of the colour surface's format. Never throws.
    //
    // Borders wider than kMaxBorder draw as kMaxBorder; negative borders and shadows as none.
    void DrawInto(TCustomDIBX& color, TCustomDIBX& mask, TRect& area, uint32_t shadow_color,
                  uint32_t border_color, uint32_t text_color, bool next_differs, bool prev_differs,
                  int32_t shadow, int32_t border, const TRect& cell) const;

    static constexpr int32_t kMaxBorder = 31;

  private:
    friend class TFontPixelManager;

    // The horizontal shift that centres a narrow glyph in the cell width `width`.
    int32_t CentringShift(int32_t width) const;
    TGlyphDrawCache& DrawCache() const;

    // The character's ABC widths in its face, style and size, for the centring.
    int32_t abc_a_ = 0;
    int32_t abc_b_ = 0;
    int32_t abc_c_ = 0;
    // The coverage as bit rows and the last composite drawn, made on first use.
    mutable std::unique_ptr<TGlyphDrawCache> draw_cache_;
};

// The glyph cache every text object and label shares: the most recently used glyphs by code,
// face, quality, style and size. The engine owns one.
class TFontPixelManager {
  public:
    // backend may be nullptr: no font at all, every glyph is a blank without a bitmap.
    explicit TFontPixelManager(platform::IFontBackend* backend, size_t capacity = 256);
    ~TFontPixelManager();
    TFontPixelManager(const TFontPixelManager&) = delete;
    TFontPixelManager& operator=(const TFontPixelManager&) = delete;

    // 0-3 (others are held to that range); set by the caller before each request; a failed gray
    // request lowers it to 0.
    int32_t Quality() const;
    void SetQuality(int32_t quality);

    // font_name is Shift-JIS. Never nullptr (an entry without a bitmap when the glyph cannot be
    // made); the entry stays valid until it is pushed out of the cache.
    const TFontPixel* GetGlyph(uint16_t code, std::string_view font_name, uint8_t style,
                               int32_t size);
    const TFontPixel* FindGlyph(uint16_t code, std::string_view font_name, int32_t quality,
                                uint8_t style, int32_t size) const;
    // Ascent of the font of the last request.
    int32_t Ascent() const;

    // Whether there is a font to draw with at all; without one every glyph is a blank. The
    // engine asks once at start and says so.
    bool FontUsable() const;
    // The metrics of a font (face in Shift-JIS), or nullptr when it cannot be made.
    const platform::TFontMetrics* FontMetrics(std::string_view font_name, uint8_t style,
                                              int32_t size);
    // The ABC widths of a character in a font; false when they cannot be read.
    bool CharAbcWidths(uint16_t code, std::string_view font_name, uint8_t style, int32_t size,
                       platform::TAbcWidths& out);

    // Sizes the backends are asked for; others give blanks.
    static constexpr int32_t kMaxFontSize = 1024;

  private:
    using TEntries = std::list<TFontPixel>;

    // Selects a font in the backend unless it is the current one; false when none can be made.
    bool SelectFont(std::string_view font_name, uint8_t style, int32_t size);
    void MakeGlyph(TFontPixel& entry);
    // The bucket slot of the entry with this key, or nullptr.
    const TEntries::iterator* Find(uint16_t code, std::string_view font_name, int32_t quality,
                                   uint8_t style, int32_t size) const;

    platform::IFontBackend* backend_;
    size_t capacity_;
    int32_t quality_ = 3;
    // Most recently used first; owns the entries.
    TEntries recent_;
    std::array<std::vector<TEntries::iterator>, 256> buckets_;
    // The font selected in the backend.
    bool font_selected_ = false;
    bool font_ok_ = false;
    std::string font_name_;
    uint8_t font_style_ = 0;
    int32_t font_size_ = 0;
};

}  // namespace kiso
