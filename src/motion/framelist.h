#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/rect.h"
#include "motion/kmtfields.h"

namespace kiso {

class TFilmManager;
class TKisoControl;
class TKisoObject;

// One property value a track writes at a frame: an integer, a real (PR_PARAM1..3) or a text that
// the track owns.
struct TFrameProp {
    uint8_t id = 0;
    int32_t i = 0;
    double f = 0;
    const std::string* text = nullptr;
};

// What a track writes at one frame, in the order it writes it. Kept between frames so that
// showing a frame allocates nothing.
class TFrameProps {
  public:
    void Clear() { items_.clear(); }
    void Int(uint8_t id, int32_t value) { items_.push_back({id, value, 0, nullptr}); }
    void Real(uint8_t id, double value) { items_.push_back({id, 0, value, nullptr}); }
    void Text(uint8_t id, const std::string& value) { items_.push_back({id, 0, 0, &value}); }
    const std::vector<TFrameProp>& Items() const { return items_; }

  private:
    std::vector<TFrameProp> items_;
};

// A point and a size, as the clip rectangle of a track is stored.
struct TClipEnds {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// The clip rectangle moving from its start to its end, each axis with its own easing.
struct TClipGroup {
    TClipEnds start, end;
    uint8_t ease_x = 0, ease_y = 0;

    void Visit(TFieldVisitor& fields, std::string_view prefix);
    // PR_CLIPLEFT, PR_CLIPTOP, PR_CLIPWIDTH, PR_CLIPHEIGHT at step k of n.
    void Compute(const TClipEnds& from, int32_t n, int32_t k, TFrameProps& out) const;
};

// A track: one thing shown over a span of frames, its properties moving from their start values
// to their end values.
class TCustomFrameList {
  public:
    virtual ~TCustomFrameList();

    // The kind byte before the record in the file.
    virtual uint8_t KindByte() const = 0;

    // The whole record in file order, common part first.
    void Visit(TFieldVisitor& fields);

    // The first frame, following the After chain.
    int32_t AbsoluteStart() const;
    bool Contains(int32_t frame) const;
    // The steps the values move over: one more when a track follows this one, so that its last
    // frame stops one step short of the end values the follower starts from.
    int32_t Steps() const { return followed_ ? SaturateToInt32(int64_t{Length} + 1) : Length; }
    // The cell shown `elapsed` frames into the track: the cells repeat every Period frames.
    int32_t CellAt(int32_t elapsed) const;

    // The property values at `elapsed` frames into the track.
    virtual void Compute(int32_t elapsed, TFrameProps& out) const = 0;
    // The component kind the track shows in; LT_NONE for tracks that show nothing of their own.
    virtual uint8_t ComponentKind() const = 0;
    // Called once the track's component exists, and again for each frame before the properties
    // are written (cell pictures, sound playing).
    virtual void Prepare(TKisoObject& /*component*/) {}
    virtual void Show(TKisoObject& /*component*/, int32_t /*elapsed*/) {}
    // The component is going: sounds stop.
    virtual void Hide(TKisoObject& /*component*/) {}

    // Stored as an index into the film's tracks; resolved after reading.
    TCustomFrameList* After = nullptr;
    int32_t AfterIndex = -1;
    int32_t Length = 0;
    int32_t Reserved = 0;
    int32_t Start = 0;
    int32_t Period = 0;
    int32_t Layer = 0;
    uint8_t FlipH = 0, FlipV = 0, OtherPage = 0;
    // Frames each cell lasts; empty means one cell of one frame.
    std::vector<int32_t> Cells;
    TFilmManager* Manager = nullptr;

    void SetFollowed(bool followed) { followed_ = followed; }
    // The handle of the component the track made, 0 without one.
    int32_t ComponentHandle = 0;

  protected:
    virtual void VisitRecord(TFieldVisitor& fields) = 0;
    // Layer and flips, common to every kind that shows a picture.
    void ComputeCommon(TFrameProps& out) const;
    // A file name of the record taken relative to the film's folder.
    std::string Resolve(const std::string& name) const;
    // Positions move with the film's placement in motion mode.
    int32_t OffsetX() const;
    int32_t OffsetY() const;

  private:
    bool followed_ = false;
};

// A start or end of the picture group: position, angle, zooms, alpha, clip.
struct TImageEnds {
    int32_t x = 0, y = 0;
    int32_t angle = 0;
    double zoom_x = 1.0, zoom_y = 1.0;
    int32_t alpha = 0;
    TClipEnds clip;
};

// Picture and label tracks: a point of the picture (the anchor) moving, turning, zooming and
// fading.
class TCustomImageFrameList : public TCustomFrameList {
  public:
    int32_t AnchorX = 0, AnchorY = 0;
    TImageEnds StartValues, EndValues;
    uint8_t EaseX = 0, EaseY = 0, EaseAngle = 0, EaseZoomX = 0, EaseZoomY = 0;
    uint8_t ClipEaseX = 0, ClipEaseY = 0;

    void Compute(int32_t elapsed, TFrameProps& out) const override;

  protected:
    void VisitRecord(TFieldVisitor& fields) override;
    // The start values, which a track that follows another of its group takes from that one's
    // end.
    const TImageEnds& From() const;
    // Size of the picture shown, for tracks that know it; 0 otherwise.
    virtual void PictureSize(int32_t& width, int32_t& height) const { width = height = 0; }
};

// A start or end of the rectangle group.
struct TRectEnds {
    int32_t x = 0, y = 0;
    int32_t width = 100, height = 100;
};

// Box, particle and fire tracks: a rectangle moving and resizing.
class TRectFrameList : public TCustomFrameList {
  public:
    TRectEnds StartValues, EndValues;
    uint8_t EaseX = 0, EaseY = 0;

  protected:
    void VisitPosition(TFieldVisitor& fields);
    void VisitSize(TFieldVisitor& fields);
    const TRectEnds& From() const;
    // PR_LEFT, PR_TOP, PR_WIDTH, PR_HEIGHT: the far edges move from start + size - 1 to end +
    // size - 1 with the same easing as the position.
    void ComputeRect(int32_t n, int32_t k, TFrameProps& out) const;
};

}  // namespace kiso
