// Message windows and the message history.
//
// MesFrame: ten message windows on a 1280 x 720 screen typing at once, each a page of three rows
// of Japanese at 24 pixels in IPAGothic (standing in for ＭＳ ゴシック), about a character a frame
// (PR_TEXTDELAY 64); a window whose page is typed gets its next text at once, so every frame is a
// typing frame. One iteration is one frame: update and draw of the base list. Against the draw
// pass of the whole screen with the same windows holding no text. Target: under 1 ms a frame.
//
// HistoryCommits: 10,000 pages of text commands recorded into a history format with a template
// (each measured as the window left it), and without one (kept as shown), against laying the
// same 10,000 page ranges out alone. HistoryExtract: Extract of the last page of that history.
// Target: under 50 ms together.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/cp932.h"
#include "base/sjis.h"
#include "display/baselist.h"
#include "display/imagecontext.h"
#include "display/mes.h"
#include "expr/values.h"
#include "history/histories.h"
#include "platform/sdl/ftfontbackend.h"
#include "render/dibx.h"
#include "text/fontpixels.h"
#include "text/markupsource.h"

namespace {

using namespace kiso;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kWindows = 10;
constexpr int kWindowWidth = 600;  // 25 characters of 24 pixels a row
constexpr int kWindowHeight = 80;  // three rows a page
constexpr int kPageChars = 72;

constexpr const char* kStory =
    "その冬、村にはめずらしく大雪が降った。朝になると家々の屋根は白く厚い布をかぶったようになり、"
    "子どもたちは歓声をあげて外へ飛び出した。祖母は囲炉裏に薪をくべながら、昔の話をしてくれた。"
    "まだ祖母が娘だったころ、山の向こうの町まで歩いて塩を買いに行ったという。峠の道は細く、雪の"
    "日には一歩ごとに膝まで沈んだそうだ。「それでもね、町の灯りが見えたときは、本当にうれしかっ"
    "たのよ」と祖母は目を細めた。昼を過ぎると雪はやみ、雲の切れ間から青い空がのぞいた。私は兄と"
    "二人で裏山へ登り、竹で作ったそりで何度も斜面をすべり降りた。日が傾くころには手も足もすっか"
    "り冷えきっていたが、家に戻ると母が温かい汁を用意して待っていてくれた。夜、窓の外では月が雪"
    "を照らし、村じゅうが青白く光っていた。遠くで犬が一声鳴き、それきり何の音もしなくなった。私"
    "は布団の中で、祖母の歩いた峠の道を思い浮かべながら、いつのまにか眠りに落ちていた。翌朝、父"
    "は早くから起きて道の雪をかき、隣の家の老人のためにも小道を作ってやった。老人は何度も頭を下"
    "げ、干し柿を一袋持たせてくれた。その甘さを、私は今でもよく覚えている。";

// The story cut into pages of about kPageChars characters (Shift-JIS).
std::vector<std::string> StoryPages() {
    const std::string story = Utf8ToCp932(kStory);
    std::vector<std::string> pages;
    std::string page;
    int chars = 0;
    for (size_t i = 0; i < story.size(); i += CharLength(story, i)) {
        page += story.substr(i, CharLength(story, i));
        if (++chars == kPageChars) {
            pages.push_back(std::move(page));
            page.clear();
            chars = 0;
        }
    }
    if (!page.empty()) pages.push_back(std::move(page));
    return pages;
}

// The engine's text side with the real glyph cache.
struct TextEngine {
    std::unique_ptr<platform::IFontBackend> fonts = platform::OpenFreeTypeFonts();
    TFontPixelManager glyphs{fonts.get()};
    TTextContext text;
    TImageContext context;

    TextEngine() {
        text.glyphs = &glyphs;
        context.text = &text;
        context.frame_elapsed_ms = 15;
    }
};

struct Screen {
    TextEngine engine;
    TDIBX frame{kWidth, kHeight, 32};
    TKisoBaseList list;
    std::array<TKisoMes*, kWindows> windows{};
    std::vector<std::string> pages = StoryPages();
    size_t next_page = 0;

    Screen() {
        TImageContext::Attach(&list, &engine.context);
        list.SetSize(kWidth, kHeight);
        list.SetFrameSurface(&frame);
        list.ActiveBase().SetColor(0x402020);
        TParamInt value;
        for (int i = 0; i < kWindows; ++i) {
            auto* window = static_cast<TKisoMes*>(list.CreateComponent(LT_MES));
            window->SetParent(&list.ActiveBase());
            window->SetLeft(20 + i % 2 * 640);
            window->SetTop(20 + i / 2 * 140);
            window->SetWidth(kWindowWidth);
            window->SetHeight(kWindowHeight);
            for (auto [id, setting] :
                 {std::pair{PR_FONTHEIGHT, 24}, {PR_TEXTDELAY, 64}, {PR_FONTCOLOR, 0xFFFFFF}}) {
                value.SetInt(setting);
                SetPropertyById(*window, id, value);
            }
            windows[static_cast<size_t>(i)] = window;
        }
        list.ActiveBase().InvalidateAll();
        list.Draw();
        list.ClearDirty();
    }
    ~Screen() { TImageContext::Attach(&list, nullptr); }

    void NextText(TKisoMes& window) {
        window.SetText(pages[next_page]);
        next_page = (next_page + 1) % pages.size();
    }
    // A reader who goes on at once: a window whose page is typed gets the next one.
    void TurnTypedPages() {
        for (TKisoMes* window : windows) {
            const int32_t index = window->PageIndex();
            if (index < 0 || index >= window->PageCount() ||
                !window->Pages()[static_cast<size_t>(index)]->IsTyping())
                NextText(*window);
        }
    }
};

void MesFrame_TenWindowsTyping(benchmark::State& state) {
    Screen screen;
    screen.TurnTypedPages();
    int64_t typed = 0;
    for (auto _ : state) {
        screen.list.Update();
        screen.list.Draw();
        screen.list.ClearDirty();
        screen.TurnTypedPages();
        for (TKisoMes* window : screen.windows)
            typed += window->Engine().ChangedAreas.empty() ? 0 : 1;
    }
    // How many windows typed something in an average frame.
    state.counters["typing"] =
        benchmark::Counter(static_cast<double>(typed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(MesFrame_TenWindowsTyping)->Unit(benchmark::kMicrosecond);

void MesFrame_baseline_DrawWithoutText(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        screen.list.ActiveBase().InvalidateAll();
        screen.list.Draw();
        screen.list.ClearDirty();
    }
}
BENCHMARK(MesFrame_baseline_DrawWithoutText)->Unit(benchmark::kMicrosecond);

constexpr int kCommits = 10000;
constexpr int kCommands = 8;

// A script page whose text commands each hold three pages of the story.
class StoryCommands : public ITextCommands {
  public:
    StoryCommands() {
        const std::vector<std::string> story = StoryPages();
        for (int c = 0; c < kCommands; ++c) {
            std::string text;
            for (int p = 0; p < 3; ++p)
                text += story[static_cast<size_t>(c * 3 + p) % story.size()];
            streams_.push_back(CompileMarkup({text}));
        }
    }
    bool PageExists(std::string_view page) override { return page == "story.ksb"; }
    std::optional<std::string> TextStream(std::string_view page, int32_t command) override {
        if (page != "story.ksb" || command < 0 || command >= kCommands) return std::nullopt;
        return streams_[static_cast<size_t>(command)];
    }

  private:
    std::vector<std::string> streams_;
};

// A page a window announces: its command and the glyph range it shows.
struct TShownPage {
    int32_t command, index, first, last;
};

// The pages of every command as a window lays them out.
std::vector<TShownPage> ShownPages(StoryCommands& commands) {
    std::vector<TShownPage> shown;
    for (int32_t c = 0; c < kCommands; ++c) {
        TKsWord text;
        text.DefaultSize = 24;
        text.PageWidth = kWindowWidth;
        text.PageHeight = kWindowHeight;
        const std::string stream = *commands.TextStream("story.ksb", c);
        TByteReader in(stream, "story.ksb");
        text.ReadGlyphs(in);
        text.PrepareRange(0, -1);
        TWdPages pages;
        text.LayoutPages(pages, 0, -1);
        for (size_t p = 0; p < pages.size(); ++p)
            shown.push_back({c, static_cast<int32_t>(p), text.SourceIndex(pages[p]->FirstGlyph()),
                             text.SourceIndex(pages[p]->LastGlyph())});
    }
    return shown;
}

struct History {
    StoryCommands commands;
    std::vector<TShownPage> shown = ShownPages(commands);
    TTextContext text;
    TKisoHistoryFormatManager formats{&text};

    // With a template the history measures every page (height mode); without, it keeps the
    // window's pages as they were (page mode).
    explicit History(bool template_window = true) {
        if (!template_window) return;
        TKisoHistoryFormat& format = formats.Get(0);
        format.FontHeight = 24;
        format.Width = kWindowWidth;
        format.Height = 400;
    }
    void Commit(int i) {
        const TShownPage& page = shown[static_cast<size_t>(i) % shown.size()];
        formats.SetPending("mes", kWindowWidth, kWindowHeight, "story.ksb", "", page.index,
                           page.first, page.last, page.command);
        formats.Commit("mes", commands);
    }
};

void HistoryCommits_10000(benchmark::State& state) {
    for (auto _ : state) {
        History history;
        for (int i = 0; i < kCommits; ++i)
            history.Commit(i);
        benchmark::DoNotOptimize(history.formats.Get(0).History.Total());
    }
}
BENCHMARK(HistoryCommits_10000)->Unit(benchmark::kMillisecond);

void HistoryCommits_10000PageMode(benchmark::State& state) {
    for (auto _ : state) {
        History history(false);
        for (int i = 0; i < kCommits; ++i)
            history.Commit(i);
        benchmark::DoNotOptimize(history.formats.Get(0).History.Total());
    }
}
BENCHMARK(HistoryCommits_10000PageMode)->Unit(benchmark::kMillisecond);

void HistoryCommits_baseline_10000Layouts(benchmark::State& state) {
    StoryCommands commands;
    const std::vector<TShownPage> shown = ShownPages(commands);
    std::vector<std::unique_ptr<TKsWord>> texts;
    for (int32_t c = 0; c < kCommands; ++c) {
        texts.push_back(std::make_unique<TKsWord>());
        TKsWord& text = *texts.back();
        text.DefaultSize = 24;
        text.PageWidth = kWindowWidth;
        text.PageHeight = 400;
        const std::string stream = *commands.TextStream("story.ksb", c);
        TByteReader in(stream, "story.ksb");
        text.ReadGlyphs(in);
    }
    for (auto _ : state) {
        for (int i = 0; i < kCommits; ++i) {
            const TShownPage& page = shown[static_cast<size_t>(i) % shown.size()];
            TKsWord& text = *texts[static_cast<size_t>(page.command)];
            text.PrepareRange(page.first, page.last);
            TWdPages pages;
            text.LayoutPages(pages, page.first, page.last);
            text.UnprepareRange(page.first, page.last);
            benchmark::DoNotOptimize(pages.size());
        }
    }
}
BENCHMARK(HistoryCommits_baseline_10000Layouts)->Unit(benchmark::kMillisecond);

void HistoryExtract_LastPage(benchmark::State& state) {
    History history;
    for (int i = 0; i < kCommits; ++i)
        history.Commit(i);
    const TKisoHistDataList& pages = history.formats.Get(0).History.Pages();
    const TKisoHistData& last = pages.At(pages.Count() - 1);
    const int64_t total = pages.TotalHeight();
    TKisoHistData shown;
    for (auto _ : state) {
        int32_t offset = 0;
        pages.Extract(total - last.TotalHeight(), last.TotalHeight(), offset, shown);
        benchmark::DoNotOptimize(shown.Count());
    }
    state.counters["pages"] = pages.Count();
    state.counters["entries"] = shown.Count();
}
BENCHMARK(HistoryExtract_LastPage)->Unit(benchmark::kMicrosecond);

}  // namespace
