#pragma once

#include "wipes/wipes.h"

namespace kiso {

// 27: the rows turn one after another about the vertical centre line, the old picture on their
// front and the new one on their back; the first row finishes at 2T / 3, the last at T.
//
// A row that has not started shows the old picture's row and a finished row the new one's, each
// drawn every step, so that nothing depends on what the frame held before.
class TWipeTwistH : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;

  protected:
    void Compose() override;
    // The angle of line k of `count` (k = 0 turns first).
    double Angle(int k, int count) const;
};

// 28: the columns about the horizontal centre line. Neighbouring columns in the same state are
// drawn as one run; a turning run is cleared to black first, so that the row an odd leftover
// leaves over is not stale.
class TWipeTwistV : public TWipeTwistH {
  public:
    using TWipeTwistH::TWipeTwistH;

  protected:
    void Compose() override;

  private:
    // A column's state; a turning column shows |hd| rows of the old picture (hd > 0) or of the new
    // one (hd < 0, `back`).
    struct TColumn {
        int kind;  // 0 not started, 1 turning, 2 finished
        int height;
        bool back;  // hd < 0: the new picture shows
        bool operator==(const TColumn&) const = default;
    };
    TColumn ColumnState(int x) const;
    void DrawRun(const TColumn& state, int from, int to);
};

}  // namespace kiso
