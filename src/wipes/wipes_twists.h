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

// 28: the columns about the horizontal centre line. A turning column shows the old picture's
// column (or the new one's, on its back) stretched into |hd| rows from m = (h - |hd|) div 2,
// black above and below: every row of it is drawn, so no odd leftover row stays stale. The
// columns are composed a row at a time with the sampling StretchDraw uses, which is what drawing
// runs of equal columns with it gives, at a cost that does not grow with the number of runs.
class TWipeTwistV : public TWipeTwistH {
  public:
    using TWipeTwistH::TWipeTwistH;

  protected:
    void Compose() override;

  private:
    // What a column shows: `count` rows from `top` of the old picture's column (of the new one's,
    // `back`), the picture's rows in source_rows; black above and below.
    struct TColumn {
        int top, count;
        bool back;
        const int32_t* source_rows;
    };

    template <class P>
    void ComposeAs();

    // The stretch of the whole height into n rows, by n.
    std::vector<std::vector<int32_t>> stretches_;
    std::vector<TColumn> columns_;
};

}  // namespace kiso
