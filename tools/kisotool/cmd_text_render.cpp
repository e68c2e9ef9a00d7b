// kisotool text-render [OPTIONS] [--quality Q] [--page N] FILE OUT.png: a page of a message,
// fully shown, as the glyph cache renders it: the characters' colours with their mask as the
// picture's alpha.
#include <cstdio>

#include "base/cp932.h"
#include "base/errors.h"
#include "command.h"
#include "platform/files.h"
#include "platform/sdl/ftfontbackend.h"
#include "render/pngcodec.h"
#include "text/fontpixels.h"
#include "text_tool.h"

namespace kiso::tool {
namespace {

int Run(const Args& args);

const Command kCommand = {
    "text-render", "[the options of text-layout] [--quality Q] [--page N] FILE OUT.png",
    "render a page of a message (default 0) as the glyph cache draws it, over a transparent "
    "picture",
    &Run};

// Builds an RGBA image the size of the text surface, taking colours from TextSurface and alpha
// from MaskSurface.
TRgbaImage PageImage(const TKsWord& text) {
    TRgbaImage image;
    image.width = text.TextSurface.Width();
    image.height = text.TextSurface.Height();
    image.has_alpha = true;
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t color = static_cast<uint32_t>(
                text.TextSurface.PixelToColor(text.TextSurface.GetPixel(x, y)));
            // The low and third bytes swap while the middle byte stays, so 0x00112233 becomes
            // 0x00332211.
            const uint32_t bgr = (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
            // The mask pixel is shifted into the top byte as alpha, so wherever the mask is 0 the
            // written pixel is transparent.
            image.At(x, y) = text.MaskSurface.GetPixel(x, y) << 24 | bgr;
        }
    }
    return image;
}

int Run(const Args& args) {
    TTextToolOptions options;
    const std::string problem = ParseTextOptions(args, true, options);
    if (!problem.empty()) return UsageError(kCommand, problem);
    if (options.files.size() != 2) return UsageError(kCommand, "FILE and OUT.png expected");
    const std::unique_ptr<platform::IFontBackend> fonts = platform::OpenFreeTypeFonts();
    // A missing font only warns: the command still renders and writes a picture, just without
    // glyphs.
    if (!fonts->HasFont()) std::fputs("kisotool: no font is installed; no text is drawn\n", stderr);
    TFontPixelManager glyphs(fonts.get());
    TTextTool tool(options, &glyphs);
    try {
        tool.Load(options.files[0]);
    } catch (const EKisoError& e) {
        return Fail(options.files[0] + ": " + Cp932ToUtf8(e.what()));
    }
    TWdPages& pages = tool.Pages();
    // A page index must lie in 0 to size-1; for example --page 2 on a two-page message fails here.
    if (options.page < 0 || static_cast<size_t>(options.page) >= pages.size())
        return Fail(options.files[0] + ": there is no page " + std::to_string(options.page));
    TWdPage& page = *pages[static_cast<size_t>(options.page)];
    // Every glyph of the page is made fully opaque before rendering, so the picture shows the page
    // with all its text already shown.
    page.SetAlphaAll(255);
    page.Render(false);
    // The picture is read from the surfaces of tool.Text(), which the chosen page has just
    // rendered into.
    platform::WriteFileAtomic(options.files[1], EncodePng(PageImage(tool.Text())));
    return 0;
}

}  // namespace

KISOTOOL_COMMAND(kCommand);

}  // namespace kiso::tool
