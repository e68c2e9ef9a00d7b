// Text layout and typing.
//
// Layout: a 5,000-glyph Japanese message laid out into pages (measuring, line breaking, paging,
// arranging), against a plain loop that visits the same glyphs once. Target: under 1 ms.
// Typing: one typing step of a 400-glyph page while all of it fades in (the costliest step),
// against a plain loop setting the alpha of the same glyphs. Target: under 20 us.
#include <benchmark/benchmark.h>

#include <string>

#include "base/cp932.h"
#include "text/kswords.h"

namespace {

using namespace kiso;

// Prose with punctuation, a line break and an ASCII word now and then, about `glyphs` long.
TArrayString JapaneseText(int glyphs) {
    const std::string sentence = Utf8ToCp932(
        "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。「何でも薄暗い"
        "じめじめした所で」ニャーニャー泣いていた事だけは記憶している。Hello, world! ");
    std::string text;
    int count = 0;
    while (count < glyphs) {
        text += sentence;
        count += 80;
        if (count % 400 == 0) text += "<BR>";
    }
    return {text};
}

void Layout_5000Glyphs(benchmark::State& state) {
    TKsWord text;
    text.PageWidth = 640;
    text.PageHeight = 480;
    text.DefaultSize = 24;
    text.ParseMarkup(JapaneseText(5000));
    for (auto _ : state) {
        TWdPages pages;
        text.LayoutPages(pages, 0, -1);
        benchmark::DoNotOptimize(pages.size());
    }
    state.counters["glyphs"] = text.GlyphCount();
}
BENCHMARK(Layout_5000Glyphs);

void Layout_baseline_PlainLoop(benchmark::State& state) {
    TKsWord text;
    text.ParseMarkup(JapaneseText(5000));
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t i = 0; i < text.GlyphCount(); ++i)
            sum += text.GlyphAt(i)->GetCharCode();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(Layout_baseline_PlainLoop);

TWdPages TypingPage(TKsWord& text) {
    text.PageWidth = 640;
    text.PageHeight = 480;
    text.DefaultSize = 24;
    text.FadeTime = 3000;  // every step moves every glyph on by one
    text.ParseMarkup(JapaneseText(400));
    TWdPages pages;
    text.LayoutPages(pages, 0, -1);
    return pages;
}

void Typing_StepOn400Glyphs(benchmark::State& state) {
    TKsWord text;
    TWdPages pages = TypingPage(text);
    TWdPage& page = *pages[0];
    bool finished = false;
    std::string revealed;
    page.StepTyping(15, finished, revealed);
    page.StepTyping(15, finished, revealed);
    for (auto _ : state) {
        page.StepTyping(15, finished, revealed);
        if (page.Revealing.empty()) {
            page.ResetTyping();
            page.StepTyping(15, finished, revealed);
            page.StepTyping(15, finished, revealed);
        }
    }
    state.counters["glyphs"] = static_cast<double>(page.Glyphs().size());
}
BENCHMARK(Typing_StepOn400Glyphs);

void Typing_baseline_AlphaLoop(benchmark::State& state) {
    TKsWord text;
    TWdPages pages = TypingPage(text);
    const std::vector<TWdGlyph*> glyphs = pages[0]->Glyphs();
    for (auto _ : state) {
        for (TWdGlyph* glyph : glyphs)
            glyph->SetAlpha((glyph->GetAlpha() + 1) & 255);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Typing_baseline_AlphaLoop);

}  // namespace
