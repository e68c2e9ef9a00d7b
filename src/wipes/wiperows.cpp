/*
 * Implements the row helpers: copies, fills and blends that rebuild a frame from pictures row by
 * row. The pixel work is handed to the span routines, and whole frames are walked bottom row first
 * through ForEachRow. TPickAndLight keeps two per-pixel byte buffers; callers fill them before
 * ComposeRow mixes the old and new rows by the pick bytes and then applies the light bytes.
 */
#include "wipes/wiperows.h"

#include <cstring>

namespace kiso::wiperows {

void CopyRow(TCustomDIBX& frame, const TCustomDIBX& picture, int y) {
    CopySpan(frame, picture, y, 0, frame.Width());
}

void CopySpan(TCustomDIBX& frame, const TCustomDIBX& picture, int y, int left, int right) {
    // An empty or inverted span copies nothing.
    if (left >= right) return;
    uint8_t* to = frame.LockPixels(left, y);
    const uint8_t* from = picture.LockPixels(left, y);
    // If either surface gives no pointer for the row, the frame row is left as it is.
    if (!to || !from) return;
    // The byte count uses the storage size, so on a 15-bit frame stored in 16 bits, 10 pixels copy
    // 20 bytes.
    std::memcpy(
        to, from,
        static_cast<size_t>(right - left) * static_cast<size_t>(frame.StorageBitCount() / 8));
}

void CopyAll(TCustomDIBX& frame, const TCustomDIBX& picture) {
    ForEachRow(frame.Height(), [&](int y) { CopyRow(frame, picture, y); });
}

void CopyRowAndFill(TCustomDIBX& frame, const TCustomDIBX& picture, int y, TFillOp op,
                    uint32_t pixel) {
    CopyRow(frame, picture, y);
    // The fill goes over the whole freshly copied row.
    ApplyFill(frame.PixelFormat(), op, pixel, 0, frame.LockPixels(0, y), frame.Width());
}

void BlendAll(TCustomDIBX& frame, const TCustomDIBX& under, const TCustomDIBX& over, int alpha) {
    // The two ends become plain copies and never reach ComposeAlphaSpan.
    if (alpha <= 0) return CopyAll(frame, under);
    if (alpha >= 255) return CopyAll(frame, over);
    const TPixelFormat format = frame.PixelFormat();
    ForEachRow(frame.Height(), [&](int y) {
        ComposeAlphaSpan(format, frame.LockPixels(0, y), under.LockPixels(0, y),
                         over.LockPixels(0, y), static_cast<uint32_t>(alpha), frame.Width());
    });
}

// Must run before the buffers are filled: ComposeRow reads frame-width entries from both.
void TPickAndLight::Resize(int width) {
    pick_.resize(static_cast<size_t>(width));
    light_.resize(static_cast<size_t>(width));
}

void TPickAndLight::ComposeRow(TCustomDIBX& frame, const TCustomDIBX& old_picture,
                               const TCustomDIBX& new_picture, int y, TFillOp op) {
    const TPixelFormat format = frame.PixelFormat();
    uint8_t* row = frame.LockPixels(0, y);
    ComposeMapSpan(format, row, old_picture.LockPixels(0, y), new_picture.LockPixels(0, y),
                   pick_.data(), frame.Width());
    ApplyGreyMap(format, op, row, light_.data(), frame.Width());
}

uint32_t GreyPixel(const TCustomDIBX& frame, int level) {
    // Multiplying by 0x010101 repeats the level in the red, green and blue bytes: level 128 gives
    // 0x808080.
    return frame.ColorToPixel(level * 0x010101);
}

}  // namespace kiso::wiperows
