/*
 * Draws pictures for the picture controls and keeps their frames, zoom, turn, flips and alpha in
 * step. The free functions choose the blit. DrawByAlpha and StretchByAlpha split alpha into a
 * blend (up to 255) or an additive draw (above 255). DrawPlacedPicture draws a picture whole or
 * piece by piece through a frame's regions, and the turn helpers place, bound and hit-test a
 * rotated picture. TKisoCustomImage holds the shared properties and sizes the control from picture
 * and zoom, putting off a resize until the next Update. TKisoCustomImages steps through the frames
 * of the list GetFrameList gives, with a brightness per frame and an optional extra wait on the
 * last one. TKisoImages keeps one list per state and loads state 0 from a .brm source or a motion
 * from a .kmt one, and TKisoImage copies its source's first frame into its own picture, darkened.
 */
#include "display/images.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/paths.h"
#include "display/baselist.h"
#include "display/kmotion.h"
#include "expr/parser.h"
#include "render/dibxwave.h"

namespace kiso {

// Alpha up to 255 blends, and above 255 the draw is additive with strength alpha - 256, so 300
// adds at 44. With an alpha map, exactly 255 draws through the map alone and less scales the map
// by alpha. The key colour reaches only the draws without a map.
void DrawByAlpha(TCustomDIBX& dest, int x, int y, const TCustomDIBX& picture, const TRect& src,
                 const TCustomDIBX* map, bool fh, bool fv, int32_t alpha) {
    const bool keyed = picture.TransparentColor() >= 0;
    if (map) {
        if (alpha == 255)
            dest.DrawAlphaMap(x, y, picture, src, fh, fv, *map);
        else if (alpha < 255)
            dest.DrawAlphaMasked(x, y, picture, src, fh, fv, *map, alpha);
        else
            dest.DrawAddMasked(x, y, picture, src, fh, fv, *map, alpha - 256);
    } else if (alpha <= 255) {
        dest.DrawAlpha(x, y, picture, src, keyed, fh, fv, alpha);
    } else {
        dest.DrawAdd(x, y, picture, src, fh, fv, alpha - 256);
    }
}

namespace {

// Always stretches the whole picture into r. Unlike DrawByAlpha, a map at alpha 255 still goes
// through the masked draw with that alpha.
void StretchByAlpha(TCustomDIBX& dest, const TRect& r, const TCustomDIBX& picture,
                    const TCustomDIBX* map, bool fh, bool fv, int32_t alpha) {
    const TRect src{0, 0, picture.Width(), picture.Height()};
    const bool keyed = picture.TransparentColor() >= 0;
    if (map) {
        if (alpha <= 255)
            dest.StretchDrawMasked(r, picture, src, fh, fv, *map, alpha);
        else
            dest.StretchDrawAddMasked(r, picture, src, fh, fv, *map, alpha - 256);
    } else if (alpha <= 255) {
        dest.StretchDraw(r, picture, src, keyed, fh, fv, alpha);
    } else {
        dest.StretchDrawAdd(r, picture, src, keyed, fh, fv, alpha - 256);
    }
}

}  // namespace

void DrawPlacedPicture(TCustomDIBX& surface, const TRect& clip, const TRect& rect,
                       const TCustomDIBX& picture, const TCustomDIBX* alpha_map,
                       const std::optional<std::vector<TRect>>* regions, bool flip_h, bool flip_v,
                       int32_t alpha) {
    const int32_t left = rect.Left, top = rect.Top;
    // A rectangle of any other size, from a zoom or a size given by hand, stretches the whole
    // picture, and regions and clip play no part.
    if (picture.Width() != rect.Right - rect.Left || picture.Height() != rect.Bottom - rect.Top) {
        StretchByAlpha(surface, rect, picture, alpha_map, flip_h, flip_v, alpha);
        return;
    }
    const TRect whole{0, 0, picture.Width(), picture.Height()};
    // The whole picture goes out in one draw when there is no region list (the optional is empty),
    // or when the surface is a TDIBXWave, whether or not regions exist.
    if (!regions || !*regions || dynamic_cast<const TDIBXWave*>(&surface)) {
        DrawByAlpha(surface, left, top, picture, whole, alpha_map, flip_h, flip_v, alpha);
        return;
    }
    for (const TRect& region : **regions) {
        // Regions are clipped to the picture, so a region reaching past its edges draws only the
        // part inside.
        const TRect src = Intersect(region, whole);
        if (IsEmpty(src)) continue;
        // Under a flip a piece is placed from the far edge. For a picture 100 wide and a region
        // from 10 to 30, x = 100 - 30 = 70, and the draw mirrors the piece in place.
        const int32_t x = flip_h ? whole.Right - src.Right : src.Left;
        const int32_t y = flip_v ? whole.Bottom - src.Bottom : src.Top;
        const TRect placed{left + x, top + y, left + x + (src.Right - src.Left),
                           top + y + (src.Bottom - src.Top)};
        // Pieces that land wholly outside the clip are skipped without a draw call.
        if (IsEmpty(Intersect(placed, clip))) continue;
        DrawByAlpha(surface, left + x, top + y, picture, src, alpha_map, flip_h, flip_v, alpha);
    }
}

// TKisoCustomImage

TKisoCustomImage::TKisoCustomImage(TKisoBaseList* owner)
    : TKisoControl(owner), own_(std::make_unique<TDIBX>()) {}

TKisoCustomImage::~TKisoCustomImage() = default;

const TCustomDIBX* TKisoCustomImage::Picture() const {
    // An external picture comes first, and the own picture shows only while HasSource says there
    // is one.
    if (external_) return external_;
    return HasSource() ? own_.get() : nullptr;
}

const TCustomDIBX* TKisoCustomImage::AlphaMap() const {
    // Only an external picture brings a map here, and the own picture never has one.
    return external_ ? external_alpha_ : nullptr;
}

void TKisoCustomImage::SetExternal(const TCustomDIBX* picture, const TCustomDIBX* alpha_map) {
    // An unchanged pair returns without a redraw. A map given with no picture is stored as
    // nullptr, so it can never outlive its picture.
    if (picture == external_ && (picture ? alpha_map : nullptr) == external_alpha_) return;
    external_ = picture;
    external_alpha_ = picture ? alpha_map : nullptr;
    Invalidate();
}

// The position itself placed in the parent, without the anchor: also for a picture placed in its
// parent's pixels, whose left edge is rounded on its own. An attached motion places it itself.
void ScreenOriginOf(const TKisoControl& control, int32_t& x, int32_t& y) {
    // With a motion, its position is used and the zoom is left out. Otherwise, with PR_POSZOOMED,
    // Left 40 at zoom 128 becomes 20. PR_PLUSX or PR_PLUSY is then added, and the parent's screen
    // edge less its scroll. The sum is kept in 64 bits and saturated to int32.
    const bool moving = control.GetMotion() != nullptr;
    const bool zoomed = !moving && GetPropertyById(control, PR_POSZOOMED).i != 0;
    const TKisoControl* parent = control.Parent();
    auto origin = [&](bool horizontal) {
        int64_t p = moving       ? (horizontal ? control.MotionX() : control.MotionY())
                    : horizontal ? control.Left()
                                 : control.Top();
        if (zoomed) p = p * (horizontal ? control.ZoomX() : control.ZoomY()) / 256;
        p += GetPropertyById(control, horizontal ? PR_PLUSX : PR_PLUSY).i;
        if (parent) {
            p += horizontal ? int64_t{parent->GetScreenLeft()} - parent->ScrollX()
                            : int64_t{parent->GetScreenTop()} - parent->ScrollY();
        }
        return SaturateToInt32(p);
    };
    x = origin(true);
    y = origin(false);
}

namespace {

// The anchor of a w x h picture, counted from the far edge under a flip.
void TurnCentre(const TKisoControl& control, int32_t w, int32_t h, int32_t& cx, int32_t& cy) {
    // Under a flip the anchor is mirrored: a picture 64 wide with PR_OFFSETX 10 turns about column
    // 64 - 10 - 1 = 53.
    const int64_t ox = GetPropertyById(control, PR_OFFSETX).i,
                  oy = GetPropertyById(control, PR_OFFSETY).i;
    cx = SaturateToInt32(control.FlipH() ? w - ox - 1 : ox);
    cy = SaturateToInt32(control.FlipV() ? h - oy - 1 : oy);
}

}  // namespace

// The box the rotated draw covers, worked out as the drawing operation does.
TRect TurnedBounds(const TKisoControl& control, int32_t w, int32_t h, int32_t angle) {
    // Uses the same origin and anchor as DrawTurned, so the box matches what is drawn.
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    ScreenOriginOf(control, x, y);
    TurnCentre(control, w, h, cx, cy);
    return RotatedBounds(x, y, control.ZoomX(), control.ZoomY(), w, h, cx, cy, angle);
}

void DrawTurned(TCustomDIBX& surface, const TKisoControl& control, const TCustomDIBX& picture,
                const TCustomDIBX* alpha_map, int32_t angle, int32_t alpha) {
    const TRect whole{0, 0, picture.Width(), picture.Height()};
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    ScreenOriginOf(control, x, y);
    TurnCentre(control, picture.Width(), picture.Height(), cx, cy);
    const bool fh = control.FlipH(), fv = control.FlipV();
    // With an alpha map the key colour is not passed; without one, a key of 0 or more keeps those
    // pixels out.
    if (alpha_map) {
        surface.DrawRotateMasked(x, y, control.ZoomX(), control.ZoomY(), picture, whole, cx, cy,
                                 angle, fh, fv, *alpha_map, alpha);
    } else {
        surface.DrawRotate(x, y, control.ZoomX(), control.ZoomY(), picture, whole, cx, cy, angle,
                           picture.TransparentColor() >= 0, fh, fv, alpha);
    }
}

// Turns a screen point back by the angle about the control's screen origin, where 256 steps make a
// full turn. At angle 64 (a quarter) a point 10 right of the origin comes back 10 above it. The
// turned-back point goes out through px and py, and the return says whether it falls inside the
// unturned screen rectangle.
bool TurnBack(const TKisoControl& control, int32_t angle, int32_t x, int32_t y, int64_t& px,
              int64_t& py) {
    int32_t ox = 0, oy = 0;
    ScreenOriginOf(control, ox, oy);
    const double theta = angle * (2 * std::numbers::pi) / 256;
    const double c = std::cos(theta), sn = std::sin(theta);
    const double dx = static_cast<double>(x) - ox, dy = static_cast<double>(y) - oy;
    px = ox + std::llround(dx * c + dy * sn);
    py = oy + std::llround(-dx * sn + dy * c);
    const int32_t left = control.GetScreenLeft(), top = control.GetScreenTop();
    const TRect plain{left, top, SaturateToInt32(int64_t{left} + control.Width()),
                      SaturateToInt32(int64_t{top} + control.Height())};
    return Contains(plain, SaturateToInt32(px), SaturateToInt32(py));
}

void TKisoCustomImage::GetScreenOrigin(int32_t& x, int32_t& y) const {
    ScreenOriginOf(*this, x, y);
}

TRect TKisoCustomImage::RotatedBounds() const {
    const TCustomDIBX* picture = Picture();
    // Without a picture the control's own size stands in for it.
    return TurnedBounds(*this, picture ? picture->Width() : Width(),
                        picture ? picture->Height() : Height(), angle_);
}

TRect TKisoCustomImage::GetScreenRect() const {
    // A turned picture reports the box it covers when drawn, not its unturned rectangle.
    return angle_ != 0 ? RotatedBounds() : TKisoControl::GetScreenRect();
}

bool TKisoCustomImage::HitsPicture(int32_t x, int32_t y) const {
    int64_t px = x, py = y;
    // A turned picture first maps the point back, and misses when it falls outside the unturned
    // rectangle.
    if (angle_ != 0 && !TurnBack(*this, angle_, x, y, px, py)) return false;
    const TCustomDIBX* map = AlphaMap();
    // Without a capture mask or an alpha map, every point that got this far hits.
    if (!capture_mask_ || !map) return true;
    const TCustomDIBX* picture = Picture();
    if (!picture) return false;
    // Through the zoom; a size given by hand leaves it at 0, and then through the picture's
    // share of that size.
    auto source = [](int64_t offset, int32_t zoom, int32_t pixels, int32_t size) -> int64_t {
        // Zoom 512 maps 30 screen pixels to 15 picture pixels. With a size given by hand and a
        // size of 0, the offset is -1, which counts as a miss.
        if (zoom > 0) return offset * 256 / zoom;
        return size > 0 ? offset * pixels / size : -1;
    };
    int64_t sx = source(px - GetScreenLeft(), zoom_x_, picture->Width(), Width());
    int64_t sy = source(py - GetScreenTop(), zoom_y_, picture->Height(), Height());
    if (sx < 0 || sy < 0) return false;
    // The map is read mirrored, as the flipped draw shows it.
    if (flip_h_) sx = picture->Width() - sx - 1;
    if (flip_v_) sy = picture->Height() - sy - 1;
    if (sx < 0 || sy < 0 || sx >= map->Width() || sy >= map->Height()) return false;
    // Only map values above 127 count as a hit; the map's own size bounds the lookup, not the
    // picture's.
    return map->GetPixel(static_cast<int>(sx), static_cast<int>(sy)) > 127;
}

void TKisoCustomImage::RecomputeSize() {
    RecomputeSize(true);
    RecomputeSize(false);
}

void TKisoCustomImage::RecomputeSize(bool x) {
    // Only controls that want an automatic size are resized. A picture 200 wide at zoom 384 gives
    // a width of 300, and no picture gives 0.
    if (!WantsAutoSize()) return;
    const TCustomDIBX* picture = Picture();
    int64_t size = 0;
    if (picture) {
        size = x ? int64_t{picture->Width()} * zoom_x_ / 256
                 : int64_t{picture->Height()} * zoom_y_ / 256;
        ZoomedInParentSize(x, size);
    }
    if (x)
        TKisoControl::SetWidth(SaturateToInt32(size));
    else
        TKisoControl::SetHeight(SaturateToInt32(size));
}

// A picture placed by zoom inside a picture of the same zoom spans the distance between its
// edges scaled as its position is (16.16 ratio of the parent's pixels to its size, a half
// rounding up), so that neighbouring pictures meet without gaps.
void TKisoCustomImage::ZoomedInParentSize(bool x, int64_t& size) const {
    const TKisoControl* parent = Parent();
    // Applies only with PR_POSZOOMED, under a parent that is not the base list, when the parent
    // has a picture surface and both zooms match on this axis. In every other case the plain
    // zoomed size stands.
    if (GetPropertyById(*this, PR_POSZOOMED).i == 0 || !parent || parent->IsBase()) return;
    const TCustomDIBX* parent_picture = parent->PictureSurface();
    const TCustomDIBX* picture = Picture();
    if (!parent_picture || !picture) return;
    if ((x ? ZoomX() : ZoomY()) != (x ? parent->ZoomX() : parent->ZoomY())) return;
    const int64_t parent_size = x ? parent->Width() : parent->Height();
    if (parent_size <= 0) return;
    const int64_t parent_pixels = x ? parent_picture->Width() : parent_picture->Height();
    const int64_t own_pixels = x ? picture->Width() : picture->Height();
    const int64_t pos = x ? Left() : Top();
    const int64_t offset = GetPropertyById(*this, x ? PR_OFFSETX : PR_OFFSETY).i;
    const bool flip = x ? FlipH() : FlipV();
    // For example, a parent picture 100 pixels wide shown 200 wide gives d = 32768 (one half). An
    // edge at pixel 15 then scales to 30.
    const int64_t d = std::max<int64_t>(1, parent_pixels * 65536 / parent_size);
    auto scaled = [d](int64_t edge) {
        const int64_t v = edge * 65536;
        return v / d + (v % d > 32767 ? 1 : 0);
    };
    // Under a flip the edge is counted from the parent's far side. For a parent 100 pixels wide,
    // offset 0, position 10 and a picture 15 wide, it starts at 75.
    const int64_t first = flip ? parent_pixels + offset - pos - own_pixels : pos - offset;
    // Both edges are scaled and then subtracted. Position 10 and 15 pixels at d = 32768 give 50 -
    // 20 = 30, so the next picture starts exactly where this one ends.
    size = scaled(first + own_pixels) - scaled(first);
}

// The children placed by zoom, not their own children: a grandchild's zoom has not changed.
void TKisoCustomImage::MarkSizeStale() {
    // Only flags are set here; the resize itself waits for UpdateStaleSize at the next Update.
    size_stale_ = true;
    for (TKisoControl* child : Children()) {
        auto* image = dynamic_cast<TKisoCustomImage*>(child);
        if (image && GetPropertyById(*image, PR_POSZOOMED).i != 0) image->size_stale_ = true;
    }
}

void TKisoCustomImage::UpdateStaleSize() {
    if (!size_stale_) return;
    // The flag is cleared first, and the control is invalidated before and after the resize, so
    // both the old and the new rectangle redraw.
    size_stale_ = false;
    Invalidate();
    RecomputeSize();
    Invalidate();
}

bool TKisoCustomImage::Update() {
    // A true from the base is passed on at once, and a stale size stays for a later update.
    if (TKisoControl::Update()) return true;
    UpdateStaleSize();
    return false;
}

void TKisoCustomImage::DrawSelf(TCustomDIBX& surface, const TRect& clip) {
    BeforeDrawPicture();
    DrawPicture(surface, clip);
    AfterDrawPicture();
}

void TKisoCustomImage::DrawPicture(TCustomDIBX& surface, const TRect& clip) {
    const TCustomDIBX* picture = Picture();
    // Nothing is drawn without a picture, at alpha below 1, or with an empty size.
    if (!picture || alpha_ < 1 || Width() < 1 || Height() < 1) return;
    const TCustomDIBX* map = AlphaMap();
    if (angle_ != 0) {
        // A turned picture is drawn whole, without clip or regions.
        DrawTurned(surface, *this, *picture, map, angle_, alpha_);
        return;
    }
    // The base rectangle is used here because GetScreenRect of this class gives the turned box.
    DrawPlacedPicture(surface, clip, TKisoControl::GetScreenRect(), *picture, map, Regions(),
                      flip_h_, flip_v_, alpha_);
}

bool TKisoCustomImage::GetProp(uint8_t id, TPropValue& value) const {
    switch (id) {
        case PR_ALPHA:
            value = PropValue(TPropType::Int, alpha_);
            return true;
        case PR_ZOOMX:
            value = PropValue(TPropType::Int, zoom_x_);
            return true;
        case PR_ZOOMY:
            value = PropValue(TPropType::Int, zoom_y_);
            return true;
        case PR_ANGLE:
            value = PropValue(TPropType::Int, angle_);
            return true;
        case PR_FLIPH:
            value = PropValue(TPropType::Bool, flip_h_);
            return true;
        case PR_FLIPV:
            value = PropValue(TPropType::Bool, flip_v_);
            return true;
        case PR_CAPTUREMASK:
            value = PropValue(TPropType::Bool, capture_mask_);
            return true;
        case PR_ORIGWIDTH:
        case PR_ORIGHEIGHT: {
            // The picture's own size, whatever the zoom or a size given by hand make of it.
            const TCustomDIBX* picture = Picture();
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

bool TKisoCustomImage::SetProp(uint8_t id, const TPropValue& value) {
    switch (id) {
        case PR_ALPHA:
            // Alpha is stored as given without a clamp: values above 255 make DrawByAlpha add, and
            // values below 1 hide the picture.
            if (value.i != alpha_) {
                alpha_ = value.i;
                Invalidate();
            }
            return true;
        case PR_WIDTH:
        case PR_HEIGHT:
            // Without an automatic size, width and height are plain control properties.
            if (!WantsAutoSize()) return TKisoControl::SetProp(id, value);
            // A size given by hand stretches the picture; the zoom no longer says anything.
            if (id == PR_WIDTH) {
                TKisoControl::SetWidth(value.i);
                zoom_x_ = 0;
            } else {
                TKisoControl::SetHeight(value.i);
                zoom_y_ = 0;
            }
            return true;
        case PR_ZOOMX:
        case PR_ZOOMY: {
            int32_t& zoom = id == PR_ZOOMX ? zoom_x_ : zoom_y_;
            // A zoom set through the property is at least 1, so 0 stays the mark of a size given
            // by hand.
            const int32_t v = std::max(1, value.i);
            if (v != zoom) {
                zoom = v;
                MarkSizeStale();
            }
            return true;
        }
        case PR_POSZOOMED:
            // Placement by zoom changes both the control's own size and that of its zoom-placed
            // children.
            TKisoControl::SetProp(id, value);
            MarkSizeStale();
            return true;
        case PR_ANGLE:
            if (value.i != angle_) {
                // The control is invalidated before and after the change, because the turned box
                // it covers changes with the angle.
                Invalidate();
                angle_ = value.i;
                Invalidate();
            }
            return true;
        case PR_FLIPH:
        case PR_FLIPV: {
            bool& flip = id == PR_FLIPH ? flip_h_ : flip_v_;
            if ((value.i != 0) != flip) {
                Invalidate();
                flip = value.i != 0;
                // The size along that axis is worked out again because ZoomedInParentSize counts
                // from the far edge under a flip.
                RecomputeSize(id == PR_FLIPH);
                Invalidate();
            }
            return true;
        }
        case PR_CAPTUREMASK:
            // Only hit testing reads this, so nothing is redrawn.
            capture_mask_ = value.i != 0;
            return true;
        default:
            return TKisoControl::SetProp(id, value);
    }
}

// zoom_y_ is written last so that LoadFromStream can read the older layout, which stops before it.
void TKisoCustomImage::SaveToStream(TByteWriter& out) const {
    TKisoControl::SaveToStream(out);
    out.WriteInt32(alpha_);
    out.WriteInt32(zoom_x_);
    out.WriteInt32(angle_);
    out.WriteBool(flip_h_);
    out.WriteBool(flip_v_);
    out.WriteBool(capture_mask_);
    out.WriteInt32(zoom_y_);
}

void TKisoCustomImage::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoControl::LoadFromStream(in, version);
    alpha_ = in.ReadInt32();
    zoom_x_ = in.ReadInt32();
    angle_ = in.ReadInt32();
    flip_h_ = in.ReadBool();
    flip_v_ = in.ReadBool();
    capture_mask_ = in.ReadBool();
    // Version 103 and earlier carry no vertical zoom, and the current zoom_y_ stays.
    if (version > 103) zoom_y_ = in.ReadInt32();
}

// TKisoCustomImages

TKisoCustomImages::TKisoCustomImages(TKisoBaseList* owner) : TKisoCustomImage(owner) {}

TKisoCustomImages::~TKisoCustomImages() = default;

void TKisoCustomImages::SetLastFrameWait(std::unique_ptr<TKisoParser> expression) {
    // Owns the expression, which SetIndex evaluates each time the last frame of a list with more
    // than one frame is entered.
    last_frame_wait_ = std::move(expression);
}

const TKisoImageData* TKisoCustomImages::ShownData() const {
    // The frame last shown, which can belong to another state's list than the one GetFrameList
    // gives now.
    return shown_list_ ? shown_list_->GetData(shown_index_) : nullptr;
}

void TKisoCustomImages::DropIndex() {
    // -1 marks no frame, so the next SetIndex(0) is not skipped as unchanged.
    index_ = -1;
    shown_list_ = nullptr;
    shown_index_ = -1;
}

const TCustomDIBX* TKisoCustomImages::Picture() const {
    const TKisoImageData* data = ShownData();
    // Falls back to the base only without a shown frame. Because HasSource is then false, that
    // means an external picture or nothing.
    return data ? data->GetPicture() : TKisoCustomImage::Picture();
}

const TCustomDIBX* TKisoCustomImages::AlphaMap() const {
    const TKisoImageData* data = ShownData();
    return data ? data->GetAlphaMap() : TKisoCustomImage::AlphaMap();
}

const std::optional<std::vector<TRect>>* TKisoCustomImages::Regions() const {
    const TKisoImageData* data = ShownData();
    // The brightened copy still has the frame's shape.
    return data ? &data->Regions() : nullptr;
}

bool TKisoCustomImages::HasSource() const {
    // Only a shown frame counts as a source, so the own picture of the base is never drawn for
    // these controls.
    return ShownData() != nullptr;
}

void TKisoCustomImages::SetIndex(int32_t index) {
    // Setting the same index again does nothing, and does not restart the frame's delay.
    if (index == index_) return;
    // A motion's frames are its own: the index only moves its clock.
    if (TKisoMotion* motion = GetMotion()) {
        motion->SetFrame(index);
        return;
    }
    TKisoImageList* list = GetFrameList();
    const int count = list ? list->Count() : 0;
    // Coming from no valid frame, the leftover time is dropped; from a valid one, the old frame's
    // area is invalidated.
    if (index_ < 0 || index_ >= count)
        time_left_ = 0;
    else
        Invalidate();
    // The index is stored even when it is outside the list, which the Update check then treats as
    // not animating.
    index_ = index;
    TKisoImageData* data = list ? list->GetData(index) : nullptr;
    // An index outside the list leaves the last frame shown.
    if (!data) return;
    // Each frame holds its own brightened copy, so the current brightness is applied as each frame
    // is entered.
    data->SetBrightness(brightness_);
    shown_list_ = list;
    shown_index_ = index;
    // Leftover time carries over: -20 ms left with a delay of 100 gives 80.
    time_left_ += data->GetDelay();
    // The extra wait is added in milliseconds; an expression that gives no value adds nothing.
    if (index == count - 1 && count > 1 && last_frame_wait_) {
        TImageContext* context = Context();
        if (context && context->evaluate) {
            if (const std::optional<int32_t> wait = context->evaluate(*last_frame_wait_))
                time_left_ += *wait;
        }
    }
    // Resizing redraws the old and the new rectangle.
    RecomputeSize();
}

// Runs after the source has been set again on load. The saved time left replaces the delay
// SetIndex added, so the frame resumes where it was saved.
void TKisoCustomImages::RestoreLoadedFrame() {
    // A motion loaded with the source starts again from its first frame.
    if (GetMotion()) return;
    SetIndex(loaded_index_);
    time_left_ = loaded_time_left_;
}

bool TKisoCustomImages::Update() {
    if (TKisoCustomImage::Update()) return true;
    // A motion drives its own frames, so the frame clock here stays idle.
    if (GetMotion()) return false;
    const TKisoImageList* list = GetFrameList();
    const int count = list ? list->Count() : 0;
    // Nothing advances without a valid index, while hidden, or while paused by PR_PAUSED or
    // AniPaused.
    if (index_ < 0 || index_ >= count || !Visible() || paused_ || AniPaused()) return false;
    const TImageContext* context = Context();
    // Time is taken only while some is left. A finished last frame stays at 1 or less and
    // re-enters the loop below at each update.
    if (time_left_ > 0) time_left_ -= context ? context->frame_elapsed_ms : 0;
    while (time_left_ < 1) {
        if (index_ < count - 1) {
            // With two frames or fewer the overshoot is dropped, so each frame shows for its full
            // delay. With more, a late update shortens the next frame: count 5, 30 ms left and 50
            // elapsed give 100 - 20 = 80.
            if (count <= 2) time_left_ = 0;
            SetIndex(index_ + 1);
            continue;
        }
        if (Repeating()) {
            // Wrapping drops the overshoot, and SetIndex(0) adds frame 0's full delay.
            time_left_ = 0;
            // Going round a single frame changes nothing; it rests for its delay instead of
            // looping here for ever.
            if (count == 1) {
                time_left_ = list->GetData(0)->GetDelay();
                break;
            }
            SetIndex(0);
            continue;
        }
        // With auto scrap on, the true goes back to the caller in place of the end event.
        if (AutoScrapping()) return true;
        // Again at every update while the picture rests here; the queue keeps one waiting.
        RaiseEvent(PR_ONPLAYEND);
        break;
    }
    return false;
}

bool TKisoCustomImages::GetProp(uint8_t id, TPropValue& value) const {
    switch (id) {
        case PR_INDEX: {
            const TKisoMotion* motion = GetMotion();
            // With a motion, the index is the motion's frame.
            value = PropValue(TPropType::Int, motion ? motion->CurrentFrame() : index_);
            return true;
        }
        case PR_COUNT: {
            const TKisoMotion* motion = GetMotion();
            const TKisoImageList* list = GetFrameList();
            value = PropValue(TPropType::ReadOnly, motion ? motion->FrameCount()
                                                   : list ? list->Count()
                                                          : 0);
            return true;
        }
        case PR_BRIGHTNESS:
            value = PropValue(TPropType::Int, brightness_);
            return true;
        case PR_PAUSED:
            value = PropValue(TPropType::Bool, paused_);
            return true;
        case PR_PLAYING: {
            if (GetMotion()) return TKisoCustomImage::GetProp(id, value);
            const TKisoImageList* list = GetFrameList();
            const int count = list ? list->Count() : 0;
            // Playing has ended only on the last frame, without repeat, once its time is used up;
            // paused or AniPaused also reads as not playing.
            const bool ended = !Repeating() && index_ == count - 1 && time_left_ < 1;
            value = PropValue(TPropType::ReadOnly, !ended && !paused_ && !AniPaused());
            return true;
        }
        default:
            return TKisoCustomImage::GetProp(id, value);
    }
}

bool TKisoCustomImages::SetProp(uint8_t id, const TPropValue& value) {
    switch (id) {
        case PR_INDEX:
            SetIndex(value.i);
            return true;
        case PR_COUNT:
            // The count follows the frames; a value written to it is accepted and ignored.
            return true;
        case PR_BRIGHTNESS: {
            // Only the current frame is brightened now, and becomes the shown one; other frames
            // get the value when SetIndex enters them.
            brightness_ = std::clamp(value.i, -255, 255);
            if (TKisoImageList* list = GetFrameList()) {
                if (TKisoImageData* data = list->GetData(index_)) {
                    data->SetBrightness(brightness_);
                    shown_list_ = list;
                    shown_index_ = index_;
                }
            }
            Invalidate();
            return true;
        }
        case PR_PAUSED:
            // Pausing or resuming sets the time left to 0, so the first running update moves
            // straight on to the next frame.
            if ((value.i != 0) != paused_) time_left_ = 0;
            paused_ = value.i != 0;
            return true;
        case PR_VISIBLE:
            // Showing or hiding resets the time the same way, so the frame moves on at the first
            // update after it shows again.
            if ((value.i != 0) != Visible()) time_left_ = 0;
            return TKisoCustomImage::SetProp(id, value);
        default:
            return TKisoCustomImage::SetProp(id, value);
    }
}

void TKisoCustomImages::SaveToStream(TByteWriter& out) const {
    TKisoCustomImage::SaveToStream(out);
    out.WriteInt32(time_left_);
    out.WriteInt32(index_);
    out.WriteInt32(brightness_);
    out.WriteBool(paused_);
    // An expression is always written, an empty one when there is no wait, so the reader can
    // always read one.
    if (last_frame_wait_) {
        last_frame_wait_->WriteCompiled(out);
    } else {
        TKisoParser empty;
        empty.WriteCompiled(out);
    }
}

void TKisoCustomImages::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoCustomImage::LoadFromStream(in, version);
    // The saved index and time are kept aside until RestoreLoadedFrame; the source is not set yet
    // at this point.
    loaded_time_left_ = in.ReadInt32();
    loaded_index_ = in.ReadInt32();
    brightness_ = std::clamp(in.ReadInt32(), -255, 255);
    paused_ = in.ReadBool();
    auto wait = std::make_unique<TKisoParser>();
    wait->ReadCompiled(in);
    // An expression with no operations means no extra wait on the last frame.
    last_frame_wait_ = wait->Ops().empty() ? nullptr : std::move(wait);
}

// TKisoImages

TKisoImages::TKisoImages(TKisoBaseList* owner, int state_count) : TKisoCustomImages(owner) {
    // One frame list per state; GetFrameList gives nullptr for a state index outside them.
    for (int i = 0; i < state_count; ++i)
        lists_.push_back(std::make_unique<TKisoImageList>());
}

TKisoImages::~TKisoImages() = default;

TKisoImageList* TKisoImages::GetFrameList() {
    const int32_t state = GetStateIndex();
    return state >= 0 && state < static_cast<int32_t>(lists_.size())
               ? lists_[static_cast<size_t>(state)].get()
               : nullptr;
}

void TKisoImages::SetSource(const std::string& source) {
    // Setting the same source again keeps the frames, the motion and the current frame.
    if (source == source_) return;
    source_ = source;
    Invalidate();
    // Dropping the index when state 0 shows keeps the SetIndex(0) at the end from being skipped as
    // unchanged.
    if (GetStateIndex() == 0) DropIndex();
    List(0).Clear();
    FreeMotion();
    // A new source replaces any external picture, frames and motion, so at most one of them shows.
    SetExternal(nullptr, nullptr);
    if (HasExtension(source, ".brm")) {
        TImageContext* context = Context();
        // A .brm source loads only state 0's list, without alpha maps; without a cache the list
        // stays empty.
        List(0).Load(context ? context->cache : nullptr, source, false);
    } else if (HasExtension(source, ".kmt")) {
        LoadMotion(source);
        // The first frame shows at once, and the motion starts from it at the next update.
        if (TKisoMotion* motion = GetMotion()) {
            motion->Step(*this, 0, false);
            motion->Restart();
        }
    } else {
        // Any other name, including an empty one, leaves no picture and a size of 0.
        TKisoControl::SetWidth(0);
        TKisoControl::SetHeight(0);
    }
    // Only while state 0 shows does the first new frame appear at once.
    if (GetStateIndex() == 0 && List(0).Count() > 0) SetIndex(0);
    Invalidate();
}

bool TKisoImages::GetProp(uint8_t id, TPropValue& value) const {
    switch (id) {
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
        default:
            return TKisoCustomImages::GetProp(id, value);
    }
}

bool TKisoImages::SetProp(uint8_t id, const TPropValue& value) {
    switch (id) {
        case PR_SOURCE:
            SetSource(value.s);
            return true;
        case PR_REPEAT: {
            const bool on = value.i != 0;
            // Only turning repeat on from off restarts anything; turning it off, or setting it on
            // again, just stores the flag.
            const bool turned_on = on && !repeat_;
            repeat_ = on;
            if (!turned_on) return true;
            const TKisoImageList* list = GetFrameList();
            if (TKisoMotion* motion = GetMotion()) {
                // A finished motion starts again, and a frame animation without a valid frame
                // starts from frame 0.
                if (motion->Finished()) motion->Restart();
            } else if (Index() < 0 || !list || Index() >= list->Count()) {
                SetIndex(0);
            }
            return true;
        }
        case PR_AUTOSCRAP:
            auto_scrap_ = value.i != 0;
            return true;
        case PR_ONPLAYEND:
            on_play_end_ = value.s;
            return true;
        default:
            return TKisoCustomImages::SetProp(id, value);
    }
}

void TKisoImages::SaveToStream(TByteWriter& out) const {
    TKisoCustomImages::SaveToStream(out);
    out.WriteBool(repeat_);
    out.WriteBool(auto_scrap_);
    out.WriteString(source_);
    out.WriteString(on_play_end_);
    // The PR_ONIDLE handler is saved last; LoadFromStream reads it only for versions after 103.
    out.WriteString(Handler(PR_ONIDLE));
}

void TKisoImages::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoCustomImages::LoadFromStream(in, version);
    repeat_ = in.ReadBool();
    auto_scrap_ = in.ReadBool();
    // The source is set before RestoreLoadedFrame, so the saved index finds the frames loaded.
    SetSource(in.ReadString());
    on_play_end_ = in.ReadString();
    if (version > 103) TKisoControl::SetProp(PR_ONIDLE, PropText(in.ReadString()));
    RestoreLoadedFrame();
}

// TKisoImage

void TKisoImage::SetSource(const std::string& source) {
    if (source == source_) return;
    source_ = source;
    CopyPicture();
}

void TKisoImage::SetBrightness(int32_t brightness) {
    // 255 shows the picture as it is, and lower values darken it.
    brightness = std::clamp(brightness, 0, 255);
    if (brightness == brightness_) return;
    brightness_ = brightness;
    CopyPicture();
}

void TKisoImage::Restore() {
    // Copies again unless another picture surface is being shown.
    if (!PictureSurface() || PictureSurface() == &OwnPicture()) CopyPicture();
}

void TKisoImage::CopyPicture() {
    TImageContext* context = Context();
    // Without a source, a context or a cache, the picture already held stays.
    if (source_.empty() || !context || !context->cache) return;
    TBrimMan& cache = *context->cache;
    TBrimItem* item = cache.Acquire(source_, false);
    TDIBX& own = OwnPicture();
    const TBrimItemFrame& frame = item->Frame(0);
    own.SetSize(frame.picture->Width(), frame.picture->Height(), frame.picture->GetBitCount());
    own.Assign(*frame.picture);
    own.SetTransparentColor(frame.transparent_color);
    // The control is sized from the item at the current zoom: a 200-wide item at zoom 128 gives
    // 100.
    TKisoControl::SetWidth(SaturateToInt32(int64_t{item->Width()} * ZoomX() / 256));
    TKisoControl::SetHeight(SaturateToInt32(int64_t{item->Height()} * ZoomY() / 256));
    // The cache item is held only for the copy; the own picture keeps the pixels after release.
    cache.Release(item);
    if (brightness_ < 255) {
        // Brightness 200 takes 55 from each channel, stopping at 0.
        const int32_t g = 255 - brightness_;
        own.FillRectSub({0, 0, own.Width(), own.Height()}, own.ColorToPixel(g | g << 8 | g << 16));
    }
    Invalidate();
}

void TKisoImage::SaveToStream(TByteWriter& out) const {
    TKisoCustomImage::SaveToStream(out);
    out.WriteString(source_);
    out.WriteInt32(brightness_);
}

void TKisoImage::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoCustomImage::LoadFromStream(in, version);
    std::string source = in.ReadString();
    // The brightness is read before the source is set, so the copy SetSource makes is darkened
    // with the loaded value.
    brightness_ = std::clamp(in.ReadInt32(), 0, 255);
    SetSource(source);
}

}  // namespace kiso
