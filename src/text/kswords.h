#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytestream.h"
#include "base/lists.h"
#include "base/rect.h"
#include "render/dibx.h"
#include "text/decorate.h"
#include "text/glyphs.h"
#include "text/textpicture.h"

namespace kiso {

class TFontPixelManager;
class TParamCollection;
class TSysFuncMan;

// What every text object reaches outside itself. The engine owns one and keeps it current.
struct TTextContext {
    // The variables <VAR> shows and whose TextDelay is the default typing wait; without them a
    // variable shows nothing and the wait is 50.
    TParamCollection* params = nullptr;
    const TSysFuncMan* funcs = nullptr;
    TFontPixelManager* glyphs = nullptr;  // none: characters draw nothing
    ITextPictures* pictures = nullptr;    // none: <IMG> shows nothing
    int32_t bit_depth = 32;               // of the page surfaces: the screen's
};

// The pages a layout makes; the caller owns them.
using TWdPages = std::vector<std::unique_ptr<TWdPage>>;

// A text: the glyphs its markup or glyph stream made, their shared styles, and the settings its
// layout, typing and drawing follow.
class TKsWord {
  public:
    explicit TKsWord(const TTextContext* context = nullptr);
    ~TKsWord();
    TKsWord(const TKsWord&) = delete;
    TKsWord& operator=(const TKsWord&) = delete;

    const TTextContext* Context() const { return context_; }

    // Markup: replaces the glyphs by those of the lines (Shift-JIS). Raises EKisoError for an <A>
    // without HREF, keeping the glyphs made before it.
    void ParseMarkup(const TArrayString& lines);
    void ClearGlyphs();

    int32_t GlyphCount() const { return static_cast<int32_t>(glyphs_.size()); }
    // nullptr out of range.
    TWdGlyph* GlyphAt(int32_t i) const;
    int32_t IndexOfGlyph(const TWdGlyph* glyph) const;
    void InsertGlyph(int32_t i, std::unique_ptr<TWdGlyph> glyph);
    void AppendGlyph(std::unique_ptr<TWdGlyph> glyph);
    void DeleteGlyph(int32_t i);
    // The class of a kind code; nullptr for codes without one.
    std::unique_ptr<TWdGlyph> CreateGlyph(uint8_t kind);

    // Appends a glyph stream's styles and glyphs. Raises EReadError for a malformed stream (the
    // text is then as before the call) and EKisoError for a version that is not a number.
    void ReadGlyphs(TByteReader& in);
    // The glyphs as a stream of the newest layout, without the glyphs variables inserted.
    void WriteGlyphs(TByteWriter& out) const;
    // Copies glyphs first..last of source (last < 0 or past the end: to the end).
    void AppendCopy(const TKsWord& source, int32_t first, int32_t last);
    void PrepareRange(int32_t first, int32_t last);
    void UnprepareRange(int32_t first, int32_t last);
    // Index of the glyph reached after n typing steps; -1 past the end.
    int32_t GlyphAtStep(int32_t n) const;
    // Typing steps before glyph (all of them when it is not in the text).
    int32_t StepOfGlyph(const TWdGlyph* glyph) const;
    // Where the glyph stands in the text as it was stored, before variables were expanded: its
    // typing step, a variable's character standing where its variable does.
    int32_t SourceIndex(const TWdGlyph* glyph) const;

    // Lays out glyphs first .. the glyph after lastStep typing steps into new pages appended to
    // pages.
    void LayoutPages(TWdPages& pages, int32_t first, int32_t last_step);

    void WriteSettings(TByteWriter& out) const;
    void ReadSettings(TByteReader& in, int32_t version);

    // The records a stream being read may refer to: those the pool held once the stream's own
    // were in (glyphs made while reading add the default record after them).
    int32_t ReadableRecords() const { return readable_records_; }

    // The decoration every new character starts from.
    TDecorate* AcquireDefaultDecoration();
    // The default typing wait of a parse: TextDelay.
    int32_t TextDelay() const;
    // Runs a variable glyph's expression; false when it gives no value.
    bool Evaluate(TKisoParser& parser, std::string& value) const;
    std::unique_ptr<ITextPicture> LoadPicture(std::string_view source) const;
    // The glyph cache with this text's quality set, or nullptr without one.
    TFontPixelManager* Glyphs() const;
    void AddChangedArea(const TRect& area);

    // Markup and stream settings.
    TDecorateList Decorations;
    TArrayString VarValues;  // "expression=value", line breaks of the value as 0x01
    int32_t DecorationBase = 0;
    std::string DefaultFontName;  // Shift-JIS, "ＭＳ ゴシック"
    int32_t DefaultSize = 12;
    int32_t DefaultBorder = 0;
    int32_t DefaultShadow = 0;

    // Layout, typing and drawing settings.
    int32_t OriginX = 0;
    int32_t OriginY = 0;
    int32_t PageWidth = 0;
    int32_t PageHeight = 0;
    int32_t LineSpacing = 0;
    bool Paging = true;
    int32_t TextColor = 0;
    int32_t LinkColor = 0xFF0000;
    int32_t ActiveLinkColor = 0x008000;
    int32_t BorderColor = 0x808080;
    int32_t DefaultShadowColor = 0;
    int32_t GlyphQuality = 3;
    int32_t Opacity = 255;
    int32_t Speed = 0;
    int32_t FadeTime = 1;
    bool TypingPaused = false;
    bool EventsEnabled = false;
    int32_t CaretX = 0;
    int32_t CaretY = 0;
    int32_t CaretHeight = 0;
    std::function<void(TKsWord& owner, const std::string& text)> OnGlyphEvent;
    std::vector<TRect> ChangedAreas;
    TDIBX TextSurface;
    TDIBX MaskSurface;
    // Where drawing goes and what it redraws; set by the owner before drawing.
    TCustomDIBX* DrawTarget = nullptr;
    TRect DrawClip;

  private:
    // The glyphs whose stream decorations are not yet counted get their records counted, and
    // records nobody uses leave the pool.
    void RecountDecorations();

    void Renumber() const;

    const TTextContext* context_;
    std::vector<std::unique_ptr<TWdGlyph>> glyphs_;
    // Whether every glyph's ListIndex is its position; insertions and deletions undo it.
    mutable bool numbered_ = true;
    int32_t readable_records_ = 0;
};

}  // namespace kiso
