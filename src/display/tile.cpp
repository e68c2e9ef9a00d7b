/*
 * Draws a tile component: one picture repeated across its screen rectangle, shifted by the scroll
 * and optionally spaced by distances. SetSource fills list_ only for .brm names. DrawPicture takes
 * one of three paths. It uses a pattern fill when no distance counts, and stretched tiling when a
 * distance counts but there are no regions or the zoom is not 256. Otherwise it copies each region
 * of the picture at every period. Properties and stream fields keep this state in a fixed order.
 */
#include "display/tile.h"

#include "base/paths.h"
#include "render/blitplan.h"

namespace kiso {

namespace {

// A distance only separates the copies when it is at least half the picture.
bool Counts(int32_t distance, int32_t size) {
    // For a 40-pixel picture, a distance of 20 counts (40 >= 40) but 19 does not, and the copies
    // then repeat at the picture size. The int64 keeps the doubling from overflowing.
    return distance > 0 && int64_t{distance} * 2 >= size;
}

}  // namespace

TKisoTile::~TKisoTile() = default;

void TKisoTile::SetSource(const std::string& source) {
    if (source == source_) return;
    Invalidate();
    // The old picture, index and frames are cleared first; a name other than .brm leaves the list
    // empty and sets no index.
    OwnPicture().Clear();
    source_ = source;
    DropIndex();
    list_.Clear();
    if (HasExtension(source, ".brm")) {
        TImageContext* context = Context();
        // Without a context the list is given a null cache.
        list_.Load(context ? context->cache : nullptr, source, false);
    }
    if (list_.Count() > 0) SetIndex(0);
    Invalidate();
}

void TKisoTile::DrawPicture(TCustomDIBX& surface, const TRect& clip) {
    const TCustomDIBX* picture = Picture();
    const int32_t zx = ZoomX(), zy = ZoomY();
    // Nothing is drawn with no picture, no alpha, an empty size or a zoom that is not positive.
    if (!picture || Alpha() <= 0 || Width() <= 0 || Height() <= 0 || zx <= 0 || zy <= 0) return;
    const TCustomDIBX* map = AlphaMap();
    const int32_t alpha = Alpha();
    const bool fh = FlipH(), fv = FlipV();
    const bool keyed = picture->TransparentColor() >= 0;
    const TRect r = GetScreenRect();
    const TRect whole{0, 0, picture->Width(), picture->Height()};
    const bool count_x = Counts(distance_x_, picture->Width());
    const bool count_y = Counts(distance_y_, picture->Height());
    if (!count_x && !count_y) {
        // The plain fill runs only at zoom 256 on both axes, with no color key, no alpha map and
        // alpha 255.
        if (zx == 256 && zy == 256 && !keyed && !map && alpha == 255)
            surface.FillPattern(r, *picture, scroll_x_, scroll_y_, fh, fv);
        else if (map)
            surface.FillPatternScaledMasked(r, zx, zy, *picture, scroll_x_, scroll_y_, *map, fh, fv,
                                            alpha);
        else
            surface.FillPatternScaled(r, zx, zy, *picture, scroll_x_, scroll_y_, keyed, fh, fv,
                                      alpha);
        return;
    }
    // An axis whose distance does not count repeats at the picture size; for example, width 40 and
    // distance 10 give a period of 40.
    const int32_t period_x = count_x ? distance_x_ : picture->Width();
    const int32_t period_y = count_y ? distance_y_ : picture->Height();
    const auto* regions = Regions();
    // The region loop is used only when regions are present and set, and only at zoom 256.
    if (!regions || !*regions || zx != 256 || zy != 256) {
        if (map)
            surface.TileStretchDrawMasked(r, period_x, period_y, zx, zy, *picture, whole, *map, fh,
                                          fv, alpha, scroll_x_, scroll_y_);
        else
            surface.TileStretchDraw(r, period_x, period_y, zx, zy, *picture, whole, keyed, fh, fv,
                                    alpha, scroll_x_, scroll_y_);
        return;
    }
    // The clip narrows to the visible part and is restored after the loop.
    const TRect area = Intersect(r, clip);
    if (IsEmpty(area) || period_x <= 0 || period_y <= 0) return;
    const TRect saved = surface.ClipRect();
    surface.SetClipRect(area);
    // The scroll moves the copies left and up, as in the pattern and stretched paths.
    const int64_t start_x = r.Left - PositiveMod(scroll_x_, period_x);
    const int64_t start_y = r.Top - PositiveMod(scroll_y_, period_y);
    for (const TRect& region : **regions) {
        const TRect src = Intersect(region, whole);
        if (IsEmpty(src)) continue;
        // A flipped picture mirrors the region's offset; a region spanning 0 to 10 in a 40-wide
        // flipped picture lands at offset 30.
        const int32_t dx = fh ? whole.Right - src.Right : src.Left;
        const int32_t dy = fv ? whole.Bottom - src.Bottom : src.Top;
        for (int64_t y = start_y; y < area.Bottom; y += period_y) {
            for (int64_t x = start_x; x < area.Right; x += period_x) {
                // The loop runs in int64 and the position is saturated into int32 range for
                // drawing.
                const int32_t px = SaturateToInt32(x + dx), py = SaturateToInt32(y + dy);
                if (px >= area.Right || py >= area.Bottom) continue;
                // Copies that end before the area's left or top edge are skipped.
                if (px + (src.Right - src.Left) <= area.Left ||
                    py + (src.Bottom - src.Top) <= area.Top)
                    continue;
                DrawByAlpha(surface, px, py, *picture, src, map, fh, fv, alpha);
            }
        }
    }
    surface.SetClipRect(saved);
}

bool TKisoTile::GetProp(uint8_t id, TPropValue& value) const {
    switch (id) {
        case PR_SOURCE:
            value = PropText(source_);
            return true;
        case PR_SCROLLX:
            value = PropValue(TPropType::Int, scroll_x_);
            return true;
        case PR_SCROLLY:
            value = PropValue(TPropType::Int, scroll_y_);
            return true;
        case PR_DISTANCEX:
            value = PropValue(TPropType::Int, distance_x_);
            return true;
        case PR_DISTANCEY:
            value = PropValue(TPropType::Int, distance_y_);
            return true;
        case PR_REPEAT:
            // The tile always reads as repeating, and writes to PR_REPEAT are ignored.
            value = PropValue(TPropType::Bool, 1);
            return true;
        default:
            return TKisoCustomImages::GetProp(id, value);
    }
}

bool TKisoTile::SetProp(uint8_t id, const TPropValue& value) {
    // Invalidates only when the value changes.
    auto redraw = [this](int32_t& field, int32_t v) {
        if (v == field) return;
        field = v;
        Invalidate();
    };
    switch (id) {
        case PR_SOURCE:
            SetSource(value.s);
            return true;
        case PR_SCROLLX:
            redraw(scroll_x_, value.i);
            return true;
        case PR_SCROLLY:
            redraw(scroll_y_, value.i);
            return true;
        case PR_DISTANCEX:
            redraw(distance_x_, value.i);
            return true;
        case PR_DISTANCEY:
            redraw(distance_y_, value.i);
            return true;
        case PR_REPEAT:
            return true;
        default:
            return TKisoCustomImages::SetProp(id, value);
    }
}

// The field order must match LoadFromStream; the idle handler is stored as its text.
void TKisoTile::SaveToStream(TByteWriter& out) const {
    TKisoCustomImages::SaveToStream(out);
    out.WriteInt32(scroll_x_);
    out.WriteInt32(scroll_y_);
    out.WriteString(source_);
    out.WriteString(Handler(PR_ONIDLE));
    out.WriteInt32(distance_x_);
    out.WriteInt32(distance_y_);
}

void TKisoTile::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoCustomImages::LoadFromStream(in, version);
    scroll_x_ = in.ReadInt32();
    scroll_y_ = in.ReadInt32();
    // The scroll is set directly, without the redraw that SetProp does, and SetSource then reloads
    // the frames.
    SetSource(in.ReadString());
    // This goes straight to TKisoControl, bypassing this class and TKisoCustomImages.
    TKisoControl::SetProp(PR_ONIDLE, PropText(in.ReadString()));
    distance_x_ = in.ReadInt32();
    distance_y_ = in.ReadInt32();
    // Runs after SetSource has filled the list.
    RestoreLoadedFrame();
}

}  // namespace kiso
