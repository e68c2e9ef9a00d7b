#pragma once

#include <cstdint>
#include <memory>

namespace kiso {

class TKisoControl;

// A motion file's frames as they drive one control (the film manager in motion mode): showing a
// frame writes its position, properties and drawing order into the control the film was made
// for.
class TMotionFilm {
  public:
    virtual ~TMotionFilm() = default;

    // The number of frames: the largest end of a track.
    virtual int32_t Duration() const = 0;
    // Where a repeating motion goes on from after its last frame.
    virtual int32_t LoopStart() const = 0;
    // Whether the frames' positions count from the point the film is placed at.
    virtual bool Relative() const = 0;
    virtual void SetPlacement(int32_t x, int32_t y) = 0;
    // The frame shown last.
    virtual int32_t CurrentFrame() const = 0;
    virtual void Seek(int32_t frame) = 0;
    // Drives another control from now on (the motion an emitter's particles share).
    virtual void Bind(TKisoControl& target) = 0;
};

// The motion a control plays (one per control; a button has one per look): its film and the
// clock that turns the frames' milliseconds into film frames, 60 a second.
class TKisoMotion {
  public:
    explicit TKisoMotion(std::unique_ptr<TMotionFilm> film);
    ~TKisoMotion();
    TKisoMotion(const TKisoMotion&) = delete;
    TKisoMotion& operator=(const TKisoMotion&) = delete;

    TMotionFilm& Film() const { return *film_; }
    // From the first frame again, shown at once.
    void Restart();
    // The control's update: advances by the frame's milliseconds (unless the control's
    // animations are paused) and shows the frame reached. True when the motion has just shown its
    // last frame without repeating.
    bool Step(TKisoControl& control, int32_t frame_elapsed_ms, bool repeat);
    bool Finished() const { return finished_; }
    int32_t FrameCount() const { return film_->Duration(); }
    int32_t CurrentFrame() const { return film_->CurrentFrame(); }
    // Goes on from the start of a frame.
    void SetFrame(int32_t frame);

  private:
    std::unique_ptr<TMotionFilm> film_;
    int32_t elapsed_ = 0;
    // Frames still to show before the clock runs: the first two show the film's start.
    int32_t countdown_ = 2;
    // Where the control stood after the last step; a script moving it replaces a relative film.
    int32_t left_ = 0, top_ = 0;
    bool finished_ = false;
};

}  // namespace kiso
