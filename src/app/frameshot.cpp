/*
 * Turns the engine's frame surface into an opaque RGBA picture and writes it as a PNG file for
 * each shot request whose tick equals the current tick of the headless run; several requests for
 * one tick each get a file.
 */
#include "app/frameshot.h"

#include "app/engine.h"
#include "base/cp932.h"
#include "base/errors.h"
#include "platform/files.h"
#include "render/pngcodec.h"

namespace kiso {

TRgbaImage FrameImage(const TCustomDIBX& frame) {
    TRgbaImage image;
    image.width = frame.Width();
    image.height = frame.Height();
    // Width and height are widened to size_t before they are multiplied, so the pixel count is not
    // computed in int.
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // For example, 0x00112233 becomes 0xFF332211: the low and high colour bytes swap
            // places and alpha is set to full.
            const auto color = static_cast<uint32_t>(frame.PixelToColor(frame.GetPixel(x, y)));
            // 0x00BBGGRR to the bytes B, G, R, A.
            image.At(x, y) =
                0xFF000000u | (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
        }
    }
    return image;
}

void TFrameShots::Write(int32_t tick, TEngine& engine) const {
    for (const TShotRequest& shot : requests_) {
        if (shot.tick != tick) continue;
        TScreenManager* screen = engine.ScreenMan();
        if (!screen || !screen->FrameSurface()) {
            throw EKisoError(Utf8ToCp932(shot.path + ": the game has no screen to take a shot of"));
        }
        platform::WriteFileAtomic(shot.path, EncodePng(FrameImage(*screen->FrameSurface())));
    }
}

}  // namespace kiso
