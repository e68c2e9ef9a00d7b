#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/errors.h"
#include "text/kswords.h"
#include "text/markupsource.h"

// Glyph streams from anywhere (messages in pages and saves): any bytes either read or raise
// EReadError, leaving the text as it was. What reads writes a stream that reads back and writes
// the same bytes again; it lays out, and its markup, when it has one, compiles back to it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kiso;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TKsWord text;
    text.PageWidth = 120;
    text.PageHeight = 90;
    try {
        TByteReader in(bytes, "fuzz");
        text.ReadGlyphs(in);
    } catch (const EKisoError&) {
        if (text.GlyphCount() != 0 || text.Decorations.Count() != 0) std::abort();
        return 0;
    }
    std::string written;
    TByteWriter out(written);
    text.WriteGlyphs(out);
    TKsWord again;
    TByteReader in(written, "written");
    again.ReadGlyphs(in);
    std::string rewritten;
    TByteWriter out2(rewritten);
    again.WriteGlyphs(out2);
    if (rewritten != written) std::abort();

    if (const auto markup = MarkupOfGlyphStream(bytes); markup && CompileMarkup({*markup}) != bytes)
        std::abort();
    TWdPages pages;
    text.LayoutPages(pages, 0, -1);
    for (auto& page : pages) {
        bool finished = false;
        std::string revealed;
        for (int step = 0; step < 10000 && !finished; ++step)
            page->StepTyping(16, finished, revealed);
    }
    return 0;
}
