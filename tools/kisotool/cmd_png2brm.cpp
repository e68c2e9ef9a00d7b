// kisotool png2brm FILE.png [FILE.png ...] OUT.brm [--delay MS]
#include "base/cp932.h"
#include "command.h"
#include "platform/files.h"
#include "render/brims.h"
#include "render/brimwriter.h"
#include "render/pngcodec.h"

namespace kiso::tool {
namespace {

// Upper bound handed to ReadWholeFile for each input PNG: 1 << 30 bytes, that is 1 GiB.
constexpr size_t kMaxImageFile = size_t{1} << 30;

// One 32-bit frame of the picture; the PNG's alpha, when it has one, becomes the alpha picture.
std::unique_ptr<TBrimFrame> FrameOf(const TRgbaImage& image) {
    auto frame = std::make_unique<TBrimFrame>();
    frame->picture = std::make_unique<TDIBX>(image.width, image.height, 32);
    if (image.has_alpha) frame->alpha = std::make_unique<TDIBX>(image.width, image.height, 8);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // The low 24 bits of each pixel go to the 32-bit picture and the top 8 bits to the
            // 8-bit alpha picture; for example 0x80FF0000 gives colour 0xFF0000 and alpha 0x80.
            const uint32_t p = image.At(x, y);
            frame->picture->SetPixel(x, y, p & 0xFFFFFF);
            // The alpha picture only exists when the PNG had alpha, so an opaque PNG gets a frame
            // with no alpha picture at all.
            if (frame->alpha) frame->alpha->SetPixel(x, y, p >> 24);
        }
    }
    return frame;
}

int Run(const Args& args);

const Command kCommand{"png2brm", "FILE.png [FILE.png ...] OUT.brm [--delay MS]",
                       "write PNGs as the frames of a layered image (version 106; alpha kept; "
                       "every frame shown MS milliseconds, default 0)",
                       &Run};

int Run(const Args& args) {
    std::vector<std::string> paths;
    int32_t delay = 0;
    // --delay may appear anywhere; every other argument is a path, so "a.png --delay 40 b.png
    // out.brm" yields three paths and a delay of 40.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--delay") {
            if (i + 1 >= args.size() || !ParseNumber(args[i + 1], delay) || delay < 0)
                return UsageError(kCommand, "--delay needs a number of milliseconds, 0 or more");
            ++i;
        } else {
            paths.push_back(args[i]);
        }
    }
    // The last path is the output, so at least one input and the output are needed.
    if (paths.size() < 2) return UsageError(kCommand, "needs FILE.png and OUT.brm");
    // Every frame keeps its own size: each frame of the file records its width and height.
    TBrimFrameList list;
    // Every path but the last becomes one frame, in command-line order.
    for (size_t i = 0; i + 1 < paths.size(); ++i) {
        const auto bytes = platform::ReadWholeFile(paths[i], kMaxImageFile);
        if (!bytes) return Fail(paths[i] + ": no such file");
        const auto image =
            DecodePng({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
        if (!image) return Fail(paths[i] + ": not a PNG image, or a damaged one");
        std::unique_ptr<TBrimFrame> frame = FrameOf(*image);
        // The one delay from the command line goes on every frame.
        frame->delay = delay;
        list.AddFrame(std::move(frame));
    }
    // Nothing is written until every input has decoded; a missing or bad PNG returns before this
    // line.
    platform::WriteFileAtomic(paths.back(), WriteBrim(list));
    return 0;
}

}  // namespace

KISOTOOL_COMMAND(kCommand);

}  // namespace kiso::tool
