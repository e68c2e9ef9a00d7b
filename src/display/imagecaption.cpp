/*
 * Draws text with a bitmap font: a picture sheet cut into glyph cells, and a map text whose
 * characters name those cells in order. Parse turns each line of the text into a row of cell
 * indices. Resize sizes the label to the longest row and the row count, and DrawSelf blits each
 * cell with the label's alpha. The sheet is loaded as frames from the image context's cache, and
 * Update steps them by the elapsed time. A change to the text or the map needs Parse and then
 * Resize; a change to the glyph size or line space needs Resize.
 */
#include "display/imagecaption.h"

#include <algorithm>
#include <unordered_map>

#include "base/sjis.h"
#include "base/stringlists.h"
#include "display/imagecontext.h"
#include "display/images.h"

namespace kiso {
namespace {

// Glyph blits of this alpha and above draw nothing.
constexpr int32_t kNoDrawAlpha = 512;

}  // namespace

void TKisoCGLabel::SetSource(const std::string& source) {
    if (source == source_) return;
    Invalidate();
    source_ = source;
    frames_.Clear();
    if (source.empty()) return;
    const TImageContext* context = TImageContext::Of(Owner());
    frames_.Load(context ? context->cache : nullptr, source, false);
    if (frames_.Count() > 0) frames_.SetIndex(0);
}

// A character is matched whole, never against the second byte of a double-byte character of the
// map, and its cell is its place among the map's characters.
void TKisoCGLabel::Parse() {
    // A character listed twice keeps the cell of its first place, since try_emplace does not
    // overwrite.
    std::unordered_map<uint16_t, int32_t> cells;
    const std::vector<uint16_t> map = CharCodes(map_text_);
    for (size_t i = 0; i < map.size(); ++i)
        cells.try_emplace(map[i], static_cast<int32_t>(i));
    rows_.clear();
    for (std::string_view line : SplitLines(text_)) {
        TIntArray& row = rows_.emplace_back();
        // A character missing from the map becomes -1: it still takes a cell's width but draws
        // nothing.
        for (uint16_t code : CharCodes(line)) {
            const auto it = cells.find(code);
            row.push_back(it != cells.end() ? it->second : -1);
        }
    }
}

// Example: rows of 3 and 5 cells with 16 x 20 glyphs and a line space of 4 give a label 80 wide
// and 2 * 20 + 4 = 44 high. The space only comes between rows.
void TKisoCGLabel::Resize() {
    size_t longest = 0;
    for (const TIntArray& row : rows_)
        longest = std::max(longest, row.size());
    const auto count = static_cast<int64_t>(rows_.size());
    int64_t height = count * glyph_height_;
    if (count >= 2) height += (count - 1) * line_space_;
    TKisoControl::SetWidth(SaturateToInt32(static_cast<int64_t>(longest) * glyph_width_));
    TKisoControl::SetHeight(SaturateToInt32(height));
    Invalidate();
}

// Places a row within the label by alignment: 1 centres it, 2 aligns it right, and any other value
// aligns it left. Example: a width of 80 and a 3-cell row of 16-pixel glyphs leave 32 free, so the
// row starts at 16 when centred or 32 when aligned right.
int32_t TKisoCGLabel::RowStart(size_t cells) const {
    const int64_t free = Width() - static_cast<int64_t>(cells) * glyph_width_;
    switch (alignment_) {
        case 1:
            return SaturateToInt32(free / 2);
        case 2:
            return SaturateToInt32(free);
        default:
            return 0;
    }
}

// With a visible alpha, a missing picture or one narrower than a glyph stops the draw before the
// base class runs.
void TKisoCGLabel::Draw(TCustomDIBX& surface) {
    const TKisoImageData* frame = Frame();
    if (Width() <= 0 || Height() <= 0 || !frame) return;
    if (alpha_ > 0) {
        const TCustomDIBX* picture = frame->GetPicture();
        if (!picture || picture->Width() / glyph_width_ < 1) return;
    }
    TKisoControl::Draw(surface);
}

void TKisoCGLabel::DrawSelf(TCustomDIBX& surface, const TRect& clip) {
    // An alpha of 0 or below, or of 512 and above, draws nothing.
    if (alpha_ <= 0 || alpha_ >= kNoDrawAlpha) return;
    const TKisoImageData* frame = Frame();
    const TCustomDIBX* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture) return;
    const TCustomDIBX* map = frame->GetAlphaMap();
    // Cells run row by row across the sheet. Example: a 64 x 40 sheet with 16 x 20 glyphs has 4
    // columns and 8 cells, and cell 5 is read from x 16, y 20.
    const int32_t columns = picture->Width() / glyph_width_;
    const int64_t cells = int64_t{picture->Height() / glyph_height_} * columns;
    int64_t y = GetScreenTop();
    for (const TIntArray& row : rows_) {
        int64_t x = int64_t{GetScreenLeft()} + RowStart(row.size());
        for (int32_t c : row) {
            const TRect placed{SaturateToInt32(x), SaturateToInt32(y),
                               SaturateToInt32(x + glyph_width_),
                               SaturateToInt32(y + glyph_height_)};
            // Unmapped cells (-1), cells past the sheet and glyphs outside the clip are skipped,
            // but x still advances past them.
            if (c >= 0 && c < cells && Overlaps(placed, clip)) {
                const int32_t sx = c % columns * glyph_width_, sy = c / columns * glyph_height_;
                DrawByAlpha(surface, placed.Left, placed.Top, *picture,
                            {sx, sy, sx + glyph_width_, sy + glyph_height_}, map, false, false,
                            alpha_);
            }
            x += glyph_width_;
        }
        y += int64_t{glyph_height_} + line_space_;
    }
}

bool TKisoCGLabel::Update() {
    if (AniPaused()) return false;
    const TImageContext* context = TImageContext::Of(Owner());
    if (frames_.Step(context ? context->frame_elapsed_ms : 0)) Invalidate();
    return false;
}

bool TKisoCGLabel::GetProp(uint8_t id, TPropValue& value) const {
    switch (id) {
        case PR_SOURCE:
            value = PropText(source_);
            return true;
        case PR_TEXT:
            value = PropText(text_);
            return true;
        case PR_MAPTEXT:
            value = PropText(map_text_);
            return true;
        case PR_GLYPHWIDTH:
            value = PropValue(TPropType::Int, glyph_width_);
            return true;
        case PR_GLYPHHEIGHT:
            value = PropValue(TPropType::Int, glyph_height_);
            return true;
        case PR_LINESPACE:
            value = PropValue(TPropType::Int, line_space_);
            return true;
        case PR_PAUSED:
            value = PropValue(TPropType::Bool, paused_);
            return true;
        case PR_HALIGN:
            value = PropValue(TPropType::Int, alignment_);
            return true;
        case PR_ALPHA:
            value = PropValue(TPropType::Int, alpha_);
            return true;
        case PR_PLAYING:
            value = PropValue(TPropType::ReadOnly, !paused_ && !AniPaused());
            return true;
        case PR_ORIGWIDTH:
        // The size of the current frame's picture, or 0 when there is none.
        case PR_ORIGHEIGHT: {
            const TKisoImageData* frame = Frame();
            const TCustomDIBX* picture = frame ? frame->GetPicture() : nullptr;
            const int32_t size = !picture             ? 0
                                 : id == PR_ORIGWIDTH ? picture->Width()
                                                      : picture->Height();
            value = PropValue(TPropType::Int, size);
            return true;
        }
        default:
            return TKisoControl::GetProp(id, value);
    }
}

bool TKisoCGLabel::SetProp(uint8_t id, const TPropValue& value) {
    // Reports whether the field changed, so the reparse, resize or redraw after it runs only on a
    // real change.
    auto set = [](auto& field, auto v) {
        if (v == field) return false;
        field = v;
        return true;
    };
    switch (id) {
        case PR_SOURCE:
            SetSource(value.s);
            return true;
        case PR_TEXT:
        case PR_MAPTEXT:
            if (set(id == PR_TEXT ? text_ : map_text_, value.s)) {
                Parse();
                Resize();
            }
            return true;
        case PR_GLYPHWIDTH:
        case PR_GLYPHHEIGHT:
            // Glyph sizes are held to at least 1.
            if (set(id == PR_GLYPHWIDTH ? glyph_width_ : glyph_height_, std::max(1, value.i)))
                Resize();
            return true;
        case PR_LINESPACE:
            if (set(line_space_, value.i)) Resize();
            return true;
        case PR_PAUSED:
            paused_ = value.i != 0;
            return true;
        case PR_HALIGN:
            if (set(alignment_, static_cast<uint8_t>(value.i))) Invalidate();
            return true;
        case PR_ALPHA:
            if (set(alpha_, value.i)) Invalidate();
            return true;
        default:
            return TKisoControl::SetProp(id, value);
    }
}

void TKisoCGLabel::SaveToStream(TByteWriter& out) const {
    TKisoControl::SaveToStream(out);
    out.WriteString(source_);
    out.WriteString(text_);
    out.WriteString(map_text_);
    out.WriteInt32(glyph_width_);
    out.WriteInt32(glyph_height_);
    out.WriteInt32(line_space_);
    out.WriteBool(paused_);
    out.WriteByte(alignment_);
    out.WriteInt32(alpha_);
    out.WriteString(Handler(PR_ONIDLE));
}

void TKisoCGLabel::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoControl::LoadFromStream(in, version);
    // Fields are assigned directly here, so Parse and Resize run once at the end, after everything
    // is read. The field order must match SaveToStream, and data of version 124 or older has no
    // idle handler.
    SetSource(in.ReadString());
    text_ = in.ReadString();
    map_text_ = in.ReadString();
    // A cell is never narrower or lower than a pixel, whatever the data says: the drawing divides
    // by them.
    glyph_width_ = std::max(1, in.ReadInt32());
    glyph_height_ = std::max(1, in.ReadInt32());
    line_space_ = in.ReadInt32();
    paused_ = in.ReadBool();
    alignment_ = in.ReadByte();
    alpha_ = in.ReadInt32();
    if (version > 124) TKisoControl::SetProp(PR_ONIDLE, PropText(in.ReadString()));
    Parse();
    Resize();
}

}  // namespace kiso
