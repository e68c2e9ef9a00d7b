/*
 * Renders lines of text as labels that share one style, and stores that style as a settings
 * record. TKsLabelList::MeasureLabels fills the metrics record and gives each label its height,
 * per-character advances and width, and it has to run again after texts or font settings change.
 * TKsLabelDIB::RenderLabel composites each character from the shared glyph cache into a colour
 * surface and an 8-bit mask at the target's depth. DrawLabel blends them onto the list's Target,
 * rendering again when the label is dirty or the depth has changed. TOutlineTextMetrics keeps the
 * metrics as a little-endian byte record, so settings read and written again give the same bytes.
 */
#include "text/labels.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "base/bytestream.h"
#include "base/rect.h"
#include "base/sjis.h"
#include "platform/fontbackend.h"
#include "text/fontpixels.h"

namespace kiso {
namespace {

// Label settings records from this version on carry the shadow.
constexpr int32_t kShadowVersion = 122;
// Before this version a quality was stored as a flag-like level: above 1 meant the best.
constexpr int32_t kQualityLevelsVersion = 109;

// The charset byte Assign stores in the metrics record.
constexpr uint8_t kShiftJisCharSet = 128;

// Only these target depths are rendered; any other depth leaves the label's surfaces as they were.
bool IsTargetDepth(int bits) {
    return bits == 15 || bits == 16 || bits == 32;
}

}  // namespace

// --- TOutlineTextMetrics

void TOutlineTextMetrics::Assign(const platform::TFontMetrics& m, uint8_t style) {
    // Fields the backend does not supply stay zero, and the first field holds the record's own
    // size.
    bytes_.fill(0);
    SetInt32(kRecordSize, static_cast<int32_t>(kSize));
    SetInt32(kHeight, m.height);
    SetInt32(kAscent, m.ascent);
    SetInt32(kDescent, m.descent);
    SetInt32(kInternalLeading, m.internal_leading);
    SetInt32(kExternalLeading, m.external_leading);
    SetInt32(kAveCharWidth, m.ave_char_width);
    SetInt32(kMaxCharWidth, m.max_char_width);
    SetInt32(kWeight, m.weight);
    SetInt32(kOverhang, m.overhang);
    bytes_[kItalic] = m.italic ? 1 : 0;
    // Underline and strike-out come from the style bits, not from the backend metrics.
    bytes_[kUnderlined] = (style & kStyleUnderline) ? 1 : 0;
    bytes_[kStruckOut] = (style & kStyleStrikeOut) ? 1 : 0;
    bytes_[kCharSet] = kShiftJisCharSet;
    SetInt32(kEmSquare, m.em_square);
    SetInt32(kOutlineAscent, m.outline_ascent);
    SetInt32(kOutlineDescent, m.outline_descent);
    SetInt32(kLineGap, m.line_gap);
    SetInt32(kStrikeoutSize, m.strikeout_size);
    SetInt32(kStrikeoutPosition, m.strikeout_position);
    SetInt32(kUnderscoreSize, m.underscore_size);
    SetInt32(kUnderscorePosition, m.underscore_position);
}

int32_t TOutlineTextMetrics::Int32At(size_t offset) const {
    // Little-endian: the bytes 0x10, 0x00, 0x00, 0x00 give 16.
    return static_cast<int32_t>(static_cast<uint32_t>(bytes_[offset]) |
                                static_cast<uint32_t>(bytes_[offset + 1]) << 8 |
                                static_cast<uint32_t>(bytes_[offset + 2]) << 16 |
                                static_cast<uint32_t>(bytes_[offset + 3]) << 24);
}

void TOutlineTextMetrics::SetInt32(size_t offset, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    // The inverse of Int32At, least significant byte first.
    for (size_t i = 0; i < 4; ++i)
        bytes_[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

void TOutlineTextMetrics::Read(TByteReader& reader) {
    const std::string_view bytes = reader.ReadBytes(kSize);
    // The bytes are taken as stored, without checking the size field inside them.
    std::memcpy(bytes_.data(), bytes.data(), kSize);
}

void TOutlineTextMetrics::Write(TByteWriter& writer) const {
    writer.WriteBytes({reinterpret_cast<const char*>(bytes_.data()), kSize});
}

// --- TKsLabelDIB

void TKsLabelDIB::SetText(std::string_view text) {
    // An unchanged text keeps the label clean; a changed one marks it dirty without measuring it
    // again.
    if (text == text_) return;
    text_ = text;
    Dirty = 1;
}

void TKsLabelDIB::RenderLabel() {
    TKsLabelList& list = Owner;
    // Without a target the label renders at 32 bits.
    const int bits = list.Target ? list.Target->GetBitCount() : 32;
    if (!IsTargetDepth(bits)) return;
    // The surfaces are reallocated only when the size or depth differs; otherwise they are reused
    // and only the mask is cleared.
    if (ColorSurface.Width() != LabelWidth || ColorSurface.Height() != LabelHeight ||
        ColorSurface.GetBitCount() != bits) {
        // A zero, negative or disallowed size frees both surfaces, so DrawLabel finds an empty
        // mask and draws nothing.
        if (LabelWidth <= 0 || LabelHeight <= 0 || !IsAllowedSurfaceSize(LabelWidth, LabelHeight)) {
            ColorSurface.Clear();
            MaskSurface.Clear();
            return;
        }
        ColorSurface.SetSize(LabelWidth, LabelHeight, bits);
        MaskSurface.SetSize(LabelWidth, LabelHeight, 8);
    }
    MaskSurface.Fill(0);
    TFontPixelManager& glyphs = list.Glyphs();
    // The cache is shared, so this list's quality is set before each render.
    glyphs.SetQuality(list.Quality);
    // Colours are converted once into the surface's pixel format, not once per character.
    const uint32_t text_color = ColorSurface.ColorToPixel(list.Color);
    const uint32_t border_color = ColorSurface.ColorToPixel(list.BorderColor);
    const uint32_t shadow_color = ColorSurface.ColorToPixel(list.ShadowColor);
    const std::vector<uint16_t> codes = CharCodes(text_);
    int64_t x = 0;
    // Stops at the shorter of the codes and the advances, so a text changed since the last measure
    // draws only as many characters as were measured.
    for (size_t i = 0; i < codes.size() && i < Advances.size(); ++i) {
        const TFontPixel* glyph =
            glyphs.GetGlyph(codes[i], list.FontName, list.Style, list.FontSize);
        // Each cell starts at the sum of the earlier advances: advances 12, 12, 14 give cells at x
        // 0, 12 and 24. The sum is kept in 64 bits and saturated into the rectangle.
        const TRect cell{SaturateToInt32(x), 0, SaturateToInt32(x + Advances[i]), list.FontSize};
        TRect touched;
        glyph->DrawInto(ColorSurface, MaskSurface, touched, shadow_color, border_color, text_color,
                        i + 1 == codes.size(), i == 0, list.Shadow, list.Border, cell);
        x += Advances[i];
    }
    Dirty = 0;
}

void TKsLabelDIB::DrawLabel(int32_t x, int32_t y) {
    TKsLabelList& list = Owner;
    if (!list.Target) return;
    TCustomDIBX& target = *list.Target;
    // Renders again when the text or settings changed, or when the target's depth no longer
    // matches the colour surface.
    if (Dirty || ColorSurface.GetBitCount() != target.GetBitCount()) RenderLabel();
    if (MaskSurface.IsEmpty()) return;
    const TRect source{0, 0, MaskSurface.Width(), MaskSurface.Height()};
    // Without border or shadow the label is one colour, so only the mask is drawn, in the text
    // colour with the list's alpha. Otherwise the colour surface is blended through the mask, with
    // the list's alpha when it is below 255 and by the mask alone at 255.
    if (list.Border == 0 && list.Shadow == 0) {
        target.DrawColorMask(x, y, MaskSurface, source, false, false,
                             target.ColorToPixel(list.Color), list.Alpha);
    } else if (list.Alpha < 255) {
        target.DrawAlphaMasked(x, y, ColorSurface, source, false, false, MaskSurface, list.Alpha);
    } else {
        target.DrawAlphaMap(x, y, ColorSurface, source, false, false, MaskSurface);
    }
}

// --- TKsLabelList

TKsLabelDIB& TKsLabelList::AddLabel() {
    // Each label is heap-allocated and holds a reference to this list, so the returned reference
    // stays valid as more labels are added, until Clear.
    labels_.push_back(std::make_unique<TKsLabelDIB>(*this));
    return *labels_.back();
}

void TKsLabelList::Clear() {
    labels_.clear();
}

void TKsLabelList::MeasureLabels() {
    int64_t text_height = 0, overhang = 0;
    // When the backend has no metrics for this font, height and overhang stay 0 and Metrics keeps
    // its previous bytes.
    if (const platform::TFontMetrics* metrics = glyphs_.FontMetrics(FontName, Style, FontSize)) {
        Metrics.Assign(*metrics, Style);
        text_height = metrics->height;
        overhang = metrics->overhang;
    }
    // A border on both sides plus a shadow on one: border 1 and shadow 2 add 4 to every advance
    // and to the height.
    const int64_t extra = 2 * int64_t{Border} + Shadow;
    const auto measure = [&](uint16_t code, bool widen) {
        platform::TAbcWidths abc;
        glyphs_.CharAbcWidths(code, FontName, Style, FontSize, abc);
        // Widening adds back the ink that reaches past the advance, a negative C width: c = -3
        // adds 3, and a positive c adds nothing.
        const int64_t past_advance = widen ? -std::min(abc.c, 0) : 0;
        return SaturateToInt32(int64_t{abc.a} + abc.b + abc.c + past_advance + overhang + extra);
    };
    // The advances of this pass by character code. A label's last character is widened by what
    // reaches past its advance; that width stays the label's own, or a label's width would
    // depend on the labels measured before it.
    std::unordered_map<uint16_t, int32_t> advances;
    for (const auto& label : labels_) {
        label->LabelHeight = SaturateToInt32(text_height + extra);
        label->Advances.clear();
        const std::vector<uint16_t> codes = CharCodes(label->Text());
        int64_t width = 0;
        for (size_t i = 0; i < codes.size(); ++i) {
            // Advances are cached by code for this pass, so each repeated character is measured
            // only once.
            auto [it, added] = advances.try_emplace(codes[i], 0);
            if (added) it->second = measure(codes[i], false);
            // The last character is measured again with widening and kept out of the cache.
            const int32_t advance = i + 1 == codes.size() ? measure(codes[i], true) : it->second;
            label->Advances.push_back(advance);
            width += advance;
        }
        label->LabelWidth = SaturateToInt32(width);
    }
}

int32_t TKsLabelList::MaxWidth() const {
    int32_t widest = 0;
    for (const auto& label : labels_)
        widest = std::max(widest, label->LabelWidth);
    return widest;
}

void TKsLabelList::SetFontSize(int32_t size) {
    // Setting the same size keeps the labels clean.
    if (size == FontSize) return;
    FontSize = size;
    InvalidateAll();
}

void TKsLabelList::InvalidateAll() {
    for (const auto& label : labels_)
        label->Dirty = 1;
}

void TKsLabelList::WriteSettings(TByteWriter& writer) const {
    // The field order is the record layout ReadSettings expects, with the shadow fields last.
    writer.WriteInt32(Quality);
    writer.WriteInt32(Border);
    writer.WriteInt32(Alpha);
    writer.WriteInt32(FontSize);
    writer.WriteString(FontName);
    writer.WriteInt32(Color);
    writer.WriteInt32(BorderColor);
    writer.WriteByte(Style);
    Metrics.Write(writer);
    writer.WriteInt32(Shadow);
    writer.WriteInt32(ShadowColor);
}

void TKsLabelList::ReadSettings(TByteReader& reader, int32_t version) {
    // Read whole before anything changes: a record cut short leaves the list as it was.
    int32_t quality = reader.ReadInt32();
    // Old records stored a level: 2 or more becomes 3, and 1 or less becomes 0.
    if (version < kQualityLevelsVersion) quality = quality > 1 ? 3 : 0;
    const int32_t border = reader.ReadInt32();
    const int32_t alpha = reader.ReadInt32();
    const int32_t font_size = reader.ReadInt32();
    std::string font_name = reader.ReadString();
    const int32_t color = reader.ReadInt32();
    const int32_t border_color = reader.ReadInt32();
    const uint8_t style = reader.ReadByte();
    TOutlineTextMetrics metrics;
    metrics.Read(reader);
    int32_t shadow = 0, shadow_color = 0;
    // Records before the shadow version have no shadow fields, and both become 0.
    if (version >= kShadowVersion) {
        shadow = reader.ReadInt32();
        shadow_color = reader.ReadInt32();
    }
    Quality = quality;
    Border = border;
    Alpha = alpha;
    FontSize = font_size;
    FontName = std::move(font_name);
    Color = color;
    BorderColor = border_color;
    Style = style;
    Metrics = metrics;
    Shadow = shadow;
    ShadowColor = shadow_color;
    // Every label becomes dirty, but none is measured again here.
    InvalidateAll();
}

}  // namespace kiso
