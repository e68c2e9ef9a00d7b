// Rendering glyphs into the text object's page surfaces and drawing them from there onto the
// target, where the fade-in only changes the alpha of one masked blit per glyph.
#include <algorithm>
#include <cmath>

#include "base/cp932.h"
#include "base/errors.h"
#include "base/jconvert.h"
#include "base/sjis.h"
#include "text/fontpixels.h"
#include "text/glyphs.h"
#include "text/kswords.h"

namespace kiso {
namespace {

// A glyph's reveal alpha through the text's opacity: 0-255 multiplies, 256-511 draws additively
// with strength opacity - 256. Results above 255 mean additive with strength result - 256.
int32_t EffectiveAlpha(int32_t alpha, int32_t opacity) {
    // Full opacity passes alpha through unchanged, since the multiply below would turn 255 into
    // 254.
    if (opacity == 255) return alpha;
    // Multiplies, with a negative opacity counting as 0; for example, alpha 200 at opacity 128
    // gives 200 * 128 >> 8 = 100.
    if (opacity < 256) return alpha * std::max(0, opacity) >> 8;
    // Opacity is held to 511 here; for example, alpha 255 at opacity 384 gives 255 * 128 / 256 +
    // 256 = 383, which is additive with strength 127.
    return alpha * (std::min(opacity, 511) - 256) / 256 + 256;
}

TRect Moved(const TRect& r, int32_t dx, int32_t dy) {
    // The sums are taken in 64 bits and saturated, so a shift near the int32 limits clamps instead
    // of wrapping.
    return {SaturateToInt32(int64_t{r.Left} + dx), SaturateToInt32(int64_t{r.Top} + dy),
            SaturateToInt32(int64_t{r.Right} + dx), SaturateToInt32(int64_t{r.Bottom} + dy)};
}

TRect RectOf(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Right and bottom saturate in the same way, so a huge width or height still gives a valid
    // rectangle.
    return {x, y, SaturateToInt32(int64_t{x} + width), SaturateToInt32(int64_t{y} + height)};
}

// The part of a page-coordinate rectangle that shows in the text's visible area, in target
// coordinates, with the matching source rectangle.
bool VisiblePart(const TKsWord& text, const TWdPage& page, const TRect& on_page, TRect& dest,
                 TRect& source) {
    // The page's screen position turns page coordinates into target coordinates, and source is
    // dest moved back into page coordinates. For example, a page at (10, 20) with on_page
    // {0,0,50,50} and the visible area starting at x 30 gives dest {30,20,60,70} and source
    // {20,0,50,50}.
    const int32_t dx = page.GetScreenX(), dy = page.GetScreenY();
    const TRect visible = RectOf(text.OriginX, text.OriginY, text.PageWidth, text.PageHeight);
    dest = Intersect(Moved(on_page, dx, dy), visible);
    if (IsEmpty(dest)) return false;
    source = Moved(dest, -dx, -dy);
    return true;
}

// Packs a two-byte character as lead * 256 + trail, the same form as TFontPixel::CharCode.
uint16_t CodeAt(std::string_view text, size_t i) {
    return CharLength(text, i) == 2 ? static_cast<uint16_t>(static_cast<uint8_t>(text[i]) << 8 |
                                                            static_cast<uint8_t>(text[i + 1]))
                                    : static_cast<uint8_t>(text[i]);
}

// Whether a neighbour in the row breaks a run of joined bars: it is not a character with the
// same border, shadow and their colours.
bool Differs(const TWdGlyph& glyph, const TWdGlyph* neighbour) {
    // A missing neighbour counts as different, so the bars of a glyph at a row edge or outside a
    // row end there; the results feed DrawInto's next_differs and prev_differs.
    return !neighbour || neighbour->GlyphKind() != kGlyphChar ||
           neighbour->GetBorder() != glyph.GetBorder() ||
           neighbour->GetShadow() != glyph.GetShadow() ||
           neighbour->GetBackColor() != glyph.GetBackColor() ||
           neighbour->GetShadowColor() != glyph.GetShadowColor();
}

}  // namespace

// TWdReal

void TWdReal::Render(bool reset) {
    // A reset restarts the glyph's fade-in from alpha 0.
    if (reset) Alpha = 0;
}

void TWdReal::Erase() {
    TDIBX& surface = Owner->TextSurface;
    // Clears the glyph's cell on the colour surface; nothing happens when there is no page
    // surface.
    if (!surface.IsEmpty()) surface.FillRect(RectOf(GetPageX(), GetPageY(), Width, Height), 0);
}

// TWdChar

int32_t TWdChar::TextPixelColor() const {
    const TKsWord& text = *Owner;
    // An active link colour wins, then the glyph's own colour (-1 means unset), then the link or
    // text colour.
    if (LinkState) return text.ActiveLinkColor;
    if (GetColor() != -1) return GetColor();
    return Link.empty() ? text.TextColor : text.LinkColor;
}

void TWdChar::Render(bool reset) {
    TWdReal::Render(reset);
    // rendered_ is cleared first so that every early return leaves Draw with nothing to blit.
    rendered_ = {};
    TKsWord& text = *Owner;
    TFontPixelManager* cache = text.Glyphs();
    if (!cache || text.TextSurface.IsEmpty()) return;
    std::string face = GetFontName();
    // The face falls back from the glyph's own face to the text's default, then to a fixed
    // Shift-JIS face.
    if (face.empty()) face = text.DefaultFontName;
    if (face.empty()) face = Utf8ToCp932("ＭＳ ゴシック");
    uint8_t style = GetStyle();
    if (!Link.empty()) style |= kStyleUnderline;
    const int32_t size = FontSizeOrDefault();
    // Values are clamped to 0-256 here; DrawInto further limits the border to kMaxBorder.
    const int32_t border = std::clamp(GetBorder(), 0, 256);
    const int32_t shadow = std::clamp(GetShadow(), 0, 256);
    const TDIBX& surface = text.TextSurface;
    // Colours are converted to the page surface's pixel format, as DrawInto requires.
    const uint32_t text_pixel = surface.ColorToPixel(TextPixelColor());
    const uint32_t border_pixel =
        surface.ColorToPixel(GetBackColor() == -1 ? text.BorderColor : GetBackColor());
    const uint32_t shadow_pixel =
        surface.ColorToPixel(GetShadowColor() == -1 ? text.DefaultShadowColor : GetShadowColor());

    const std::string ruby = GetRuby();
    // Ruby takes the top ruby_size rows of the cell, half the font size but at least 1 (size 24
    // gives 12), and the main glyph is drawn below it.
    const int32_t ruby_size = ruby.empty() ? 0 : std::max(1, size / 2);
    const int32_t x = GetPageX(), y = GetPageY();
    // Only the first glyph of a group draws the ruby, spread over the width of the whole group.
    if (!ruby.empty() && StartsRubyGroup()) {
        const uint8_t ruby_style = style & (kStyleBold | kStyleItalic);
        const int32_t count = JLength(ruby);
        // unit is half of each ruby character's share of the group width. For example, a width of
        // 48 with 2 characters gives unit 12 and centres 12 and 36; wide characters of size 12
        // shift back 6, so they start at x + 6 and x + 30.
        const double unit = static_cast<double>(RubyGroupWidth()) / count / 2;
        int k = 1;
        for (size_t i = 0; i < ruby.size(); i += CharLength(ruby, i), ++k) {
            const bool wide = CharLength(ruby, i) == 2;
            const int32_t cx = static_cast<int32_t>(std::nearbyint((2 * k - 1) * unit)) + x -
                               (wide ? ruby_size / 2 : ruby_size / 4);
            const TFontPixel* glyph = cache->GetGlyph(CodeAt(ruby, i), face, ruby_style, ruby_size);
            TRect touched;
            // Ruby gets at most a 1-pixel border and shadow, and its bars never join.
            glyph->DrawInto(text.TextSurface, text.MaskSurface, touched, shadow_pixel, border_pixel,
                            text_pixel, false, false, std::min(1, shadow), std::min(1, border),
                            RectOf(cx, y, ruby_size, ruby_size));
        }
    }
    const auto* row = dynamic_cast<const TWdComposite*>(Parent);
    const int index = row ? row->IndexOfChild(this) : -1;
    // Without a composite parent, both neighbours are null, so both flags are true.
    const bool next_differs = Differs(*this, row ? row->GetChild(index + 1) : nullptr);
    const bool prev_differs = Differs(*this, row ? row->GetChild(index - 1) : nullptr);
    const TFontPixel* glyph = cache->GetGlyph(CharCode, face, style, size);
    TRect touched;
    glyph->DrawInto(text.TextSurface, text.MaskSurface, touched, shadow_pixel, border_pixel,
                    text_pixel, next_differs, prev_differs, shadow, border,
                    RectOf(x, y + ruby_size, Width, Height - ruby_size));
    // With ruby, the whole cell is kept, because the group's ruby crosses every cell of the group
    // while touched covers only this glyph.
    rendered_ = ruby.empty() ? touched : RectOf(x, y, Width, Height);
}

// The first glyph of a ruby group draws the group's ruby: its predecessor in the text, on the
// same line, has another ruby.
bool TWdChar::StartsRubyGroup() const {
    // The first glyph of the text, a glyph after a line break, or a glyph after another ruby
    // starts a group.
    const TWdGlyph* before = Owner->GlyphAt(Owner->IndexOfGlyph(this) - 1);
    return !before || before->GlyphKind() == kGlyphReturn || before->GetRuby() != GetRuby();
}

int32_t TWdChar::RubyGroupWidth() const {
    const std::string ruby = GetRuby();
    int64_t total = 0;
    // Sums the widths forward from this glyph until a line break or a different ruby, totalling in
    // 64 bits and saturating.
    for (int32_t i = Owner->IndexOfGlyph(this); i < Owner->GlyphCount(); ++i) {
        const TWdGlyph& glyph = *Owner->GlyphAt(i);
        if (glyph.GlyphKind() == kGlyphReturn || glyph.GetRuby() != ruby) break;
        total += glyph.GetWidth();
    }
    return SaturateToInt32(total);
}

void TWdChar::Draw() {
    TKsWord& text = *Owner;
    TCustomDIBX* target = text.DrawTarget;
    const TWdPage* page = GetPage();
    if (!target || !page || Alpha == 0 || IsEmpty(rendered_)) return;
    TRect dest, source;
    if (!VisiblePart(text, *page, rendered_, dest, source)) return;
    const int32_t alpha = EffectiveAlpha(Alpha, text.Opacity);
    if (alpha <= 0) return;
    // An additive result blits through the mask with strength alpha - 256.
    if (alpha > 255) {
        target->DrawAddMasked(dest.Left, dest.Top, text.TextSurface, source, false, false,
                              text.MaskSurface, alpha - 256);
    } else if (GetBorder() > 0 || GetShadow() > 0) {
        if (alpha < 255)
            target->DrawAlphaMasked(dest.Left, dest.Top, text.TextSurface, source, false, false,
                                    text.MaskSurface, alpha);
        else
            target->DrawAlphaMap(dest.Left, dest.Top, text.TextSurface, source, false, false,
                                 text.MaskSurface);
    } else {
        target->DrawColorMask(dest.Left, dest.Top, text.MaskSurface, source, false, false,
                              target->ColorToPixel(TextPixelColor()), alpha);
    }
}

// TWdImg

void TWdImg::Draw() {
    TKsWord& text = *Owner;
    TCustomDIBX* target = text.DrawTarget;
    const TWdPage* page = GetPage();
    if (!target || !page || !Images || !Images->Picture()) return;
    const TCustomDIBX& picture = *Images->Picture();
    const TCustomDIBX* alpha_map = Images->AlphaMap();
    TRect dest, source;
    if (!VisiblePart(text, *page, RectOf(GetPageX(), GetPageY(), picture.Width(), picture.Height()),
                     dest, source))
        return;
    // Page coordinates become picture coordinates. For example, an image at page (100, 40) turns
    // source {110,40,...} into {10,0,...}.
    source = Moved(source, -GetPageX(), -GetPageY());
    const int32_t b = EffectiveAlpha(Alpha, text.Opacity);
    if (b <= 0) return;
    // A picture with an alpha map blends per pixel, and its colour key is not used.
    if (alpha_map) {
        if (b > 255)
            target->DrawAddMasked(dest.Left, dest.Top, picture, source, false, false, *alpha_map,
                                  b - 256);
        else if (b == 255)
            target->DrawAlphaMap(dest.Left, dest.Top, picture, source, false, false, *alpha_map);
        else
            target->DrawAlphaMasked(dest.Left, dest.Top, picture, source, false, false, *alpha_map,
                                    b);
        return;
    }
    // A transparent colour of -1 means the picture has no key; the additive draw ignores the key.
    const bool keyed = picture.TransparentColor() != -1;
    if (b > 255)
        target->DrawAdd(dest.Left, dest.Top, picture, source, false, false, b - 256);
    else if (b == 255)
        target->Draw(dest.Left, dest.Top, picture, source, keyed, false, false);
    else
        target->DrawAlpha(dest.Left, dest.Top, picture, source, keyed, false, false, b);
}

// TWdRow, TWdPage

void TWdRow::Draw() {
    const TRect on_target = RectOf(GetScreenX(), GetScreenY(), Width, Height);
    // Rows outside DrawClip skip drawing all of their children.
    if (Overlaps(on_target, Owner->DrawClip)) TWdComposite::Draw();
}

void TWdPage::Render(bool reset) {
    TKsWord& text = *Owner;
    // Without a context, the page surface is 32 bits.
    const int bits = text.Context() ? text.Context()->bit_depth : 32;
    // Without paging the page scrolls through the visible area, so all of it is rendered.
    const int32_t height = text.Paging ? text.PageHeight : std::max(text.PageHeight, Height);
    TDIBX& surface = text.TextSurface;
    // The surfaces are reallocated only when the size or depth changes; the mask is always 8 bits.
    if (surface.Width() != text.PageWidth || surface.Height() != height ||
        surface.GetBitCount() != bits) {
        try {
            surface.SetSize(std::max(0, text.PageWidth), std::max(0, height), bits);
            text.MaskSurface.SetSize(std::max(0, text.PageWidth), std::max(0, height), 8);
        } catch (const EKisoError&) {
            // A page no surface can hold shows no text.
            surface.SetSize(0, 0, bits);
            text.MaskSurface.SetSize(0, 0, 8);
        }
    }
    // Both surfaces are cleared on every render, so each glyph draws onto a blank page.
    surface.Fill(0);
    text.MaskSurface.Fill(0);
    // With no surface, no glyph renders, and each char keeps an empty rendered_ from its own
    // check.
    if (surface.IsEmpty()) return;
    for (TWdGlyph* glyph : Glyphs())
        glyph->Render(reset);
}

}  // namespace kiso
