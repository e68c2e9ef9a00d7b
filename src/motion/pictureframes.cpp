/*
 * Implements the picture, tiled picture and label tracks on top of the picture group. A picture
 * track loads its file into its own image list on Prepare and makes each loaded frame a cell of
 * one film frame. On Show it hands the cell for the elapsed frame to the component. The tile track
 * adds a rectangle whose size falls back to the picture's, a scrolling pattern and its own clip.
 * The label writes its text and font before the picture group's values. Each VisitRecord calls its
 * base first, so the shared fields lead the record.
 */
#include "motion/pictureframes.h"

#include "base/rect.h"
#include "display/baselist.h"
#include "display/imagecontext.h"
#include "display/imagelist.h"
#include "display/images.h"
#include "display/props.h"
#include "motion/interpolate.h"

namespace kiso {

TImageFrameList::TImageFrameList() : pictures_(std::make_unique<TKisoImageList>()) {}

TImageFrameList::~TImageFrameList() = default;

uint8_t TImageFrameList::ComponentKind() const {
    return LT_IMAGES;
}

void TImageFrameList::VisitRecord(TFieldVisitor& fields) {
    TCustomImageFrameList::VisitRecord(fields);
    fields.Text("image", ImageFile);
}

// The picture comes through the cache of the list the component lives in, once.
void TImageFrameList::Prepare(TKisoObject& component) {
    // A list that already holds pictures, or a track with no file, returns at once; a load that
    // yields no pictures is tried again on the next Prepare.
    if (pictures_->Count() > 0 || ImageFile.empty()) return;
    const TImageContext* context = TImageContext::Of(component.Owner());
    pictures_->Load(context ? context->cache : nullptr, Resolve(ImageFile), false);
    // A file of 8 frames gives Cells of eight 1s; no frames leaves Cells empty, which counts as
    // one cell of one frame.
    Cells.assign(static_cast<size_t>(pictures_->Count()), 1);
}

void TImageFrameList::Show(TKisoObject& component, int32_t elapsed) {
    auto* image = dynamic_cast<TKisoCustomImage*>(&component);
    const TKisoImageData* cell = pictures_->GetData(CellAt(elapsed));
    // Nothing is set when the component is not a custom image or there is no cell for that index.
    if (image && cell) image->SetExternal(cell->GetPicture(), cell->GetAlphaMap());
}

void TImageFrameList::PictureSize(int32_t& width, int32_t& height) const {
    // The first frame's size stands for the whole picture; with nothing loaded both sizes are 0.
    const TKisoImageData* first = pictures_->GetData(0);
    const TCustomDIBX* picture = first ? first->GetPicture() : nullptr;
    width = picture ? picture->Width() : 0;
    height = picture ? picture->Height() : 0;
}

uint8_t TTileFrameList::ComponentKind() const {
    return LT_TILE;
}

void TTileFrameList::VisitRecord(TFieldVisitor& fields) {
    TImageFrameList::VisitRecord(fields);
    fields.Ints("tile-size", {&StartWidth, &StartHeight, &EndWidth, &EndHeight});
    fields.Ints("scroll", {&StartScrollX, &StartScrollY, &EndScrollX, &EndScrollY});
    fields.Bytes("scroll-easing", {&ScrollEaseX, &ScrollEaseY});
    fields.Ints("distance", {&DistanceX, &DistanceY});
    // The tile clip exists only from version 101; older files leave TileClip at its zero defaults.
    if (fields.Has(101)) TileClip.Visit(fields, "tile-");
}

// The picture group's values, then the rectangle's own: its size (0 is the picture's), the
// scroll and the distances between the copies.
void TTileFrameList::Compute(int32_t k, TFrameProps& out) const {
    TImageFrameList::Compute(k, out);
    const int32_t n = Steps();
    int32_t picture_width = 0, picture_height = 0;
    PictureSize(picture_width, picture_height);
    // A stored size of 0 means the picture's size, so with a 64-wide picture a StartWidth of 0
    // starts 64 wide.
    auto size = [](int32_t value, int32_t picture) { return value == 0 ? picture : value; };
    // Only a tile track that this one follows gives start sizes, scrolls and clip; if After is of
    // another kind, previous is null and this track's own starts are used.
    const auto* previous = dynamic_cast<const TTileFrameList*>(After);
    const int32_t sw = size(previous ? previous->EndWidth : StartWidth, picture_width);
    const int32_t sh = size(previous ? previous->EndHeight : StartHeight, picture_height);
    const int32_t ew = size(EndWidth, picture_width);
    const int32_t eh = size(EndHeight, picture_height);
    const TImageEnds& s = From();
    auto far = [](int32_t position, int32_t extent) {
        return SaturateToInt32(int64_t{position} + extent - 1);
    };
    const int32_t left = Interpolate(EaseX, s.x, n, k, EndValues.x);
    const int32_t top = Interpolate(EaseY, s.y, n, k, EndValues.y);
    // Width comes from interpolated edges, so it eases with the position: x 0 to 100 at width 50
    // gives edges 0..49 to 100..149, and both edges move by the same amount, keeping 50 at every
    // step.
    const int32_t right = Interpolate(EaseX, far(s.x, sw), n, k, far(EndValues.x, ew));
    const int32_t bottom = Interpolate(EaseY, far(s.y, sh), n, k, far(EndValues.y, eh));
    out.Int(PR_WIDTH, SaturateToInt32(int64_t{right} - left + 1));
    out.Int(PR_HEIGHT, SaturateToInt32(int64_t{bottom} - top + 1));
    const int32_t scroll_x0 = previous ? previous->EndScrollX : StartScrollX;
    const int32_t scroll_y0 = previous ? previous->EndScrollY : StartScrollY;
    out.Int(PR_SCROLLX, Interpolate(ScrollEaseX, scroll_x0, n, k, EndScrollX));
    out.Int(PR_SCROLLY, Interpolate(ScrollEaseY, scroll_y0, n, k, EndScrollY));
    // The distances are written as stored, the same at every frame.
    out.Int(PR_DISTANCEX, DistanceX);
    out.Int(PR_DISTANCEY, DistanceY);
    TileClip.Compute(previous ? previous->TileClip.end : TileClip.start, n, k, out);
}

uint8_t TLabelFrameList::ComponentKind() const {
    return LT_LABEL;
}

void TLabelFrameList::VisitRecord(TFieldVisitor& fields) {
    TCustomImageFrameList::VisitRecord(fields);
    fields.Text("text", Text);
    fields.Bytes("antialias", {&AntiAlias});
    fields.Text("font", FontName);
    fields.Ints("font-height", {&FontHeight});
    // Older files hold four bytes here that mean nothing.
    fields.Ints("line-space", {&LineSpace});
    // The four bytes are still read so that the fields after them line up; only the value is
    // dropped.
    if (!fields.Has(103)) LineSpace = 0;
    fields.Bytes("font-style", {&FontStyle});
    fields.Ints("font-color", {&FontColor});
    // The alignment byte exists only from version 103; older labels keep HAlign 0.
    if (fields.Has(103)) fields.Bytes("align", {&HAlign});
}

void TLabelFrameList::Compute(int32_t k, TFrameProps& out) const {
    out.Text(PR_TEXT, Text);
    // Any nonzero byte is written as 1.
    out.Int(PR_ANTIALIAS, AntiAlias != 0);
    out.Text(PR_FONTNAME, FontName);
    out.Int(PR_FONTHEIGHT, FontHeight);
    out.Int(PR_LINESPACE, LineSpace);
    out.Int(PR_FONTSTYLE, FontStyle);
    out.Int(PR_FONTCOLOR, FontColor);
    out.Int(PR_HALIGN, HAlign);
    // The picture group's values go into out after the label's own.
    TCustomImageFrameList::Compute(k, out);
}

}  // namespace kiso
