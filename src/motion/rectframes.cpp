/*
 * Implements the box, fire and particle tracks, each a moving rectangle with properties of its
 * own. Each Compute takes its step count from Steps. When After is a track of the same kind, every
 * value starts from that track's end values instead of this track's start values; the position
 * starts from From. Particle tracks also set the emitter's picture on Prepare and pass it six
 * emission values on Show. Those six values are not written as properties.
 */
#include "motion/rectframes.h"

#include "base/rect.h"
#include "display/particle.h"
#include "display/props.h"
#include "motion/interpolate.h"

namespace kiso {

uint8_t TBoxFrameList::ComponentKind() const {
    return LT_BOX;
}

// Box fields interleave position, alpha, size and colours in file order; the clip is present only
// from version 101.
void TBoxFrameList::VisitRecord(TFieldVisitor& fields) {
    VisitPosition(fields);
    fields.Ints("alpha", {&StartAlpha, &EndAlpha});
    VisitSize(fields);
    fields.Ints("color", {&StartColor, &EndColor});
    fields.Ints("border-width", {&StartBorderWidth, &EndBorderWidth});
    fields.Ints("border-color", {&StartBorderColor, &EndBorderColor});
    if (fields.Has(101)) Clip.Visit(fields, "");
}

void TBoxFrameList::Compute(int32_t k, TFrameProps& out) const {
    // A box following a track of another kind gets previous null and uses its own start values.
    const auto* previous = dynamic_cast<const TBoxFrameList*>(After);
    const TBoxFrameList& from = previous ? *previous : *this;
    const bool follows = previous != nullptr;
    const int32_t n = Steps();
    ComputeCommon(out);
    ComputeRect(n, k, out);
    out.Int(PR_ALPHA, InterpolateAlpha(follows ? from.EndAlpha : StartAlpha, n, k, EndAlpha));
    // Colours move byte by byte: 0x000000FF to 0x0000FF00 with n 3, k 1 gives 0x00007F80.
    out.Int(PR_COLOR, InterpolateColor(follows ? from.EndColor : StartColor, n, k, EndColor));
    // Border width always moves linearly, whatever the position easings are.
    out.Int(PR_BORDERWIDTH,
            Interpolate(kEaseLinear, follows ? from.EndBorderWidth : StartBorderWidth, n, k,
                        EndBorderWidth));
    out.Int(PR_BORDERCOLOR, InterpolateColor(follows ? from.EndBorderColor : StartBorderColor, n, k,
                                             EndBorderColor));
    Clip.Compute(follows ? from.Clip.end : Clip.start, n, k, out);
}

void TFireFrameList::VisitRecord(TFieldVisitor& fields) {
    VisitPosition(fields);
    fields.Ints("buffer-size",
                {&StartBufferWidth, &StartBufferHeight, &EndBufferWidth, &EndBufferHeight});
    // Unlike the box, the fire record holds its clip in files of every version.
    Clip.Visit(fields, "");
    fields.Reals("zoom", {&StartZoomX, &StartZoomY, &EndZoomX, &EndZoomY});
    fields.Bytes("zoom-easing", {&ZoomEaseX, &ZoomEaseY});
    fields.Ints("power", {&Power});
}

void TFireFrameList::Compute(int32_t k, TFrameProps& out) const {
    const auto* previous = dynamic_cast<const TFireFrameList*>(After);
    const TFireFrameList& from = previous ? *previous : *this;
    const bool follows = previous != nullptr;
    const int32_t n = Steps();
    const TRectEnds& s = From();
    out.Int(PR_PRIORITY, Layer);
    // The placement offset is added after interpolation, so it shifts every step equally.
    out.Int(PR_LEFT,
            SaturateToInt32(int64_t{Interpolate(EaseX, s.x, n, k, EndValues.x)} + OffsetX()));
    out.Int(PR_TOP,
            SaturateToInt32(int64_t{Interpolate(EaseY, s.y, n, k, EndValues.y)} + OffsetY()));
    // The buffer size uses the position easings EaseX and EaseY, not easings of its own.
    out.Int(PR_ORIGWIDTH, Interpolate(EaseX, follows ? from.EndBufferWidth : StartBufferWidth, n, k,
                                      EndBufferWidth));
    out.Int(PR_ORIGHEIGHT, Interpolate(EaseY, follows ? from.EndBufferHeight : StartBufferHeight, n,
                                       k, EndBufferHeight));
    // Zooms become 1/256 units before interpolating, so 1.0 to 2.0 runs from 256 to 512 and eased
    // steps round in those units.
    out.Int(PR_ZOOMX, Interpolate(ZoomEaseX, ZoomUnits(follows ? from.EndZoomX : StartZoomX), n, k,
                                  ZoomUnits(EndZoomX)));
    out.Int(PR_ZOOMY, Interpolate(ZoomEaseY, ZoomUnits(follows ? from.EndZoomY : StartZoomY), n, k,
                                  ZoomUnits(EndZoomY)));
    out.Int(PR_POWER, Power);
    Clip.Compute(follows ? from.Clip.end : Clip.start, n, k, out);
}

void TParticleFrameList::VisitRecord(TFieldVisitor& fields) {
    fields.Ints("position", {&PrefixStart.x, &PrefixStart.y, &PrefixEnd.x, &PrefixEnd.y});
    fields.Bytes("position-easing", {&PrefixEaseX, &PrefixEaseY});
    fields.Text("image", ImageFile);
    // An emitter without a picture ends its record here.
    if (ImageFile.empty()) return;
    fields.Bytes("particle-motion", {&MotionType});
    fields.Ints("pre-run", {&PreRun});
    fields.Ints("interval", {&Params[0], &Params[1], &Params[2], &Params[3]});
    fields.Ints("base", {&Params[4], &Params[5], &Params[6], &Params[7]});
    fields.Ints("range", {&Params[8], &Params[9], &Params[10], &Params[11]});
    fields.Bytes("base-easing", {&BaseEaseX, &BaseEaseY});
    // Reals 0..2 are the start values and Reals 3..5 the end values of PR_PARAM1..3.
    fields.Reals("params", {&Reals[0], &Reals[1], &Reals[2], &Reals[3], &Reals[4], &Reals[5]});
    fields.Ints("rect-position", {&StartValues.x, &StartValues.y, &EndValues.x, &EndValues.y});
    fields.Bytes("rect-easing", {&EaseX, &EaseY});
    VisitSize(fields);
    Clip.Visit(fields, "");
    fields.Ints("alpha", {&StartAlpha, &EndAlpha});
}

// The parameter record's values have no property of their own: Show hands them to the emitter.
void TParticleFrameList::Compute(int32_t k, TFrameProps& out) const {
    const auto* previous = dynamic_cast<const TParticleFrameList*>(After);
    const TParticleFrameList& from = previous ? *previous : *this;
    const bool follows = previous != nullptr;
    const int32_t n = Steps();
    out.Int(PR_PRIORITY, Layer);
    ComputeRect(n, k, out);
    out.Int(PR_PARTMOTION, MotionType);
    // PreRun is written as PR_INDEX at every frame.
    out.Int(PR_INDEX, PreRun);
    for (int i = 0; i < 3; ++i) {
        // Param i runs from Reals[i] to Reals[i + 3]; a follower starts from its predecessor's
        // Reals[i + 3].
        const double s =
            follows ? from.Reals[static_cast<size_t>(i + 3)] : Reals[static_cast<size_t>(i)];
        const double e = Reals[static_cast<size_t>(i + 3)];
        out.Real(static_cast<uint8_t>(PR_PARAM1 + i), InterpolateReal(kEaseLinear, s, n, k, e));
    }
    out.Int(PR_ALPHA, InterpolateAlpha(follows ? from.EndAlpha : StartAlpha, n, k, EndAlpha));
    Clip.Compute(follows ? from.Clip.end : Clip.start, n, k, out);
}

void TParticleFrameList::Prepare(TKisoObject& component) {
    auto* emitter = dynamic_cast<TKisoParticle*>(&component);
    if (!emitter || ImageFile.empty()) return;
    const std::string source = Resolve(ImageFile);
    // Prepare runs before every frame, so comparing first keeps the source from being set again
    // when it has not changed.
    if (GetPropertyById(*emitter, PR_SOURCE).s != source)
        emitter->SetProp(PR_SOURCE, PropText(source));
}

// Stored as interval base, interval range, x base, y base, x range, y range, each start and end
// (the bases' ends after both starts); only the bases have easings of their own.
void TParticleFrameList::Show(TKisoObject& component, int32_t elapsed) {
    auto* emitter = dynamic_cast<TKisoParticle*>(&component);
    if (!emitter) return;
    const auto* previous = dynamic_cast<const TParticleFrameList*>(After);
    const int32_t n = Steps();
    const auto pair = [&](size_t start, size_t end, uint8_t ease) {
        // pair(4, 6, ...) runs the x base from Params[4] to Params[6]; a follower starts from its
        // predecessor's value at the end index.
        const int32_t from = previous ? previous->Params[end] : Params[start];
        return Interpolate(ease, from, n, elapsed, Params[end]);
    };
    TKisoParticleParam param;
    param.interval_base = pair(0, 1, kEaseLinear);
    param.interval_range = pair(2, 3, kEaseLinear);
    param.x_base = pair(4, 6, BaseEaseX);
    param.y_base = pair(5, 7, BaseEaseY);
    param.x_range = pair(8, 10, kEaseLinear);
    param.y_range = pair(9, 11, kEaseLinear);
    // The six values reach the emitter together in one parameter record, with elapsed serving as
    // the step.
    emitter->SetParam(param);
}

}  // namespace kiso
