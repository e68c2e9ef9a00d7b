#pragma once

#include <cstdint>
#include <vector>

#include "render/dibx.h"
#include "render/spans.h"

// Whole-row work on frames: the kinds that rebuild the frame from a picture and then draw over
// it do it a row at a time, so that the second pass finds the row still in the cache. The results
// are those of the surface operations on the whole frame.
namespace kiso::wiperows {

// Surfaces keep their rows bottom-up, the last row first in memory. Passes over a whole frame call
// `row` from the last row to the first, so that every picture is read forwards in memory: the
// hardware prefetcher follows that, and a walk from the top, reading backwards, runs up to half
// again slower.
template <class RowFn>
void ForEachRow(int height, RowFn&& row) {
    for (int y = height - 1; y >= 0; --y)
        row(y);
}

// Row y of the frame becomes row y of the picture (same size and format).
void CopyRow(TCustomDIBX& frame, const TCustomDIBX& picture, int y);
// The same for the columns left <= x < right of the row.
void CopySpan(TCustomDIBX& frame, const TCustomDIBX& picture, int y, int left, int right);
// Every row of the frame from the picture.
void CopyAll(TCustomDIBX& frame, const TCustomDIBX& picture);
// Row y of the frame becomes row y of the picture, with a fill operation of a pixel over it.
void CopyRowAndFill(TCustomDIBX& frame, const TCustomDIBX& picture, int y, TFillOp op,
                    uint32_t pixel);
// The frame becomes `under` with `over` drawn over it at alpha (DrawAlpha's rules: nothing at 0,
// a copy at 255 and above, equal pixels left alone).
void BlendAll(TCustomDIBX& frame, const TCustomDIBX& under, const TCustomDIBX& over, int alpha);
// Rows composed from a choice of picture and a grey level per pixel: the old or the new pixel
// (pick 0 or 255), then lightened or darkened by the level. The caller fills a row's choices,
// then composes the row.
class TPickAndLight {
  public:
    // Room for rows of `width` pixels.
    void Resize(int width);
    uint8_t* Pick() { return pick_.data(); }
    uint8_t* Light() { return light_.data(); }
    void ComposeRow(TCustomDIBX& frame, const TCustomDIBX& old_picture,
                    const TCustomDIBX& new_picture, int y, TFillOp op);

  private:
    std::vector<uint8_t> pick_, light_;
};

// The grey (level, level, level) of the frame's format.
uint32_t GreyPixel(const TCustomDIBX& frame, int level);

}  // namespace kiso::wiperows
