#pragma once

#include <vector>

#include "wipes/wipes.h"

namespace kiso {

// 8: grid cells of p0 x p0 pixels each grow a centred square, over p1 levels, in the order of
// their distance from the top-left cell (from the bottom-right one with reverse).
//
// The grid starts at the top-left corner: ceil(width / p0) columns and ceil(height / p0) rows,
// the last ones cut by the frame. A square of side s sits at (p0 - s) / 2 from its cell's left and
// top edges, so the cut cells show the cut part of their square.
class TWipeGrid : public TWipeMask {
  public:
    using TWipeMask::TWipeMask;

  protected:
    bool UpdateMask() override;
    int Columns() const;
    int Rows() const;
    // The turn of cell (column i, row j), counted from the start corner, and the last turn.
    virtual int64_t Turn(int i, int j) const;
    virtual int64_t LastTurn() const;
};

// 9: by column: every row of cells is the same, so the mask is one row of cells high.
class TWipeGridH : public TWipeGrid {
  public:
    using TWipeGrid::TWipeGrid;

  protected:
    int MaskHeight() const override;
    int64_t Turn(int i, int j) const override;
    int64_t LastTurn() const override;
};

// 10: by row.
class TWipeGridV : public TWipeGrid {
  public:
    using TWipeGrid::TWipeGrid;

  protected:
    int64_t Turn(int i, int j) const override;
    int64_t LastTurn() const override;
};

// 11: random dissolve over a 64 x 64 tile repeated across the frame.
//
// The order of the tile's 4096 cells is the permutation TKsRandom(12341) draws; the cell drawn
// as number v is the pixel (v mod 64, v div 64) of the tile.
class TWipeDither : public TWipeMask {
  public:
    using TWipeMask::TWipeMask;

    static constexpr int kTile = 64;

  protected:
    int MaskHeight() const override { return kTile; }
    void PrepareMask() override;
    bool UpdateMask() override;

  private:
    // The place of every tile pixel in the order.
    std::vector<int32_t> rank_;
};

}  // namespace kiso
