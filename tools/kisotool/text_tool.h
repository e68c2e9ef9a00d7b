#pragma once

// What kisotool text-layout and text-render share: their options, and a text object set up and
// laid out as they say.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "display/brimman.h"
#include "display/textpictures.h"
#include "script_vars.h"
#include "text/kswords.h"

namespace kiso::tool {

struct TTextToolOptions {
    enum class TInput { Markup, Sjis, Stream };

    int32_t width = 0;
    int32_t height = 0;
    int32_t size = 12;
    std::optional<std::string> font;  // Shift-JIS
    int32_t line_spacing = 0;
    bool paging = true;
    std::string base;
    std::vector<TVarOption> vars;
    TInput input = TInput::Markup;
    int32_t quality = 3;
    int32_t page = 0;
    std::vector<std::string> files;
};

// The options of text-layout, and with render_options those text-render adds (--quality,
// --page). Returns what is wrong, or "" when nothing is.
std::string ParseTextOptions(const Args& args, bool render_options, TTextToolOptions& options);

// A text object with the options' settings and variables, its pictures from the base folder.
class TTextTool {
  public:
    // glyphs: the cache its characters render with (nullptr for layout alone).
    TTextTool(const TTextToolOptions& options, TFontPixelManager* glyphs);

    // Reads FILE as the options say and lays it out; raises EKisoError for a file that cannot
    // be read or markup that is wrong.
    void Load(const std::string& path);

    TKsWord& Text() { return text_; }
    TWdPages& Pages() { return pages_; }

  private:
    const TTextToolOptions& options_;
    TToolScript script_;
    TBrimMan images_;
    TKisoTextPictures pictures_;
    TTextContext context_;
    TKsWord text_;
    TWdPages pages_;
};

}  // namespace kiso::tool
