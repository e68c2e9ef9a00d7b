#pragma once

#include <array>
#include <string>

#include "display/props.h"
#include "motion/framelist.h"

namespace kiso {

// Kind 2: a coloured box, its fill, border and alpha moving with its rectangle.
class TBoxFrameList : public TRectFrameList {
  public:
    uint8_t KindByte() const override { return 2; }
    uint8_t ComponentKind() const override;
    void Compute(int32_t elapsed, TFrameProps& out) const override;

    int32_t StartAlpha = 0, EndAlpha = 0;
    int32_t StartColor = 0, EndColor = 0;
    int32_t StartBorderWidth = 0, EndBorderWidth = 0;
    int32_t StartBorderColor = 0, EndBorderColor = 0;
    TClipGroup Clip;

  protected:
    void VisitRecord(TFieldVisitor& fields) override;
};

// Kind 7: a fire, its buffer size, zoom and clip moving.
class TFireFrameList : public TRectFrameList {
  public:
    uint8_t KindByte() const override { return 7; }
    uint8_t ComponentKind() const override { return LT_FIRE; }
    void Compute(int32_t elapsed, TFrameProps& out) const override;

    int32_t StartBufferWidth = 0, StartBufferHeight = 0, EndBufferWidth = 0, EndBufferHeight = 0;
    TClipGroup Clip;
    double StartZoomX = 1.0, StartZoomY = 1.0, EndZoomX = 1.0, EndZoomY = 1.0;
    uint8_t ZoomEaseX = 0, ZoomEaseY = 0;
    int32_t Power = 0;

  protected:
    void VisitRecord(TFieldVisitor& fields) override;
};

// Kind 6: a particle emitter. Its record starts with the rectangle group like the others, and
// lists the positions again after the particle's parameters; the later ones are the ones used,
// the first ones are kept as they were read.
class TParticleFrameList : public TRectFrameList {
  public:
    uint8_t KindByte() const override { return 6; }
    uint8_t ComponentKind() const override { return LT_PARTICLE; }
    void Compute(int32_t elapsed, TFrameProps& out) const override;
    // The picture, taken relative to the film's folder.
    void Prepare(TKisoObject& component) override;
    // The emitter's parameter record, made when it has none and its six values replaced.
    void Show(TKisoObject& component, int32_t elapsed) override;

    TRectEnds PrefixStart, PrefixEnd;
    uint8_t PrefixEaseX = 0, PrefixEaseY = 0;
    std::string ImageFile;
    uint8_t MotionType = 0;
    int32_t PreRun = 0;
    // Interval base, interval range, x base, y base, x range, y range: start and end of each,
    // in the order the particle's parameter record holds them.
    std::array<int32_t, 12> Params{};
    uint8_t BaseEaseX = 0, BaseEaseY = 0;
    std::array<double, 6> Reals{};
    TClipGroup Clip;
    int32_t StartAlpha = 0, EndAlpha = 0;

  protected:
    void VisitRecord(TFieldVisitor& fields) override;
};

}  // namespace kiso
