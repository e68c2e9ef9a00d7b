// The menu's hot path: a 100-item menu in the real font (IPAGothic at 24 pixels, Shift-JIS
// items) with a scroll bar, frame cells and a highlight, laid out again (every label measured in
// both looks) and drawn over a 640 x 480 screen, against the draw pass of the same screen
// without the menu.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "base/cp932.h"
#include "display/baselist.h"
#include "display/imagecontext.h"
#include "display/menu.h"
#include "expr/values.h"
#include "platform/sdl/ftfontbackend.h"
#include "render/brimwriter.h"
#include "text/fontpixels.h"
#include "text/kswords.h"

namespace {

using namespace kiso;

// Both the backdrop box and the frame surface the list draws into use this size, so every draw
// pass covers 640 x 480 pixels.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Encodes a one-frame picture `cells` cells wide, each w x h, whose colour steps by 0x101010 from
// cell to cell: Strip(7, 16, 16) is 112 x 16, with x 0..15 at 0x203040 and x 96..111 at 0x8090A0.
std::string Strip(int cells, int w, int h) {
    TBrimFrameList list;
    auto frame = std::make_unique<TBrimFrame>();
    frame->delay = 100;
    frame->picture = std::make_unique<TDIBX>(cells * w, h, 32);
    for (int x = 0; x < cells * w; ++x) {
        for (int y = 0; y < h; ++y)
            frame->picture->SetPixel(x, y, 0x203040u + static_cast<uint32_t>(x / w) * 0x101010u);
    }
    list.AddFrame(std::move(frame));
    // The encoded bytes are kept in Screen::files and handed to the picture cache by name.
    return WriteBrim(list);
}

void Set(TKisoObject& object, uint8_t id, int32_t value) {
    TParamInt param;
    param.SetInt(value);
    SetPropertyById(object, id, param);
}

// Chosen by passing a std::string; the value reaches the object by property id, as in the integer
// overload.
void Set(TKisoObject& object, uint8_t id, const std::string& value) {
    TParamStr param;
    param.SetStr(value);
    SetPropertyById(object, id, param);
}

// A screen of one full-size filled box, and, when asked, the menu over it.
struct Screen {
    // Declared before glyphs, which is built over its raw pointer, because members are constructed
    // in declaration order.
    std::unique_ptr<platform::IFontBackend> fonts = platform::OpenFreeTypeFonts();
    TFontPixelManager glyphs{fonts.get()};
    TTextContext text;
    std::map<std::string, std::string> files = {{"scroll.brm", Strip(7, 16, 16)},
                                                {"corner.brm", Strip(1, 8, 8)},
                                                {"edge.brm", Strip(1, 8, 8)}};
    // Loads by name from files, where at throws for any name not listed. The lambda captures this,
    // so the cache must not outlive the Screen.
    TBrimMan cache{[this](std::string_view name) { return files.at(std::string(name)); }, 0};
    TImageContext context;
    TDIBX frame{kWidth, kHeight, 32};
    // Reset first in the destructor, so the list and its components go before the context, cache
    // and glyphs they were given.
    std::unique_ptr<TKisoBaseList> list = std::make_unique<TKisoBaseList>();
    // Stays null on the baseline screen; only the menu benchmark dereferences it.
    TKisoObject* menu = nullptr;

    // The text, cache and context are wired up and attached to the list before any component is
    // created.
    explicit Screen(bool with_menu) {
        text.glyphs = &glyphs;
        context.cache = &cache;
        context.text = &text;
        TImageContext::Attach(list.get(), &context);
        list->SetSize(kWidth, kHeight);
        list->SetFrameSurface(&frame);
        // The full-screen backdrop is built the same way in both benchmarks, so the baseline draws
        // exactly the screen that lies under the menu.
        TKisoControl& box = *list->CreateComponent(LT_BOX)->AsControl();
        box.SetParent(&list->ActiveBase());
        Set(box, PR_WIDTH, kWidth);
        Set(box, PR_HEIGHT, kHeight);
        Set(box, PR_COLOR, 0x406080);
        if (!with_menu) return;
        menu = list->CreateComponent(LT_MENU);
        menu->AsControl()->SetParent(&list->ActiveBase());
        Set(*menu, PR_LEFT, 100);
        Set(*menu, PR_TOP, 40);
        Set(*menu, PR_ALPHA, 255);
        Set(*menu, PR_COLOR, 0x202020);
        Set(*menu, PR_HOVERCOLOR, 0x605040);
        Set(*menu, PR_FONTNAME, Utf8ToCp932("ＭＳ ゴシック"));
        Set(*menu, PR_FONTHEIGHT, 24);
        Set(*menu, PR_ANTIALIAS, 1);
        Set(*menu, PR_FONTCOLOR, 0xFFFFFF);
        Set(*menu, PR_FONTHOVERCOLOR, 0x00FFFF);
        // Twelve visible rows for 100 items.
        Set(*menu, PR_ROWCOUNT, 12);
        Set(*menu, PR_LINESPACE, 6);
        Set(*menu, PR_MARGINX, 8);
        Set(*menu, PR_SCROLLSOURCE, std::string("scroll.brm"));
        // Offsets 0, 2, 6 and 8 from PR_BORDERSOURCETL get the corner picture, and 1, 3, 5 and 7
        // the edge picture; offset 4 is left unset.
        for (int cell : {0, 2, 6, 8})
            Set(*menu, static_cast<uint8_t>(PR_BORDERSOURCETL + cell), std::string("corner.brm"));
        for (int cell : {1, 3, 5, 7})
            Set(*menu, static_cast<uint8_t>(PR_BORDERSOURCETL + cell), std::string("edge.brm"));
        // The 100 labels are joined by "\r\n", with no separator after the last.
        std::string items;
        for (int i = 1; i <= 100; ++i)
            items += (i > 1 ? "\r\n" : "") +
                     Utf8ToCp932("選択肢その" + std::to_string(i) + "：扉を開ける");
        Set(*menu, PR_TEXT, items);
        menu->SetPlayState(TKisoMenu::kOpen);
        // Item 3 is hovered, so its label is drawn in the hover colours.
        static_cast<TKisoMenu*>(menu)->SetHovered(3);
    }
    ~Screen() { list.reset(); }

    void DrawAll() {
        // Invalidating the whole base makes each pass redraw every pixel, and ClearDirty then
        // leaves no dirty area behind for the next pass.
        list->ActiveBase().InvalidateAll();
        list->Draw();
        list->ClearDirty();
    }
};

void Menu100_layout_and_draw(benchmark::State& state) {
    Screen screen(true);
    int32_t margin = 8;
    for (auto _ : state) {
        // Flips the margin between 8 and 9 (8 ^ 1 = 9, 9 ^ 1 = 8), so every iteration changes a
        // property and Update has to lay the menu out again.
        margin ^= 1;
        Set(*screen.menu, PR_MARGINX, margin);
        screen.list->Update();
        screen.DrawAll();
        benchmark::ClobberMemory();
    }
}

void Menu100_baseline_screen_without_menu(benchmark::State& state) {
    Screen screen(false);
    for (auto _ : state) {
        screen.DrawAll();
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(Menu100_baseline_screen_without_menu)->Unit(benchmark::kMillisecond);
BENCHMARK(Menu100_layout_and_draw)->Unit(benchmark::kMillisecond);
