// kisotool png2brm FILE.png OUT.brm
#include "base/cp932.h"
#include "command.h"
#include "platform/files.h"
#include "render/brims.h"
#include "render/brimwriter.h"
#include "render/pngcodec.h"

namespace kiso::tool {
namespace {

constexpr size_t kMaxImageFile = size_t{1} << 30;

// One 32-bit frame of the picture; the PNG's alpha, when it has one, becomes the alpha picture.
std::unique_ptr<TBrimFrame> FrameOf(const TRgbaImage& image) {
    auto frame = std::make_unique<TBrimFrame>();
    frame->picture = std::make_unique<TDIBX>(image.width, image.height, 32);
    if (image.has_alpha) frame->alpha = std::make_unique<TDIBX>(image.width, image.height, 8);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.At(x, y);
            frame->picture->SetPixel(x, y, p & 0xFFFFFF);
            if (frame->alpha) frame->alpha->SetPixel(x, y, p >> 24);
        }
    }
    return frame;
}

int Run(const Args& args);

const Command kCommand{"png2brm", "FILE.png OUT.brm",
                       "write a PNG as a one-frame layered image (version 106; alpha kept)", &Run};

int Run(const Args& args) {
    if (args.size() != 2) return UsageError(kCommand, "needs FILE.png and OUT.brm");
    const auto bytes = platform::ReadWholeFile(args[0], kMaxImageFile);
    if (!bytes) return Fail(args[0] + ": no such file");
    const auto image = DecodePng({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
    if (!image) return Fail(args[0] + ": not a PNG image, or a damaged one");
    TBrimFrameList list;
    list.AddFrame(FrameOf(*image));
    platform::WriteFileAtomic(args[1], WriteBrim(list));
    return 0;
}

}  // namespace

KISOTOOL_COMMAND(kCommand);

}  // namespace kiso::tool
