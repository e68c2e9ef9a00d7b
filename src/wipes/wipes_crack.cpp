/*
 * Cuts the old picture into shuffled square pieces that drop off over a copy of the new picture.
 * CutPieces runs on prepare and again whenever p0 changes later; it also finds fall_time_. Compose
 * spreads time over fall_time_ plus one delay for each later piece, so piece j starts at j *
 * delay. Pieces still waiting are drawn in place first. Moving ones follow from last to first, so
 * earlier pieces end up on top.
 */
#include "wipes/wipes_crack.h"

#include <algorithm>

#include "wipes/draworder.h"
#include "wipes/wiperows.h"

namespace kiso {
namespace {

// How far a piece has moved down after a time units: up a little at first, then down ever faster.
int64_t Fall(int64_t a) {
    // For example, a = 100 gives -100 (up 100 pixels), the highest point is -112 at a = 150, the
    // piece is back at 0 at a = 300, and a = 400 gives 200.
    return (5 * a * a - 1500 * a) / 1000;
}

}  // namespace

void TWipeCrack::SetParam(int index, int32_t value) {
    // The floor of 16 keeps the piece count bounded, and a negative delay would start later pieces
    // before earlier ones.
    if (index == 0) value = std::max(value, 16);
    if (index == 1) value = std::max(value, 0);
    TCustomWipe::SetParam(index, value);
    if (index == 0 && Prepared()) CutPieces();
}

void TWipeCrack::OnPrepare() {
    CutPieces();
}

void TWipeCrack::CutPieces() {
    const int32_t side = GetParam(0);
    const int w = Width(), h = Height();
    std::vector<TRect> cells;
    for (int64_t y = 0; y < h; y += side) {
        for (int64_t x = 0; x < w; x += side) {
            cells.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y),
                             static_cast<int32_t>(std::min<int64_t>(x + side, w)),
                             static_cast<int32_t>(std::min<int64_t>(y + side, h))});
        }
    }
    TRemainingList left(static_cast<int32_t>(cells.size()));
    pieces_.clear();
    pieces_.reserve(cells.size());
    while (left.Size() > 0) {
        const TRect cell = cells[static_cast<size_t>(left.Take(Random(left.Size())))];
        pieces_.push_back({cell, Random(200) - 100, false});
    }
    fall_time_ = 0;
    // Fall is negative up to 300 and then grows, so the loop ends. For h = 100 it stops at 357,
    // the first time the fall reaches 100.
    while (Fall(fall_time_) < h)
        ++fall_time_;
}

void TWipeCrack::Compose() {
    const int64_t delay = GetParam(1);
    const auto count = static_cast<int64_t>(pieces_.size());
    const int64_t u = Scaled(fall_time_ + std::max<int64_t>(count - 1, 0) * delay);
    wiperows::CopyAll(frame_, new_);
    for (int64_t j = 0; j < count; ++j) {
        const TPiece& piece = pieces_[static_cast<size_t>(j)];
        if (u < j * delay && !piece.gone)
            frame_.Draw(piece.cell.Left, piece.cell.Top, old_, piece.cell, false, false, false);
    }
    for (int64_t j = count - 1; j >= 0; --j) {
        TPiece& piece = pieces_[static_cast<size_t>(j)];
        if (u < j * delay || piece.gone) continue;
        // From the fall time on a piece is below the frame whatever it did before.
        const int64_t a = u - j * delay;
        const int64_t top = a >= fall_time_ ? Height() : piece.cell.Top + Fall(a);
        if (top >= Height()) {
            piece.gone = true;
            continue;
        }
        const int64_t left = piece.cell.Left + a * piece.drift / 100;
        frame_.Draw(static_cast<int32_t>(left), static_cast<int32_t>(top), old_, piece.cell, false,
                    false, false);
    }
}

}  // namespace kiso
