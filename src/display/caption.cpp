/*
 * Shows multi-line text as a control. Setting a text or font property calls Render, which measures
 * each line's character advances through the glyph manager and sizes the control to the natural
 * text size times its zoom. Render then calls Paint, which draws the glyphs into a colour surface
 * and an 8-bit mask and keeps one painted rectangle per line. DrawSelf uses those mask rectangles
 * in the font colour when unscaled, the stretched picture with flips when zoomed, or a rotated
 * picture. In the last two cases it first repaints at the target surface's depth when needed. A
 * ".kmt" source attaches a motion.
 */
#include "display/caption.h"

#include <algorithm>

#include "base/cp932.h"
#include "base/paths.h"
#include "base/sjis.h"
#include "base/stringlists.h"
#include "display/baselist.h"
#include "display/imagecontext.h"
#include "display/images.h"
#include "display/kmotion.h"
#include "platform/fontbackend.h"
#include "text/fontpixels.h"
#include "text/kswords.h"

namespace kiso {
namespace {

TArrayString SplitText(const std::string& text) {
    TArrayString lines;
    for (std::string_view line : SplitLines(text))
        lines.emplace_back(line);
    return lines;
}

// Zoom 256 is actual size: 120 pixels at zoom 384 give 180, and at 128 give 60.
int32_t Zoomed(int64_t size, int32_t zoom) {
    return SaturateToInt32(size * zoom / 256);
}

int64_t RowWidth(const std::vector<int32_t>& advances) {
    int64_t width = 0;
    for (int32_t advance : advances)
        width += advance;
    return width;
}

}  // namespace

// The default font name is stored converted to CP932.
TKisoLabel::TKisoLabel(TKisoBaseList* owner)
    : TKisoControl(owner), font_name_(Utf8ToCp932("ＭＳ Ｐゴシック")) {}

TFontPixelManager* TKisoLabel::Glyphs() const {
    const TImageContext* context = TImageContext::Of(Owner());
    // Null without an owner context or text service; rendering then leaves the surfaces empty.
    return context && context->text ? context->text->glyphs : nullptr;
}

const std::string& TKisoLabel::Face() const {
    static const std::string gothic = Utf8ToCp932("ＭＳ ゴシック");
    // An empty name falls back to a fixed face.
    return font_name_.empty() ? gothic : font_name_;
}

std::string TKisoLabel::Text() const {
    std::string text;
    // Lines are joined with CRLF, so a trailing empty line leaves a final CRLF: ["a", ""] gives
    // "a\r\n".
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += lines_[i];
    }
    return text;
}

TKisoLabel::TAdvances TKisoLabel::Measure(TFontPixelManager& glyphs) const {
    TAdvances advances;
    for (const std::string& line : lines_) {
        std::vector<int32_t>& row = advances.emplace_back();
        // Each character's advance is its full a + b + c width, summed in 64 bits and saturated to
        // 32.
        for (uint16_t code : CharCodes(line)) {
            platform::TAbcWidths abc;
            glyphs.CharAbcWidths(code, Face(), font_style_, font_height_, abc);
            row.push_back(SaturateToInt32(int64_t{abc.a} + abc.b + abc.c));
        }
    }
    return advances;
}

void TKisoLabel::Render() {
    TFontPixelManager* glyphs = Glyphs();
    // Without glyphs each line gets an empty row, so the width is 0 and Paint clears the surfaces.
    const TAdvances advances = glyphs ? Measure(*glyphs) : TAdvances(lines_.size());
    int64_t widest = 0;
    for (const std::vector<int32_t>& row : advances)
        widest = std::max(widest, RowWidth(row));
    natural_width_ = SaturateToInt32(widest);
    // Line spacing is counted after every line, the last included: font 16, spacing 4 and 3 lines
    // give 60.
    natural_height_ = SaturateToInt32((int64_t{font_height_} + line_space_) *
                                      static_cast<int64_t>(lines_.size()));
    // The control takes the zoomed size, while the natural size stays for painting and for later
    // zoom changes.
    TKisoControl::SetWidth(Zoomed(natural_width_, zoom_x_));
    TKisoControl::SetHeight(Zoomed(natural_height_, zoom_y_));
    // Painted at the owner's depth, or 32 bits without an owner. MatchDepth repaints later if a
    // target surface differs.
    Paint(glyphs, advances, Owner() ? Owner()->BitCount() : 32);
    Invalidate();
}

int32_t TKisoLabel::LineStart(int64_t line_width) const {
    // Alignment 1 centres and 2 right-aligns; anything else left-aligns. With a width of 100, a
    // 60-pixel line starts at 20 or 40.
    switch (alignment_) {
        case 1:
            return SaturateToInt32((natural_width_ - line_width) / 2);
        case 2:
            return SaturateToInt32(natural_width_ - line_width);
        default:
            return 0;
    }
}

void TKisoLabel::Paint(TFontPixelManager* glyphs, const TAdvances& advances, int bits) {
    line_rects_.clear();
    // With no glyphs, no area, or a size the surfaces refuse, both surfaces are cleared. The empty
    // mask then makes DrawSelf draw nothing.
    if (!glyphs || natural_width_ <= 0 || natural_height_ <= 0 ||
        !IsAllowedSurfaceSize(natural_width_, natural_height_)) {
        text_.Clear();
        mask_.Clear();
        return;
    }
    // Surfaces are resized only when the size or depth changed.
    if (text_.Width() != natural_width_ || text_.Height() != natural_height_ ||
        text_.GetBitCount() != bits) {
        text_.SetSize(natural_width_, natural_height_, bits);
        mask_.SetSize(natural_width_, natural_height_, 8);
    }
    // Only the mask is cleared, since it alone marks where glyph colour lands.
    mask_.Fill(0);
    glyphs->SetQuality(anti_alias_ ? 3 : 0);
    const uint32_t color = text_.ColorToPixel(font_color_);
    const TRect bounds{0, 0, natural_width_, natural_height_};
    // The line pitch equals the per-line height used for natural_height_.
    const int64_t pitch = int64_t{font_height_} + line_space_;
    for (size_t n = 0; n < lines_.size(); ++n) {
        const std::vector<uint16_t> codes = CharCodes(lines_[n]);
        const std::vector<int32_t>& row = advances[n];
        const int64_t y = static_cast<int64_t>(n) * pitch;
        int64_t x = LineStart(RowWidth(row));
        TRect painted;
        for (size_t i = 0; i < codes.size(); ++i) {
            const TFontPixel* glyph = glyphs->GetGlyph(codes[i], Face(), font_style_, font_height_);
            const TRect cell{SaturateToInt32(x), SaturateToInt32(y), SaturateToInt32(x + row[i]),
                             SaturateToInt32(y + font_height_)};
            TRect touched;
            // Each glyph is drawn into its own advance cell and told whether it is its line's
            // first or last.
            glyph->DrawInto(text_, mask_, touched, 0, 0, color, i + 1 == codes.size(), i == 0, 0, 0,
                            cell);
            // Only non-empty touched areas join the union, so an empty start does not stretch it
            // to the origin.
            if (!IsEmpty(touched)) painted = IsEmpty(painted) ? touched : Union(painted, touched);
            x += row[i];
        }
        // Clipped to the surface. A line that touched nothing keeps no rectangle, so line_rects_
        // can hold fewer entries than there are lines.
        painted = Intersect(painted, bounds);
        if (!IsEmpty(painted)) line_rects_.push_back(painted);
    }
}

bool TKisoLabel::MatchDepth(const TCustomDIBX& surface) {
    // When depths differ, the text is repainted at the surface's depth. It returns false when the
    // repaint left no mask or the depth still differs; callers then skip drawing.
    if (text_.GetBitCount() == surface.GetBitCount()) return true;
    TFontPixelManager* glyphs = Glyphs();
    if (glyphs) Paint(glyphs, Measure(*glyphs), surface.GetBitCount());
    return !mask_.IsEmpty() && text_.GetBitCount() == surface.GetBitCount();
}

TRect TKisoLabel::GetScreenRect() const {
    if (angle_ == 0) return TKisoControl::GetScreenRect();
    const bool painted = !mask_.IsEmpty();
    // Rotated bounds come from the painted picture's size when there is one, else from the
    // control's size.
    return TurnedBounds(*this, painted ? text_.Width() : Width(),
                        painted ? text_.Height() : Height(), angle_);
}

bool TKisoLabel::HitsPicture(int32_t x, int32_t y) const {
    int64_t px = 0, py = 0;
    // Unrotated text always hits. Rotated text hits only when TurnBack maps the point back into
    // the picture.
    return angle_ == 0 || TurnBack(*this, angle_, x, y, px, py);
}

void TKisoLabel::Draw(TCustomDIBX& surface) {
    // With no lines or alpha 0, nothing is drawn, the base drawing included.
    if (lines_.empty() || alpha_ == 0) return;
    TKisoControl::Draw(surface);
}

void TKisoLabel::DrawSelf(TCustomDIBX& surface, const TRect& clip) {
    if (mask_.IsEmpty()) return;
    if (angle_ != 0) {
        // Rotated text is drawn from the colour picture and mask. A depth mismatch that can't be
        // repaired draws nothing.
        if (MatchDepth(surface)) DrawTurned(surface, *this, text_, &mask_, angle_, alpha_);
        return;
    }
    // Unscaled text uses only the mask and the font colour, so text_'s depth does not matter on
    // this path.
    if (Width() == natural_width_ && Height() == natural_height_) {
        // The mask alone says where the colour goes; the flips do not apply here.
        const int32_t left = GetScreenLeft(), top = GetScreenTop();
        const uint32_t color = surface.ColorToPixel(font_color_);
        for (const TRect& r : line_rects_) {
            surface.DrawColorMask(SaturateToInt32(int64_t{left} + r.Left),
                                  SaturateToInt32(int64_t{top} + r.Top), mask_, r, false, false,
                                  color, alpha_);
        }
        return;
    }
    // Scaled text is stretched from the colour picture to the control's rectangle with flips,
    // which needs a matching depth.
    if (Width() <= 0 || Height() <= 0 || !MatchDepth(surface)) return;
    DrawPlacedPicture(surface, clip, TKisoControl::GetScreenRect(), text_, &mask_, nullptr, flip_h_,
                      flip_v_, alpha_);
}

template <class T>
void TKisoLabel::SetAndRender(T& field, T value) {
    // Unchanged values skip the measure-and-paint work.
    if (value == field) return;
    field = value;
    Render();
}

bool TKisoLabel::GetProp(uint8_t id, TPropValue& value) const {
    switch (id) {
        case PR_TEXT:
            value = PropText(Text());
            return true;
        case PR_FONTNAME:
            value = PropText(font_name_);
            return true;
        case PR_FONTHEIGHT:
            value = PropValue(TPropType::Int, font_height_);
            return true;
        case PR_LINESPACE:
            value = PropValue(TPropType::Int, line_space_);
            return true;
        case PR_FONTSTYLE:
            value = PropValue(TPropType::Int, font_style_);
            return true;
        case PR_ALPHA:
            value = PropValue(TPropType::Int, alpha_);
            return true;
        case PR_FONTCOLOR:
            value = PropValue(TPropType::Int, font_color_);
            return true;
        case PR_HALIGN:
            value = PropValue(TPropType::Int, alignment_);
            return true;
        case PR_ANTIALIAS:
            value = PropValue(TPropType::Bool, anti_alias_);
            return true;
        case PR_FLIPH:
            value = PropValue(TPropType::Bool, flip_h_);
            return true;
        case PR_FLIPV:
            value = PropValue(TPropType::Bool, flip_v_);
            return true;
        case PR_ANGLE:
            value = PropValue(TPropType::Int, angle_);
            return true;
        case PR_ZOOMX:
            value = PropValue(TPropType::Int, zoom_x_);
            return true;
        case PR_ZOOMY:
            value = PropValue(TPropType::Int, zoom_y_);
            return true;
        case PR_SOURCE:
            value = PropText(source_);
            return true;
        case PR_REPEAT:
            value = PropValue(TPropType::Bool, repeat_);
            return true;
        case PR_AUTOSCRAP:
            value = PropValue(TPropType::Bool, auto_scrap_);
            return true;
        case PR_ONPLAYEND:
            value = PropText(on_play_end_);
            return true;
        case PR_PAUSED:
            value = PropValue(TPropType::Bool, paused_);
            return true;
        default:
            return TKisoControl::GetProp(id, value);
    }
}

bool TKisoLabel::SetProp(uint8_t id, const TPropValue& value) {
    // Invalidates before and after the change, so both the old area and the new one repaint (for
    // example on a new angle). Nothing is rendered again.
    auto redraw = [this](auto& field, auto v) {
        if (v == field) return;
        Invalidate();
        field = v;
        Invalidate();
    };
    switch (id) {
        case PR_TEXT:
            SetAndRender(lines_, SplitText(value.s));
            return true;
        case PR_FONTNAME:
            SetAndRender(font_name_, value.s);
            return true;
        case PR_FONTHEIGHT:
            SetAndRender(font_height_, value.i);
            return true;
        case PR_LINESPACE:
            SetAndRender(line_space_, value.i);
            return true;
        case PR_FONTSTYLE:
            SetAndRender(font_style_, static_cast<uint8_t>(value.i & 15));
            return true;
        case PR_FONTCOLOR:
            SetAndRender(font_color_, value.i);
            return true;
        case PR_HALIGN:
            SetAndRender(alignment_, static_cast<uint8_t>(value.i));
            return true;
        case PR_ANTIALIAS:
            SetAndRender(anti_alias_, value.i != 0);
            return true;
        case PR_ALPHA:
            redraw(alpha_, value.i);
            return true;
        case PR_ANGLE:
            redraw(angle_, value.i);
            return true;
        case PR_FLIPH:
            redraw(flip_h_, value.i != 0);
            return true;
        case PR_FLIPV:
            redraw(flip_v_, value.i != 0);
            return true;
        case PR_ZOOMX:
        case PR_ZOOMY: {
            const bool x = id == PR_ZOOMX;
            int32_t& zoom = x ? zoom_x_ : zoom_y_;
            // Zoom is kept at least 1. Only the control's size changes; the painted text stays at
            // natural size and is scaled when drawn.
            const int32_t v = std::max(1, value.i);
            if (v == zoom) return true;
            zoom = v;
            if (x)
                TKisoControl::SetWidth(Zoomed(natural_width_, zoom));
            else
                TKisoControl::SetHeight(Zoomed(natural_height_, zoom));
            Invalidate();
            return true;
        }
        case PR_SOURCE:
            SetSource(value.s);
            return true;
        case PR_REPEAT: {
            // Only a change from off to on restarts a motion that has already finished.
            const bool turned_on = value.i != 0 && !repeat_;
            repeat_ = value.i != 0;
            TKisoMotion* motion = GetMotion();
            if (turned_on && motion && motion->Finished()) motion->Restart();
            return true;
        }
        case PR_AUTOSCRAP:
            auto_scrap_ = value.i != 0;
            return true;
        case PR_ONPLAYEND:
            on_play_end_ = value.s;
            return true;
        case PR_PAUSED:
            paused_ = value.i != 0;
            return true;
        default:
            return TKisoControl::SetProp(id, value);
    }
}

void TKisoLabel::SetSource(const std::string& source) {
    if (source == source_) return;
    source_ = source;
    // A ".kmt" source loads a motion; any other source removes the current one.
    if (HasExtension(source, ".kmt"))
        LoadMotion(source);
    else
        FreeMotion();
}

void TKisoLabel::SaveToStream(TByteWriter& out) const {
    // The order must match LoadFromStream. The fields after the on-idle handler are read back only
    // for versions above 103, with zoom_y_ last.
    TKisoControl::SaveToStream(out);
    out.WriteString(font_name_);
    out.WriteInt32(font_height_);
    out.WriteInt32(line_space_);
    out.WriteByte(font_style_);
    out.WriteInt32(alpha_);
    out.WriteInt32(font_color_);
    out.WriteByte(alignment_);
    out.WriteBool(anti_alias_);
    out.WriteBool(flip_h_);
    out.WriteBool(flip_v_);
    out.WriteInt32(angle_);
    out.WriteInt32(zoom_x_);
    // Read back, a final line break adds no line: an empty last line needs one of its own, or
    // a caption would come back from a save a line shorter.
    std::string text = Text();
    if (!lines_.empty() && lines_.back().empty()) text += "\r\n";
    out.WriteString(text);
    out.WriteString(Handler(PR_ONIDLE));
    out.WriteString(source_);
    out.WriteBool(repeat_);
    out.WriteBool(auto_scrap_);
    out.WriteString(on_play_end_);
    out.WriteBool(paused_);
    out.WriteInt32(zoom_y_);
}

void TKisoLabel::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoControl::LoadFromStream(in, version);
    font_name_ = in.ReadString();
    font_height_ = in.ReadInt32();
    line_space_ = in.ReadInt32();
    // The style is masked to four bits, as the setter does.
    font_style_ = in.ReadByte() & 15;
    alpha_ = in.ReadInt32();
    font_color_ = in.ReadInt32();
    alignment_ = in.ReadByte();
    anti_alias_ = in.ReadBool();
    flip_h_ = in.ReadBool();
    flip_v_ = in.ReadBool();
    angle_ = in.ReadInt32();
    // Zooms as their setter leaves them.
    zoom_x_ = std::max(1, in.ReadInt32());
    // Lines are assigned directly; the single Render at the end draws them.
    lines_ = SplitText(in.ReadString());
    // Streams of version 103 or lower leave repeat, auto-scrap, paused, zoom y and the source at
    // their current values.
    if (version > 103) {
        TKisoControl::SetProp(PR_ONIDLE, PropText(in.ReadString()));
        const std::string source = in.ReadString();
        repeat_ = in.ReadBool();
        auto_scrap_ = in.ReadBool();
        on_play_end_ = in.ReadString();
        paused_ = in.ReadBool();
        zoom_y_ = std::max(1, in.ReadInt32());
        // The source is applied after repeat and paused are read, so a loaded motion sees them.
        SetSource(source);
    }
    // One render covers every loaded field and also resets the control's size from the zooms.
    Render();
}

}  // namespace kiso
