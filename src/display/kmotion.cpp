/*
 * Drives a motion film from a control's update at 60 frames a second. Restart sets a two-step
 * countdown: the first Step places the film (at the control for a relative film, else at 0,0) and
 * seeks, and milliseconds accrue only once the countdown is zero. Past the end, a repeating motion
 * wraps to its loop start; otherwise it holds the last frame and reports finishing once.
 */
#include "display/kmotion.h"

#include <algorithm>
#include <cmath>

#include "base/rect.h"
#include "display/kitems.h"

namespace kiso {
namespace {

// Milliseconds of one film frame.
constexpr double kFrameMs = 1000.0 / 60;

int32_t NearestInt(double x) {
    // Clamping first keeps the int64 cast defined for huge or infinite values.
    return SaturateToInt32(static_cast<int64_t>(std::clamp(std::nearbyint(x), -9.0e18, 9.0e18)));
}

}  // namespace

TKisoMotion::TKisoMotion(std::unique_ptr<TMotionFilm> film) : film_(std::move(film)) {}

TKisoMotion::~TKisoMotion() = default;

void TKisoMotion::Restart() {
    elapsed_ = 0;
    countdown_ = 2;
    finished_ = false;
}

void TKisoMotion::SetFrame(int32_t frame) {
    elapsed_ = SaturateToInt32(static_cast<int64_t>(std::trunc(frame * kFrameMs)));
}

bool TKisoMotion::Step(TKisoControl& control, int32_t frame_elapsed_ms, bool repeat) {
    bool replace = false;
    if (countdown_ == 0 && film_->Relative() &&
        (control.Left() != left_ || control.Top() != top_)) {
        film_->SetPlacement(control.Left(), control.Top());
        replace = true;
    }
    if (finished_) return false;
    if (countdown_ == 2) {
        if (film_->Relative())
            film_->SetPlacement(control.Left(), control.Top());
        else
            film_->SetPlacement(0, 0);
        left_ = control.Left();
        top_ = control.Top();
    }
    if (countdown_ <= 0 && !control.AniPaused())
        elapsed_ = SaturateToInt32(int64_t{elapsed_} + frame_elapsed_ms);
    int32_t frame = NearestInt(elapsed_ / kFrameMs);
    const int32_t count = film_->Duration();
    bool just_finished = false;
    if (frame >= count) {
        if (repeat && count > 0) {
            // With 10 frames, frame 23 and loop start 2, this gives 23 % 10 + 2 = 5, and the clock
            // resets to 83 ms.
            frame = std::clamp(SaturateToInt32(int64_t{frame % count} + film_->LoopStart()), 0,
                               count - 1);
            elapsed_ = NearestInt(frame * kFrameMs);
        } else {
            frame = count - 1;
            finished_ = true;
            just_finished = true;
        }
    }
    if (countdown_ == 2 || frame != film_->CurrentFrame() || replace) film_->Seek(frame);
    if (countdown_ > 0) --countdown_;
    left_ = control.Left();
    top_ = control.Top();
    return just_finished;
}

}  // namespace kiso
