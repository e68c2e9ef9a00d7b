/*
 * Gives every track the fields it has in common, its absolute timing along After chains and its
 * cell choice. It also computes image and rectangle tracks by interpolating between start and end
 * values into TFrameProps. A track that follows another of the same family starts from that
 * track's end values, so chained segments join up. Paths and placement offsets come through the
 * owning TFilmManager, and without one they fall back to the bare name and zero.
 */
#include "motion/framelist.h"

#include <algorithm>

#include "base/paths.h"
#include "base/rect.h"
#include "display/props.h"
#include "motion/filmmanager.h"
#include "motion/interpolate.h"

namespace kiso {

// The prefix starts every field name, so one record can hold several clip groups.
void TClipGroup::Visit(TFieldVisitor& fields, std::string_view prefix) {
    const std::string p(prefix);
    fields.Ints(p + "clip-start", {&start.x, &start.y, &start.width, &start.height});
    fields.Ints(p + "clip-end", {&end.x, &end.y, &end.width, &end.height});
    fields.Bytes(p + "clip-easing", {&ease_x, &ease_y});
}

// Interpolation starts at from rather than start, so a caller can pass a preceding track's end.
// The x easing drives left and width; the y easing drives top and height.
void TClipGroup::Compute(const TClipEnds& from, int32_t n, int32_t k, TFrameProps& out) const {
    out.Int(PR_CLIPLEFT, Interpolate(ease_x, from.x, n, k, end.x));
    out.Int(PR_CLIPTOP, Interpolate(ease_y, from.y, n, k, end.y));
    out.Int(PR_CLIPWIDTH, Interpolate(ease_x, from.width, n, k, end.width));
    out.Int(PR_CLIPHEIGHT, Interpolate(ease_y, from.height, n, k, end.height));
}

TCustomFrameList::~TCustomFrameList() = default;

// File order. DoubleOldFrames runs after length, start and period are read, and before the
// kind-specific record.
void TCustomFrameList::Visit(TFieldVisitor& fields) {
    fields.Ints("after", {&AfterIndex});
    fields.Ints("length", {&Length});
    fields.Ints("reserved", {&Reserved});
    fields.Ints("start", {&Start});
    fields.Ints("period", {&Period});
    fields.Ints("layer", {&Layer});
    fields.Bytes("flip", {&FlipH, &FlipV});
    fields.Bytes("other-page", {&OtherPage});
    DoubleOldFrames(fields, {&Length, &Start, &Period});
    VisitRecord(fields);
}

// After chains were cut of their cycles when the film was read, so the walk ends.
int32_t TCustomFrameList::AbsoluteStart() const {
    // A followed track starts where its predecessor ends: A at 5 with length 10 puts B, after A,
    // at 15.
    if (!After) return Start;
    return SaturateToInt32(int64_t{After->AbsoluteStart()} + After->Length);
}

// Half-open range in 64 bits: start 15 with length 5 holds frames 15 to 19.
bool TCustomFrameList::Contains(int32_t frame) const {
    const int64_t start = AbsoluteStart();
    return frame >= start && frame < start + Length;
}

// Cells holds durations. Elapsed is wrapped by Period (at least 1), and durations are subtracted
// until the remainder goes negative. With Period 10 and cells {3,4,3}, elapsed 16 wraps to 6,
// which is 3 after the first cell and -1 after the second, giving cell 1. Time past the last cell
// stays on it.
int32_t TCustomFrameList::CellAt(int32_t elapsed) const {
    if (Cells.empty()) return 0;
    int64_t e = elapsed % std::max(1, Period);
    for (size_t i = 0; i < Cells.size(); ++i) {
        e -= Cells[i];
        if (e < 0) return static_cast<int32_t>(i);
    }
    return static_cast<int32_t>(Cells.size()) - 1;
}

void TCustomFrameList::ComputeCommon(TFrameProps& out) const {
    out.Int(PR_PRIORITY, Layer);
    out.Int(PR_FLIPH, FlipH != 0);
    out.Int(PR_FLIPV, FlipV != 0);
}

// An empty name stays empty; any other name is expanded against the film's folder, or against an
// empty one when there is no manager.
std::string TCustomFrameList::Resolve(const std::string& name) const {
    if (name.empty()) return name;
    return ExpandRelativePath(name, Manager ? Manager->Folder() : std::string());
}

int32_t TCustomFrameList::OffsetX() const {
    return Manager ? Manager->PlacementOffsetX() : 0;
}

int32_t TCustomFrameList::OffsetY() const {
    return Manager ? Manager->PlacementOffsetY() : 0;
}

// Files without the 101 fields keep their clip values. Without the 105 fields, vertical zoom and
// its easing copy the horizontal ones.
void TCustomImageFrameList::VisitRecord(TFieldVisitor& fields) {
    TImageEnds& s = StartValues;
    TImageEnds& e = EndValues;
    fields.Ints("anchor", {&AnchorX, &AnchorY});
    fields.Ints("position", {&s.x, &s.y, &e.x, &e.y});
    fields.Bytes("position-easing", {&EaseX, &EaseY});
    fields.Ints("angle", {&s.angle, &e.angle});
    fields.Reals("zoom-x", {&s.zoom_x, &e.zoom_x});
    fields.Bytes("zoom-x-easing", {&EaseZoomX});
    fields.Ints("alpha", {&s.alpha, &e.alpha});
    fields.Bytes("angle-easing", {&EaseAngle});
    if (fields.Has(101)) {
        fields.Ints("clip-start", {&s.clip.x, &s.clip.y, &s.clip.width, &s.clip.height});
        fields.Ints("clip-end", {&e.clip.x, &e.clip.y, &e.clip.width, &e.clip.height});
        fields.Bytes("clip-easing", {&ClipEaseX, &ClipEaseY});
    }
    if (fields.Has(105)) {
        fields.Reals("zoom-y", {&s.zoom_y, &e.zoom_y});
        fields.Bytes("zoom-y-easing", {&EaseZoomY});
    } else {
        s.zoom_y = s.zoom_x;
        e.zoom_y = e.zoom_x;
        EaseZoomY = EaseZoomX;
    }
}

// A track that follows another image-type track starts from that track's end values; otherwise it
// uses its own start.
const TImageEnds& TCustomImageFrameList::From() const {
    const auto* previous = dynamic_cast<const TCustomImageFrameList*>(After);
    return previous ? previous->EndValues : StartValues;
}

// Left and top place the anchor, which the offsets name inside the picture (its cells all have
// their origin at the picture's corner).
void TCustomImageFrameList::Compute(int32_t k, TFrameProps& out) const {
    // s may belong to the preceding track, while the clip group and everything else end at this
    // track's values.
    const TImageEnds& s = From();
    const TImageEnds& e = EndValues;
    const int32_t n = Steps();
    ComputeCommon(out);
    const int32_t zoom_x = Interpolate(EaseZoomX, ZoomUnits(s.zoom_x), n, k, ZoomUnits(e.zoom_x));
    const int32_t zoom_y = Interpolate(EaseZoomY, ZoomUnits(s.zoom_y), n, k, ZoomUnits(e.zoom_y));
    int32_t width = 0, height = 0;
    PictureSize(width, height);
    if (width > 0 && height > 0) {
        // 256 zoom units are full size: width 200 at zoom 128 gives 100. No size is written while
        // the picture has none.
        out.Int(PR_WIDTH, SaturateToInt32(int64_t{width} * zoom_x / 256));
        out.Int(PR_HEIGHT, SaturateToInt32(int64_t{height} * zoom_y / 256));
    }
    out.Int(PR_ZOOMX, zoom_x);
    out.Int(PR_ZOOMY, zoom_y);
    out.Int(PR_OFFSETX, AnchorX);
    out.Int(PR_OFFSETY, AnchorY);
    out.Int(PR_LEFT, SaturateToInt32(int64_t{Interpolate(EaseX, s.x, n, k, e.x)} + OffsetX()));
    out.Int(PR_TOP, SaturateToInt32(int64_t{Interpolate(EaseY, s.y, n, k, e.y)} + OffsetY()));
    out.Int(PR_ANGLE, AngleUnits(InterpolateReal(EaseAngle, s.angle, n, k, e.angle)));
    out.Int(PR_ALPHA, InterpolateAlpha(s.alpha, n, k, e.alpha));
    // The group is built from s.clip, which may be the preceding track's end clip.
    TClipGroup clip{s.clip, e.clip, ClipEaseX, ClipEaseY};
    clip.Compute(s.clip, n, k, out);
}

void TRectFrameList::VisitPosition(TFieldVisitor& fields) {
    fields.Ints("position", {&StartValues.x, &StartValues.y, &EndValues.x, &EndValues.y});
    fields.Bytes("position-easing", {&EaseX, &EaseY});
}

void TRectFrameList::VisitSize(TFieldVisitor& fields) {
    fields.Ints("size",
                {&StartValues.width, &StartValues.height, &EndValues.width, &EndValues.height});
}

// Same chaining rule as images, but only a preceding rectangle track supplies the start.
const TRectEnds& TRectFrameList::From() const {
    const auto* previous = dynamic_cast<const TRectFrameList*>(After);
    return previous ? previous->EndValues : StartValues;
}

// Edges are interpolated instead of sizes, with the right edge at x + width - 1: x 0 and width 10
// give right 9, and the width written back is 9 - 0 + 1 = 10. The placement offset moves left and
// top only, so the size is unchanged.
void TRectFrameList::ComputeRect(int32_t n, int32_t k, TFrameProps& out) const {
    const TRectEnds& s = From();
    const TRectEnds& e = EndValues;
    auto far = [](int32_t position, int32_t size) {
        return SaturateToInt32(int64_t{position} + size - 1);
    };
    const int32_t left = Interpolate(EaseX, s.x, n, k, e.x);
    const int32_t top = Interpolate(EaseY, s.y, n, k, e.y);
    const int32_t right = Interpolate(EaseX, far(s.x, s.width), n, k, far(e.x, e.width));
    const int32_t bottom = Interpolate(EaseY, far(s.y, s.height), n, k, far(e.y, e.height));
    out.Int(PR_LEFT, SaturateToInt32(int64_t{left} + OffsetX()));
    out.Int(PR_TOP, SaturateToInt32(int64_t{top} + OffsetY()));
    out.Int(PR_WIDTH, SaturateToInt32(int64_t{right} - left + 1));
    out.Int(PR_HEIGHT, SaturateToInt32(int64_t{bottom} - top + 1));
}

}  // namespace kiso
