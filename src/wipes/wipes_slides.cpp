/*
 * Each kind builds the frame along one axis, either by drawing whole pictures shifted or by
 * stretching a band of one picture over part of the frame and drawing the rest in place. Sweep
 * turns the time into an edge that runs out over the old picture and back over the new one. Band
 * maps axis positions to full-width or full-height rectangles, so the V kinds only override
 * Vertical.
 */
#include "wipes/wipes_slides.h"

#include <algorithm>
#include <cmath>

namespace kiso {

// TWipeAxis

TRect TWipeAxis::Band(int from, int to) const {
    return Vertical() ? TRect{0, from, Width(), to} : TRect{from, 0, to, Height()};
}

const TCustomDIBX* TWipeAxis::Sweep(int& edge) const {
    const int length = Length();
    edge = static_cast<int>(Scaled(2 * int64_t{length} - 1));
    if (edge < length) return &old_;
    // Example with length 100: a scaled 150 is past the turn, so the edge becomes 200 - 150 - 1 =
    // 49 on the new picture, and 199 gives 0.
    edge = 2 * length - edge - 1;
    return &new_;
}

void TWipeAxis::DrawInPlace(const TCustomDIBX& picture, int from, int to) {
    if (from >= to) return;
    const TRect band = Band(from, to);
    frame_.Draw(band.Left, band.Top, picture, band, false, false, false);
}

void TWipeAxis::Stretch(const TCustomDIBX& picture, int source_from, int source_to, int from,
                        int to) {
    frame_.StretchDraw(Band(from, to), picture, Band(source_from, source_to), false, false, false,
                       255);
}

// TWipeScrollH

void TWipeScrollH::Compose() {
    const int length = Length();
    const auto a = static_cast<int>(Scaled(length));
    // Forward, the old picture leaves towards 0 while the new one follows one length behind it;
    // reverse mirrors both. With length 640 and a = 160, old is drawn at -160 and new at 480.
    const int old_at = Reverse() ? a : -a;
    const int new_at = Reverse() ? a - length : length - a;
    const TRect whole{0, 0, Width(), Height()};
    for (const auto& [picture, at] : {std::pair{&old_, old_at}, std::pair{&new_, new_at}})
        frame_.Draw(Vertical() ? 0 : at, Vertical() ? at : 0, *picture, whole, false, false, false);
}

// TWipeSudareH

void TWipeSudareH::Compose() {
    const int length = Length();
    // An empty axis has no column to stretch.
    if (length == 0) return;
    int a = 0;
    const TCustomDIBX* picture = Sweep(a);
    if (!Reverse()) {
        // Length 100, edge 30: column 30 fills 0..31 and columns 31..99 are drawn in place;
        // reverse mirrors this to column 69 over 69..100 and 0..69 in place.
        Stretch(*picture, a, a + 1, 0, a + 1);
        DrawInPlace(*picture, a + 1, length);
    } else {
        const int at = length - a - 1;
        Stretch(*picture, at, at + 1, at, length);
        DrawInPlace(*picture, 0, at);
    }
}

// TWipeRubberH

// The slice is taken with real halves: |t - T/2| * (b/2) / (T/2), rounded to even.
void TWipeRubberH::Compose() {
    const int length = Length();
    if (length == 0) return;
    int e = 0;
    const TCustomDIBX* picture = Sweep(e);
    const double half = Duration() / 2.0;
    const double b = Reverse() ? e + 1 : e;
    // T = 100, t = 10, forward edge 40: |10 - 50| * 20 / 50 = 16, so source 24..40 fills 0..41. At
    // half time the slice falls to its floor of one column.
    const int slice =
        std::max(1, static_cast<int>(std::nearbyint(std::fabs(Time() - half) * (b / 2.0) / half)));
    if (!Reverse()) {
        const int from = std::max(0, e - slice);
        Stretch(*picture, from, std::min(length, from + slice), 0, e + 1);
        DrawInPlace(*picture, e + 1, length);
    } else {
        const int at = length - e - 1;
        Stretch(*picture, at, std::min(length, at + slice), at, length);
        DrawInPlace(*picture, 0, at);
    }
}

}  // namespace kiso
