#pragma once

#include <vector>

#include "base/rect.h"
#include "wipes/wipes.h"

namespace kiso {

// 29: the old picture cracks into square pieces of p0 pixels (16 at least) that jump up a little
// and fall off the bottom one after another, p1 time units apart (0 at least), showing the new
// picture. Pieces that have fallen out are gone for good, so a step depends on the steps before.
//
// The pieces are cut when the wipe is prepared (and again when p0 changes after that), drawing
// from the scripts' generator in this order, piece by piece: the cell, as a random one of the
// cells left (in rows from the top-left), then its sideways drift, a random number from -100 to
// 99.
class TWipeCrack : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;

    void SetParam(int index, int32_t value) override;

    struct TPiece {
        TRect cell;
        int32_t drift;
        bool gone;
    };
    const std::vector<TPiece>& Pieces() const { return pieces_; }
    // The time a piece takes to fall out of the frame from its start.
    int64_t FallTime() const { return fall_time_; }

  protected:
    void OnPrepare() override;
    void Compose() override;

  private:
    void CutPieces();

    std::vector<TPiece> pieces_;
    int64_t fall_time_ = 0;
};

}  // namespace kiso
