/*
 * Draws the growing-grid masks and the dither mask. TWipeGrid clears the mask each step and, for
 * every cell whose turn the level has passed, fills a centred square whose side and value grow
 * over p1 levels. The subclasses change only the turns and the mask height. TWipeDither ranks a 64
 * x 64 tile by a fixed-seed permutation and lights every pixel ranked below the scaled level.
 */
#include "wipes/wipes_grids.h"

#include <algorithm>

#include "wipes/wipemath.h"

namespace kiso {

using wipemath::RoundedHypot;

// TWipeGrid

int TWipeGrid::Columns() const {
    // This is ceiling division, so a cut last column still counts: width 100 with p0 30 gives 4.
    return static_cast<int>((int64_t{Width()} + GetParam(0) - 1) / GetParam(0));
}

int TWipeGrid::Rows() const {
    return static_cast<int>((int64_t{MaskHeight()} + GetParam(0) - 1) / GetParam(0));
}

int64_t TWipeGrid::Turn(int i, int j) const {
    return 4 * RoundedHypot(j, i);
}

int64_t TWipeGrid::LastTurn() const {
    return 4 * RoundedHypot(Rows() - 1, Columns() - 1);
}

bool TWipeGrid::UpdateMask() {
    const int64_t cell = GetParam(0), edge = GetParam(1);
    // The level ends at LastTurn + edge, so the last cell to start still reaches full size and
    // value; turns advance 4 per unit of distance.
    const int64_t level = Scaled(LastTurn() + edge);
    if (!NewLevel(level)) return false;
    FillMask(0);
    const int columns = Columns(), rows = Rows();
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const int64_t turn = Reverse() ? Turn(columns - 1 - i, rows - 1 - j) : Turn(i, j);
            if (level < turn) continue;
            // For example, a cell of 20 with an edge of 10 and level - turn = 5 gives side 10, set
            // 5 in from the cell's edges, at value 127.
            const int64_t side = std::min(cell, cell * (level - turn) / edge);
            if (side <= 0) continue;
            const int64_t left = i * cell + (cell - side) / 2;
            const int64_t top = j * cell + (cell - side) / 2;
            const auto value =
                static_cast<uint8_t>(std::min<int64_t>(255, (level - turn) * 255 / edge));
            FillMaskRect({static_cast<int32_t>(left), static_cast<int32_t>(top),
                          static_cast<int32_t>(left + side), static_cast<int32_t>(top + side)},
                         value);
        }
    }
    return true;
}

// TWipeGridH, TWipeGridV

int TWipeGridH::MaskHeight() const {
    return std::min(GetParam(0), Height());
}

int64_t TWipeGridH::Turn(int i, int) const {
    return 4 * int64_t{i};
}

int64_t TWipeGridH::LastTurn() const {
    return 4 * int64_t{Columns()};
}

int64_t TWipeGridV::Turn(int, int j) const {
    return 4 * int64_t{j};
}

int64_t TWipeGridV::LastTurn() const {
    return 4 * int64_t{Rows()};
}

// TWipeDither

void TWipeDither::PrepareMask() {
    TKsRandom random(12341);
    random.Reset(kTile * kTile);
    rank_.assign(kTile * kTile, 0);
    for (int32_t place = 0; place < kTile * kTile; ++place)
        rank_[static_cast<size_t>(random.Draw())] = place;
}

bool TWipeDither::UpdateMask() {
    const int64_t on = Scaled(kTile * kTile);
    if (!NewLevel(on)) return false;
    for (int y = 0; y < Mask().Height(); ++y) {
        uint8_t* row = MaskRow(y);
        const int32_t* ranks = &rank_[static_cast<size_t>(y * kTile)];
        for (int x = 0; x < Width(); ++x)
            row[x] = ranks[x & (kTile - 1)] < on ? 255 : 0;
    }
    return true;
}

}  // namespace kiso
