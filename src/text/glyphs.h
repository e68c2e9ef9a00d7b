#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/bytestream.h"
#include "base/lists.h"
#include "base/rect.h"
#include "text/decorate.h"
#include "text/textpicture.h"

namespace kiso {

class TKisoParser;
class TKsWord;
class TWdPage;
class TWdRow;

// Glyph kind codes, as glyph streams store them.
inline constexpr uint8_t kGlyphNone = 0;
inline constexpr uint8_t kGlyphChar = 1;
inline constexpr uint8_t kGlyphAlign = 2;
inline constexpr uint8_t kGlyphReturn = 3;
inline constexpr uint8_t kGlyphIndent = 4;
inline constexpr uint8_t kGlyphUndent = 5;
inline constexpr uint8_t kGlyphEvent = 6;
inline constexpr uint8_t kGlyphVar = 7;
inline constexpr uint8_t kGlyphImg = 9;

// Alignment codes: rows take LEFT, RIGHT and CENTER; pictures CENTER, TOP and BOTTOM (and LEFT or
// RIGHT for a floating picture).
inline constexpr uint8_t kAlignNone = 0;
inline constexpr uint8_t kAlignLeft = 1;
inline constexpr uint8_t kAlignRight = 2;
inline constexpr uint8_t kAlignCenter = 3;
inline constexpr uint8_t kAlignTop = 4;
inline constexpr uint8_t kAlignBottom = 5;

// One element of a text: a character, a picture or a control mark, or a row or page of the
// layout. Geometry is relative to the parent (the row or page holding the glyph).
class TWdGlyph {
  public:
    explicit TWdGlyph(TKsWord* owner) : Owner(owner) {}
    // Leaves its row and its page's typing lists, so neither order of freeing glyphs and pages
    // leaves a dangling pointer.
    virtual ~TWdGlyph();
    TWdGlyph(const TWdGlyph&) = delete;
    TWdGlyph& operator=(const TWdGlyph&) = delete;

    virtual TWdPage* GetPage();
    virtual uint8_t GlyphKind() const { return kGlyphNone; }
    virtual int GetChildCount() const { return 0; }
    virtual TWdGlyph* GetChild(int /*i*/) const { return nullptr; }
    virtual int32_t GetWidth() const { return Width; }
    virtual int32_t GetHeight() const { return Height; }

    // The decoration a character or variable glyph holds; nullptr for the others, which read
    // the defaults below and ignore style writes.
    virtual TDecorate* const* DecorationSlot() const { return nullptr; }
    const TDecorateValues* DecorationValues() const;
    // Lets go of the decoration without counting it down: for a glyph of a stream that failed to
    // read, whose records are recounted afterwards.
    void ForgetDecoration();
    std::string GetFontName() const;
    int32_t GetFontSize() const;
    uint8_t GetStyle() const;
    int32_t GetColor() const;
    int32_t GetBackColor() const;
    int32_t GetShadowColor() const;
    // The border width and shadow offset, the text object's defaults standing for -1.
    int32_t GetBorder() const;
    int32_t GetShadow() const;
    bool GetNoBreak() const;
    std::string GetRuby() const;
    void SetFontName(std::string value);
    void SetFontSize(int32_t value);
    void SetStyle(uint8_t value);
    void SetColor(int32_t value);
    void SetBackColor(int32_t value);
    void SetShadowColor(int32_t value);
    void SetBorder(int32_t value);
    void SetShadow(int32_t value);
    void SetNoBreak(bool value);
    void SetRuby(std::string value);
    // Every style value at once, as a variable's expansion copies it.
    void SetDecorationValues(const TDecorateValues& values);

    virtual uint16_t GetCharCode() const { return 0; }
    virtual uint8_t GetAlign() const { return kAlignNone; }
    virtual void SetAlign(uint8_t /*value*/) {}
    virtual int32_t GetScreenX() const;
    virtual int32_t GetScreenY() const;
    // The character as Shift-JIS bytes; empty for glyphs without one.
    virtual std::string GetCharText() const { return {}; }
    int32_t GetPageX() const;
    int32_t GetPageY() const;
    virtual std::string GetLink() const { return {}; }
    virtual void SetLink(std::string /*value*/) {}
    virtual uint8_t GetLinkState() const { return 0; }
    virtual void SetLinkState(uint8_t /*value*/) {}
    virtual int32_t GetAlpha() const { return 255; }
    virtual void SetAlpha(int32_t /*value*/) {}
    virtual int32_t GetWait() const { return 0; }
    virtual void SetWait(int32_t /*value*/) {}
    virtual bool GetClear() const { return false; }
    virtual std::string GetText() const { return {}; }
    virtual void SetText(std::string /*value*/) {}
    // Text for the history: a character's bytes, CR LF for a line break.
    virtual std::string GetPlainText() const { return {}; }
    virtual int GetStepCount() const { return 0; }
    void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height);

    // Layout (see kswords.h): sizes from the style; a picture loads here.
    virtual void Measure() {}
    // Drawing into the text object's page surfaces and from them onto its target.
    virtual void Render(bool /*reset*/) {}
    virtual void Erase() {}
    virtual void Draw() {}
    virtual TWdGlyph* GlyphAtPoint(int32_t /*x*/, int32_t /*y*/) { return nullptr; }
    virtual void SetAlphaAll(int32_t value) { SetAlpha(value); }
    // Adds the glyph's rectangle on the text surface to the owner's changed areas.
    void Invalidate() const;
    virtual void Hide() { SetAlpha(0); }

    // The glyph's record in a glyph stream (without its kind byte).
    virtual void WriteTo(TByteWriter& /*out*/) const {}
    virtual void ReadFrom(TByteReader& /*in*/, int32_t /*version*/) {}
    virtual void Prepare() {}
    virtual void Unprepare() {}
    virtual void SaveState(TByteWriter& /*out*/) const {}
    virtual void LoadState(TByteReader& /*in*/) {}
    virtual bool IsAnimated() const { return false; }
    virtual void Animate(int32_t /*elapsed*/) {}
    // Copies the class's data from a glyph of the same kind code (possibly of another text).
    virtual void Assign(const TWdGlyph& source);
    virtual void RecordValues(TArrayString& /*lines*/) const {}
    // Whether the glyph was inserted by a variable's expansion.
    virtual bool IsExpansion() const { return false; }

    TKsWord* Owner;
    // The glyph's position in its text's list, kept by the text (see TKsWord::IndexOfGlyph).
    int32_t ListIndex = -1;
    TWdGlyph* Parent = nullptr;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;

  protected:
    virtual TDecorate** MutableDecorationSlot() { return nullptr; }

  private:
    template <class Field, class Value>
    void ChangeField(Field TDecorateValues::*field, Value value);
};

// A glyph that is revealed by typing: it has a link, a reveal alpha and a typing wait.
class TWdReal : public TWdGlyph {
  public:
    using TWdGlyph::TWdGlyph;

    std::string GetLink() const override { return Link; }
    void SetLink(std::string value) override { Link = std::move(value); }
    uint8_t GetLinkState() const override { return LinkState; }
    void SetLinkState(uint8_t value) override { LinkState = value; }
    int32_t GetAlpha() const override { return Alpha; }
    void SetAlpha(int32_t value) override;
    int32_t GetWait() const override { return Wait; }
    void SetWait(int32_t value) override { Wait = value; }
    void Render(bool reset) override;
    void Erase() override;
    void SaveState(TByteWriter& out) const override;
    void LoadState(TByteReader& in) override;
    void Assign(const TWdGlyph& source) override;

    std::string Link;
    uint8_t LinkState = 0;
    int32_t Alpha = 255;
    int32_t Wait = 0;
};

class TWdChar : public TWdReal {
  public:
    // Holds the pool's default record.
    explicit TWdChar(TKsWord* owner);
    ~TWdChar() override;

    uint8_t GlyphKind() const override { return kGlyphChar; }
    TDecorate* const* DecorationSlot() const override { return &Decoration; }
    uint16_t GetCharCode() const override { return CharCode; }
    void SetCharCode(uint16_t value) { CharCode = value; }
    std::string GetCharText() const override;
    std::string GetPlainText() const override { return GetCharText(); }
    int GetStepCount() const override { return 1; }
    void Measure() override;
    void Render(bool reset) override;
    void Draw() override;
    void WriteTo(TByteWriter& out) const override;
    void ReadFrom(TByteReader& in, int32_t version) override;
    void Assign(const TWdGlyph& source) override;

    // The area Render touched, in page coordinates.
    const TRect& RenderedRect() const { return rendered_; }
    // The size of the character's cell: the font size or the text's default, held to what a
    // font can be.
    int32_t FontSizeOrDefault() const;

    uint16_t CharCode = 0;
    TDecorate* Decoration = nullptr;

  protected:
    TDecorate** MutableDecorationSlot() override { return &Decoration; }

  private:
    int32_t TextPixelColor() const;
    bool StartsRubyGroup() const;
    int32_t RubyGroupWidth() const;

    TRect rendered_;
};

// A character of a variable's value: no typing step of its own.
class TWdVarChar : public TWdChar {
  public:
    using TWdChar::TWdChar;
    int GetStepCount() const override { return 0; }
    bool IsExpansion() const override { return true; }
    // Its variable glyph keeps the state of the whole expansion.
    void SaveState(TByteWriter&) const override {}
    void LoadState(TByteReader&) override {}
};

class TWdImg : public TWdReal {
  public:
    using TWdReal::TWdReal;

    uint8_t GlyphKind() const override { return kGlyphImg; }
    uint8_t GetAlign() const override { return VAlign; }
    void SetAlign(uint8_t value) override { VAlign = value; }
    std::string GetText() const override { return Source; }
    void SetText(std::string value) override { Source = std::move(value); }
    int GetStepCount() const override { return 1; }
    void Measure() override;
    void Draw() override;
    void WriteTo(TByteWriter& out) const override;
    void ReadFrom(TByteReader& in, int32_t version) override;
    bool IsAnimated() const override { return Images != nullptr; }
    void Animate(int32_t elapsed) override;
    void Assign(const TWdGlyph& source) override;

    std::string Source;
    uint8_t VAlign = kAlignBottom;
    std::unique_ptr<ITextPicture> Images;
};

class TWdOpeReturn : public TWdGlyph {
  public:
    using TWdGlyph::TWdGlyph;

    uint8_t GlyphKind() const override { return kGlyphReturn; }
    // As high as the default size when it is alone in its row, so an empty line keeps its height.
    int32_t GetHeight() const override;
    bool GetClear() const override { return Clear; }
    void SetClear(bool value) { Clear = value; }
    std::string GetPlainText() const override { return "\r\n"; }
    int GetStepCount() const override { return 1; }
    void WriteTo(TByteWriter& out) const override;
    void ReadFrom(TByteReader& in, int32_t version) override;
    void Assign(const TWdGlyph& source) override;

    bool Clear = false;
};

// A line break of a variable's value: it never ends a page and takes no typing step.
class TWdVarReturn : public TWdOpeReturn {
  public:
    using TWdOpeReturn::TWdOpeReturn;
    bool GetClear() const override { return false; }
    int GetStepCount() const override { return 0; }
    bool IsExpansion() const override { return true; }
};

class TWdOpeAlign : public TWdGlyph {
  public:
    using TWdGlyph::TWdGlyph;

    uint8_t GlyphKind() const override { return kGlyphAlign; }
    uint8_t GetAlign() const override { return Align; }
    void SetAlign(uint8_t value) override { Align = value; }
    int GetStepCount() const override { return 1; }
    void WriteTo(TByteWriter& out) const override { out.WriteByte(Align); }
    void ReadFrom(TByteReader& in, int32_t) override { Align = in.ReadByte(); }
    void Assign(const TWdGlyph& source) override;

    uint8_t Align = kAlignLeft;
};

class TWdOpeIndent : public TWdGlyph {
  public:
    using TWdGlyph::TWdGlyph;
    uint8_t GlyphKind() const override { return kGlyphIndent; }
    int GetStepCount() const override { return 1; }
};

class TWdOpeUndent : public TWdGlyph {
  public:
    using TWdGlyph::TWdGlyph;
    uint8_t GlyphKind() const override { return kGlyphUndent; }
    int GetStepCount() const override { return 1; }
};

class TWdOpeEvent : public TWdGlyph {
  public:
    using TWdGlyph::TWdGlyph;

    uint8_t GlyphKind() const override { return kGlyphEvent; }
    std::string GetText() const override { return EventText; }
    void SetText(std::string value) override { EventText = std::move(value); }
    // An end event answers 1.
    int32_t GetWait() const override { return IsEnd ? 1 : 0; }
    int GetStepCount() const override { return 1; }
    void WriteTo(TByteWriter& out) const override;
    void ReadFrom(TByteReader& in, int32_t version) override;
    void Assign(const TWdGlyph& source) override;

    std::string EventText;
    bool IsEnd = false;
};

// A variable's value in the text: Prepare inserts its characters after it.
class TWdOpeVar : public TWdGlyph {
  public:
    explicit TWdOpeVar(TKsWord* owner);
    ~TWdOpeVar() override;

    uint8_t GlyphKind() const override { return kGlyphVar; }
    TDecorate* const* DecorationSlot() const override { return &Decoration; }
    std::string GetLink() const override { return Link; }
    void SetLink(std::string value) override { Link = std::move(value); }
    int32_t GetWait() const override { return Wait; }
    void SetWait(int32_t value) override { Wait = value; }
    std::string GetText() const override { return Expression; }
    void SetText(std::string value) override { Expression = std::move(value); }
    int GetStepCount() const override { return 1; }
    void WriteTo(TByteWriter& out) const override;
    void ReadFrom(TByteReader& in, int32_t version) override;
    void Prepare() override;
    void Unprepare() override;
    void SaveState(TByteWriter& out) const override;
    void LoadState(TByteReader& in) override;
    void Assign(const TWdGlyph& source) override;
    void RecordValues(TArrayString& lines) const override;

    std::string Expression;
    TDecorate* Decoration = nullptr;
    std::string Link;
    int32_t Wait = 0;
    std::vector<TWdGlyph*> Inserted;
    std::unique_ptr<TKisoParser> Compiled;

  protected:
    TDecorate** MutableDecorationSlot() override { return &Decoration; }

  private:
    // The value's text, or nothing when it has none.
    bool FindValue(std::string& value) const;
};

// The blank an indented row starts with.
class TWdSpace : public TWdGlyph {
  public:
    using TWdGlyph::TWdGlyph;
};

// A glyph holding other glyphs: it lists children it does not own, and owns its extras.
class TWdComposite : public TWdGlyph {
  public:
    using TWdGlyph::TWdGlyph;
    ~TWdComposite() override;

    int GetChildCount() const override { return static_cast<int>(Children.size()); }
    TWdGlyph* GetChild(int i) const override;
    std::string GetCharText() const override;
    std::string GetPlainText() const override;
    void SetAlphaAll(int32_t value) override;
    void Hide() override { SetAlphaAll(0); }
    void Draw() override;
    void RecordValues(TArrayString& lines) const override;
    int IndexOfChild(const TWdGlyph* glyph) const;
    virtual void AddChild(TWdGlyph* glyph);
    void RemoveChild(const TWdGlyph* glyph);
    // Makes the glyph a child and the composite its owner.
    void AddOwned(std::unique_ptr<TWdGlyph> glyph);
    virtual void ClearChildren();

    std::vector<TWdGlyph*> Children;
    std::vector<std::unique_ptr<TWdGlyph>> OwnedGlyphs;
};

class TWdRow : public TWdComposite {
  public:
    using TWdComposite::TWdComposite;

    uint8_t GetAlign() const override { return RowAlign; }
    void SetAlign(uint8_t value) override { RowAlign = value; }
    // Keeps the bands and the height current as glyphs come in.
    void AddChild(TWdGlyph* glyph) override;
    void Arrange();
    TWdGlyph* GlyphAtPoint(int32_t x, int32_t y) override;
    void Draw() override;
    bool HasRealGlyph() const;
    // A picture aligned LEFT or RIGHT: it keeps its own place and the text flows beside it.
    static bool IsFloat(const TWdGlyph& glyph);

    int32_t RowLeft = 0;
    int32_t RowRight = 0;
    uint8_t RowAlign = kAlignLeft;
    int32_t Above = 0;
    int32_t Main = 0;
    int32_t Below = 0;
};

// One page of a laid-out text: it owns its rows and carries the typing state.
class TWdPage : public TWdComposite {
  public:
    explicit TWdPage(TKsWord* owner);

    TWdPage* GetPage() override { return this; }
    int32_t GetWidth() const override;
    int32_t GetScreenX() const override;
    int32_t GetScreenY() const override;
    TWdRow* Row(int i) const { return static_cast<TWdRow*>(Children[static_cast<size_t>(i)]); }
    int RowCount() const { return GetChildCount(); }
    TWdRow* AddRow();
    // Frees the last row; layout takes back a row that does not fit.
    void DropLastRow();
    // Moves every row of source to the end of this page, dy lower (held within kMaxRowOffset);
    // the page becomes their owner.
    void TakeRows(TWdPage& source, int32_t dy);
    static constexpr int64_t kMaxRowOffset = int64_t{1} << 24;
    // The first and last glyph of the text on the page (not the layout's indent blanks).
    TWdGlyph* FirstGlyph() const;
    TWdGlyph* LastGlyph() const;
    void Arrange();

    // One frame of typing; true in finished_now the once typing has ended.
    void StepTyping(int32_t delta, bool& finished_now, std::string& revealed_text);
    bool IsTyping() const;
    void ResetTimers();
    void ResetTyping();
    void HoverLink(int32_t x, int32_t y);
    std::string HoveredLinkText() const;
    void RecordPageValues();
    // The values the page's variables show, "expression=value" lines joined with CR LF.
    std::string ValueSnapshot() const;
    TWdGlyph* GlyphAtPoint(int32_t x, int32_t y) override;
    void SaveState(TByteWriter& out) const override;
    void LoadState(TByteReader& in) override;
    void ClearChildren() override;
    // Sizes and clears the text object's page surfaces and renders every glyph of the page.
    void Render(bool reset) override;
    // Every glyph of the page, row by row.
    std::vector<TWdGlyph*> Glyphs() const;
    // Drops a glyph that is going away from the typing lists.
    void Forget(const TWdGlyph* glyph);

    int32_t Scroll = 0;
    TWdGlyph* LinkStart = nullptr;
    std::vector<TWdGlyph*> Revealing;
    std::vector<TWdGlyph*> Animated;
    int32_t Timer = 0;
    int32_t RowCursor = 0;
    int32_t GlyphCursor = 0;
    int32_t DelayFrames = 1;
    std::string PendingEvents;
    int32_t FadeAcc = 0;
    bool Finished = false;
    bool EventFired = false;
    std::string RecordedValues;

  private:
    int32_t EffectiveScroll() const;
    TWdGlyph* CursorGlyph() const;
    void AdvanceCursor();
    void MoveCaret(const TWdGlyph& revealed);
    void Fade(int32_t delta);
    void FireEvents();
    void RepaintLink(uint8_t state);
    std::vector<TWdGlyph*> LinkRun() const;
};

}  // namespace kiso
