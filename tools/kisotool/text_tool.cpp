/*
 * Option parsing and setup for the text-layout and text-render commands. ParseTextOptions fills a
 * TTextToolOptions from the arguments. TTextTool builds a TToolScript on the base folder, declares
 * the --var variables and points a text context at the script's variables, its functions, the
 * glyph cache and pictures read through the script's files. Layout settings are copied onto the
 * text object. Load reads one file as UTF-8 markup, Shift-JIS markup or a glyph stream, then
 * prepares and lays it out into the pages.
 */
#include "text_tool.h"

#include "base/cp932.h"
#include "base/errors.h"
#include "base/stringlists.h"
#include "listing_files.h"

namespace kiso::tool {
namespace {

bool ParseInt(const std::string& text, int32_t& value) {
    return ParseNumber(text, value);
}

}  // namespace

std::string ParseTextOptions(const Args& args, bool render_options, TTextToolOptions& options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Calling value() advances i, so an option's argument is consumed and never taken as a
        // file name; it yields null when the option is the last argument.
        const auto value = [&]() -> const std::string* {
            return i + 1 < args.size() ? &args[++i] : nullptr;
        };
        struct TIntOption {
            const char* name;
            int32_t* target;
        };
        // Without render_options the --quality and --page entries have null targets. They are
        // skipped below and fall through to "unknown option".
        const TIntOption numbers[] = {{"--width", &options.width},
                                      {"--height", &options.height},
                                      {"--size", &options.size},
                                      {"--line-spacing", &options.line_spacing},
                                      {"--quality", render_options ? &options.quality : nullptr},
                                      {"--page", render_options ? &options.page : nullptr}};
        bool done = false;
        // "--width abc", or a "--width" with nothing after it, both return "--width needs a
        // number".
        for (const TIntOption& number : numbers) {
            if (arg != number.name || !number.target) continue;
            const std::string* text = value();
            if (!text || !ParseInt(*text, *number.target)) return arg + " needs a number";
            done = true;
        }
        if (done) continue;
        if (arg == "--paging") {
            const std::string* text = value();
            // Only the exact texts "0" and "1" are accepted; "true" or "01" are refused.
            if (!text || (*text != "0" && *text != "1")) return "--paging needs 0 or 1";
            options.paging = *text == "1";
        } else if (arg == "--font") {
            const std::string* text = value();
            if (!text) return "--font needs a name";
            options.font = Utf8ToCp932(*text);
        } else if (arg == "--base") {
            const std::string* text = value();
            if (!text) return "--base needs a folder";
            options.base = *text;
        } else if (arg == "--var") {
            const std::string* text = value();
            // A missing argument and a malformed one give the same message; with no argument the
            // quotes are empty.
            const auto var = text ? ParseVarOption(*text) : std::nullopt;
            if (!var) return "bad --var '" + (text ? *text : std::string()) + "'";
            options.vars.push_back(*var);
        } else if (arg == "--sjis") {
            options.input = TTextToolOptions::TInput::Sjis;
        } else if (arg == "--stream") {
            options.input = TTextToolOptions::TInput::Stream;
        } else if (arg.starts_with("--")) {
            return "unknown option " + arg;
        } else {
            // Every argument not starting with "--" is a file, including "-" or "-x".
            options.files.push_back(arg);
        }
    }
    // An empty string signals that every argument was accepted.
    return {};
}

// Members initialize in their declaration order. script_ comes before images_ and pictures_, whose
// lambdas read through it, and context_ before text_, which takes its address. options_ is a
// reference, so the options must outlive the tool.
TTextTool::TTextTool(const TTextToolOptions& options, TFontPixelManager* glyphs)
    : options_(options),
      script_(options.base),
      images_([this](std::string_view name) { return script_.files.ReadFile(name); }, 0),
      pictures_(images_, [this](std::string_view name) { return script_.files.VfmExists(name); }),
      text_(&context_) {
    // The variables are declared before the context is set up, and their initial expressions
    // already have every system function available.
    for (const TVarOption& var : options.vars)
        DeclareVar(var, script_.params, script_.funcs);
    context_.params = &script_.params;
    context_.funcs = &script_.funcs;
    context_.glyphs = glyphs;
    context_.pictures = &pictures_;
    text_.PageWidth = options.width;
    text_.PageHeight = options.height;
    text_.DefaultSize = options.size;
    if (options.font) text_.DefaultFontName = *options.font;
    text_.LineSpacing = options.line_spacing;
    text_.Paging = options.paging;
    text_.GlyphQuality = options.quality;
}

void TTextTool::Load(const std::string& path) {
    const std::string bytes = ReadInputFile(path);
    if (options_.input == TTextToolOptions::TInput::Stream) {
        // The stream reader is given the path in Shift-JIS as its name.
        TByteReader in(bytes, Utf8ToCp932(path));
        text_.ReadGlyphs(in);
    } else {
        const std::string sjis =
            options_.input == TTextToolOptions::TInput::Sjis ? bytes : Utf8ToCp932(bytes);
        TArrayString lines;
        for (std::string_view line : SplitLines(sjis))
            lines.emplace_back(line);
        text_.ParseMarkup(lines);
    }
    // Preparing the text runs before the layout, and both are given the same range.
    text_.PrepareRange(0, -1);
    text_.LayoutPages(pages_, 0, -1);
}

}  // namespace kiso::tool
