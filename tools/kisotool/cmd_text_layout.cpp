// kisotool text-layout [OPTIONS] FILE: a message laid out as the message window lays it out,
// printed as JSON.
#include <cstdio>

#include "base/cp932.h"
#include "base/errors.h"
#include "command.h"
#include "text/layoutjson.h"
#include "text_tool.h"

namespace kiso::tool {
namespace {

int Run(const Args& args);

const Command kCommand = {
    "text-layout",
    "[--width W] [--height H] [--size S] [--font NAME] [--line-spacing N] [--paging 0|1] "
    "[--base DIR] [--var KIND:NAME=EXPR]... [--sjis | --stream] FILE",
    "lay out a message (markup in UTF-8, Shift-JIS markup, or a glyph stream) and print its "
    "pages, rows and glyphs as JSON",
    &Run};

int Run(const Args& args) {
    TTextToolOptions options;
    // The false flag is what sets this apart from text-render, which passes true here and also
    // accepts --quality and --page.
    const std::string problem = ParseTextOptions(args, false, options);
    if (!problem.empty()) return UsageError(kCommand, problem);
    if (options.files.size() != 1) return UsageError(kCommand, "one FILE expected");
    // No glyph manager is given, unlike text-render which passes a TFontPixelManager; only the
    // layout is needed for the JSON.
    TTextTool tool(options, nullptr);
    try {
        tool.Load(options.files[0]);
    } catch (const EKisoError& e) {
        return Fail(options.files[0] + ": " + Cp932ToUtf8(e.what()));
    }
    // All pages of the message are printed, not just one page.
    std::fputs(LayoutJson(tool.Pages()).c_str(), stdout);
    return 0;
}

}  // namespace

KISOTOOL_COMMAND(kCommand);

}  // namespace kiso::tool
