/*
 * Builds and paints the square-block wipes. PrepareMask fixes the block side and lists the blocks
 * in their showing order through the virtual Order, then clears the painted range. UpdateMask asks
 * the virtual ShownRange which slice of that list time has reached and paints those blocks at 255
 * into the mask. The coil walks an inward clockwise spiral, while the random variant lists the
 * grid in rows and shuffles it. PrepareMask has to run before the first UpdateMask, because the
 * painted range it resets drives the incremental painting.
 */
#include "wipes/wipes_blocks.h"

#include <algorithm>

#include "wipes/draworder.h"

namespace kiso {
namespace {

TRect Shifted(const TRect& r, int32_t dx, int32_t dy) {
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

}  // namespace

int32_t TWipeBlockCoil::BlockSide() {
    // The floor of 10 keeps blocks from getting tiny and the frame's sides cap it: for example,
    // width 640, height 8 and p0 32 give 8, and an empty frame gives 0.
    const int32_t side = std::min({Width(), Height(), std::max(10, GetParam(0))});
    StoreParam(0, side);
    return side;
}

void TWipeBlockCoil::PrepareMask() {
    const int32_t side = BlockSide();
    // A side of 0 would make the spiral and the grid step by nothing, so an empty frame gets no
    // blocks at all.
    blocks_ = side > 0 ? Order(side) : std::vector<TRect>();
    painted_first_ = 0;
    painted_last_ = -1;
}

std::vector<TRect> TWipeBlockCoil::Order(int32_t side) {
    // Every block of the spiral lies on the grid of blocks from the top-left, one more row and
    // column than cover the frame at most; the count bounds the walk.
    const int64_t most = (Width() / side + 2) * int64_t{Height() / side + 2};
    TRect area{0, 0, Width(), Height()};
    TRect block{0, 0, side, side};
    std::vector<TRect> order{block};
    // Each turn pushes the block to the edge of the area still open, then trims the side just
    // covered: the first pass right fills the top row and moves area.Top down one block.
    enum { kRight, kDown, kLeft, kUp } heading = kRight;
    while (!IsEmpty(area) && static_cast<int64_t>(order.size()) < most) {
        switch (heading) {
            case kRight:
                while (block.Right < area.Right)
                    order.push_back(block = Shifted(block, side, 0));
                area.Top = block.Bottom;
                heading = kDown;
                break;
            case kDown:
                while (block.Bottom < area.Bottom)
                    order.push_back(block = Shifted(block, 0, side));
                area.Right = block.Left;
                heading = kLeft;
                break;
            case kLeft:
                while (block.Left > area.Left)
                    order.push_back(block = Shifted(block, -side, 0));
                area.Bottom = block.Top;
                heading = kUp;
                break;
            case kUp:
                while (block.Top > area.Top)
                    order.push_back(block = Shifted(block, 0, -side));
                area.Left = block.Right;
                heading = kRight;
                break;
        }
    }
    return order;
}

void TWipeBlockCoil::ShownRange(int64_t& first, int64_t& last) const {
    const int64_t n = static_cast<int64_t>(blocks_.size());
    if (Reverse()) {
        // With reverse, the shown range starts at the last, innermost block and extends towards
        // the first. For example, n = 10 and half the duration gone give first = 9 * 50 / 100 = 4,
        // so blocks 4..9 show.
        first = (n - 1) * (Duration() - Time()) / Duration();
        last = n - 1;
    } else {
        first = 0;
        last = Scaled(n - 1);
    }
}

bool TWipeBlockCoil::UpdateMask() {
    int64_t first = 0, last = -1;
    if (!blocks_.empty()) ShownRange(first, last);
    // Both ends are packed into one level, so a change in either of them counts as a new level.
    if (!NewLevel(first * (int64_t{1} << 32) + last)) return false;
    // Time runs forwards: only the blocks added since the last step are painted.
    const bool grows = first <= painted_first_ && last >= painted_last_;
    // If a painted block would have to vanish, the mask is cleared and every shown block is
    // painted again from scratch.
    if (!grows) {
        FillMask(0);
        painted_first_ = 0;
        painted_last_ = -1;
    }
    for (int64_t i = first; i <= last; ++i) {
        if (grows && i >= painted_first_ && i <= painted_last_) continue;
        FillMaskRect(blocks_[static_cast<size_t>(i)], 255);
    }
    painted_first_ = first;
    painted_last_ = last;
    return true;
}

std::vector<TRect> TWipeBlockRandom::Order(int32_t side) {
    std::vector<TRect> rows;
    for (int32_t y = 0; y < Height(); y += side) {
        for (int32_t x = 0; x < Width(); x += side)
            rows.push_back({x, y, x + side, y + side});
    }
    TRemainingList left(static_cast<int32_t>(rows.size()));
    std::vector<TRect> order;
    order.reserve(rows.size());
    while (left.Size() > 0)
        order.push_back(rows[static_cast<size_t>(left.Take(Random(left.Size())))]);
    return order;
}

void TWipeBlockRandom::ShownRange(int64_t& first, int64_t& last) const {
    first = 0;
    last = Scaled(static_cast<int64_t>(Blocks().size()) - 1);
}

}  // namespace kiso
