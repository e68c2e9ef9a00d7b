// kisotool brm2png FILE.brm OUT.png [--frame N] [--key N]
#include "base/cp932.h"
#include "command.h"
#include "platform/files.h"
#include "render/brims.h"
#include "render/pngcodec.h"

namespace kiso::tool {
namespace {

// Upper bound passed to ReadWholeFile for the input image: 2^30 bytes, 1 GiB.
constexpr size_t kMaxImageFile = size_t{1} << 30;

// The frame as the engine shows it at 32 bits, its alpha picture as the PNG's alpha.
TRgbaImage FrameImage(const TBrimFrame& frame) {
    // The frame must have a picture; only the alpha picture may be null.
    const TDIBX& picture = *frame.picture;
    TRgbaImage image;
    image.width = picture.Width();
    image.height = picture.Height();
    image.has_alpha = frame.alpha != nullptr;
    // Width and height are widened to size_t before multiplying, so a large image cannot overflow
    // int in the product.
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Without an alpha picture every pixel is opaque (255); with one, its pixel value at
            // the same spot becomes the alpha byte.
            const uint32_t alpha = frame.alpha ? frame.alpha->GetPixel(x, y) : 255;
            // The picture's top byte is dropped and replaced by alpha, e.g. pixel 0x00336699 with
            // alpha 128 gives 0x80336699.
            image.At(x, y) = (picture.GetPixel(x, y) & 0xFFFFFF) | alpha << 24;
        }
    }
    return image;
}

int Run(const Args& args);

const Command kCommand{"brm2png", "FILE.brm OUT.png [--frame N] [--key N]",
                       "write a frame of a layered image as a PNG (alpha picture as alpha)", &Run};

int Run(const Args& args) {
    std::vector<std::string> paths;
    // Both default to 0; the key goes to TBrimFrameList together with 32, the depth the frame is
    // shown at.
    int32_t frame = 0, key = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        // Options may sit anywhere among the paths; ++i consumes the value, and a repeated option
        // keeps the later value.
        if (args[i] == "--frame" || args[i] == "--key") {
            if (i + 1 >= args.size() ||
                !ParseNumber(args[i + 1], args[i] == "--frame" ? frame : key))
                return UsageError(kCommand, args[i] + " needs a number");
            ++i;
        } else {
            paths.push_back(args[i]);
        }
    }
    if (paths.size() != 2) return UsageError(kCommand, "needs FILE.brm and OUT.png");
    const auto bytes = platform::ReadWholeFile(paths[0], kMaxImageFile);
    if (!bytes) return Fail(paths[0] + ": no such file");
    TBrimFrameList list(key, 32);
    list.LoadFromBytes({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}, {},
                       Utf8ToCp932(paths[0]));
    // The index is checked against the frames actually loaded, e.g. --frame 3 on a two-frame file
    // fails and names the count 2.
    if (frame < 0 || frame >= list.Count())
        return Fail(paths[0] + ": no frame " + std::to_string(frame) + " (the file has " +
                    std::to_string(list.Count()) + ")");
    platform::WriteFileAtomic(paths[1], EncodePng(FrameImage(list.Frame(frame))));
    return 0;
}

}  // namespace

KISOTOOL_COMMAND(kCommand);

}  // namespace kiso::tool
