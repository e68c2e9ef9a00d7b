#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/errors.h"
#include "base/stringlists.h"
#include "text/kswords.h"
#include "text/markupsource.h"

// Message markup from anywhere, laid out and typed: any bytes parse (or raise EKisoError for an
// <A> without HREF), lay out, type (to the end of every page of a paged text) and answer hit
// tests without a fault or a hang.
// The first four bytes choose the page size, the rest is the markup.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kiso;
    if (size < 4) return 0;
    TKsWord text;
    text.PageWidth = data[0] * 2;
    text.PageHeight = data[1] * 2;
    text.LineSpacing = static_cast<int8_t>(data[2]);
    text.Paging = (data[3] & 1) != 0;
    text.FadeTime = data[3] >> 1;
    text.EventsEnabled = true;
    const std::string markup(reinterpret_cast<const char*>(data) + 4, size - 4);
    TArrayString lines;
    for (std::string_view line : SplitLines(markup))
        lines.emplace_back(line);
    try {
        text.ParseMarkup(lines);
    } catch (const EKisoError&) {
        return 0;
    }
    // What markup makes, its stream lists as markup again.
    std::string stream;
    TByteWriter out(stream);
    text.WriteGlyphs(out);
    MarkupOfGlyphStream(stream);

    TWdPages pages;
    text.LayoutPages(pages, 0, -1);
    int events = 0;
    text.OnGlyphEvent = [&events](TKsWord&, const std::string&) { ++events; };
    for (auto& page : pages) {
        page->Render(true);
        bool finished = false;
        std::string revealed;
        // A page types to its end; without paging, rows below the visible area wait for a scroll.
        const int steps = text.Paging ? 10000 : 300;
        for (int step = 0; step < steps && !finished; ++step)
            page->StepTyping(16, finished, revealed);
        if (!finished && text.Paging) std::abort();
        for (int y = -4; y < text.PageHeight + 4; y += 23)
            page->HoverLink(y * 3 % (text.PageWidth + 1), y);
        page->HoveredLinkText();
    }
    return 0;
}
