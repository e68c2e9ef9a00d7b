// Compositing the glyphs of a page: 400 characters of Japanese prose (157 different ones) at 24
// pixels in IPAGothic (standing in for ＭＳ ゴシック), with border 2 and shadow 2, into a 32-bit
// colour surface and its mask, as a message page is rendered.
//   GlyphsWarm: every glyph in the cache; against DrawColorMask blits of the same cached masks.
//   GlyphsCold: an empty cache; against FreeType rendering the page's 400 glyphs by itself.
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <vector>

#include "base/cp932.h"
#include "base/sjis.h"
#include "platform/sdl/ftfontbackend.h"
#include "render/dibx.h"
#include "text/fontpixels.h"

namespace {

using namespace kiso;

constexpr const char* kProse =
    "春の終わりに、私は古い港町を訪ねた。坂の多い町で、石畳の道は海へ向かってゆるやかに下っていく。"
    "通りの両側には小さな店が並び、魚を焼く匂いと潮の香りがまじり合っていた。宿の主人は七十を過ぎた"
    "女性で、毎朝早くから庭の花に水をやっている。彼女は若いころ、この町の灯台で働いていたという。嵐"
    "の夜には一晩中眠らずに灯を守り、遠くの船が無事に帰ってくるのを待ったそうだ。「あのころは、みん"
    "な海とともに生きていたのよ」と彼女は笑った。昼過ぎ、私は丘の上の神社まで歩いた。鳥居の向こうに"
    "広がる海は青く、白い船がゆっくりと沖を進んでいく。境内では子どもたちが鬼ごっこをしていて、その"
    "声が木々の間に響いた。夕方になると、町の人々は港に集まり、その日にとれた魚を分け合う。私も少し"
    "もらい、宿に戻って主人と一緒に食べた。窓の外では月がのぼり、波の音が静かに聞こえていた。次の日"
    "の朝、私は町を離れる前にもう一度灯台を見に行った。";
// 400 glyphs in 20 columns make 20 rows.
constexpr int kGlyphs = 400;
constexpr int kColumns = 20;
constexpr int kSize = 24;
constexpr int kPitch = 28;  // row pitch: the cell and the room its border and shadow need

std::vector<uint16_t> PageCodes() {
    // The codes come from the CP932 bytes because that form is what GetGlyph is passed.
    const std::string sjis = Utf8ToCp932(kProse);
    std::vector<uint16_t> codes;
    // The loop steps by CharLength to stay on character boundaries. It stops at 400 codes even if
    // the text runs longer.
    for (size_t i = 0; i < sjis.size() && codes.size() < kGlyphs; i += CharLength(sjis, i)) {
        const auto lead = static_cast<uint8_t>(sjis[i]);
        // A double-byte character puts its lead byte high and its trail byte low, so bytes 83 41
        // become 0x8341. A single byte is kept as it is.
        codes.push_back(CharLength(sjis, i) == 2
                            ? static_cast<uint16_t>(lead << 8 | static_cast<uint8_t>(sjis[i + 1]))
                            : lead);
    }
    return codes;
}

TRect Cell(int i) {
    // Cells sit behind a 4-pixel margin, 24 pixels wide and 28 pixels apart in height. For i = 21
    // the cell is column 1, row 1, giving {28, 32, 52, 56}.
    const int x = 4 + (i % kColumns) * kSize, y = 4 + (i / kColumns) * kPitch;
    return {x, y, x + kSize, y + kSize};
}

struct Page {
    std::unique_ptr<platform::IFontBackend> fonts = platform::OpenFreeTypeFonts();
    std::string face = Utf8ToCp932("ＭＳ ゴシック");
    std::vector<uint16_t> codes = PageCodes();
    // The surface is 20 × 24 + 8 = 488 pixels wide and 20 × 28 + 8 = 568 high, which leaves 4
    // pixels of margin on each side.
    TDIBX color{kColumns * kSize + 8, (kGlyphs / kColumns) * kPitch + 8, 32};
    // mask reads color's size, so color must stay declared above it, because members are built in
    // declaration order.
    TDIBX mask{color.Width(), color.Height(), 8};

    void Clear() {
        color.Fill(0);
        mask.Fill(0);
    }
    void Render(TFontPixelManager& cache) {
        for (int i = 0; i < kGlyphs; ++i) {
            const TFontPixel* glyph = cache.GetGlyph(codes[static_cast<size_t>(i)], face, 0, kSize);
            TRect area;
            // Two flags are set, one for cells in a row's last column (i % 20 == 19) and one for
            // cells in its first column.
            glyph->DrawInto(color, mask, area, 0x404040, 0x202080, 0xFFFFFF, i % kColumns == 19,
                            i % kColumns == 0, 2, 2, Cell(i));
        }
    }
};

void GlyphsWarm(benchmark::State& state) {
    Page page;
    TFontPixelManager cache(page.fonts.get());
    // One untimed render fills the cache, so every timed render finds all 400 glyphs cached.
    page.Render(cache);
    for (auto _ : state) {
        // Clearing runs with timing paused, so filling the two surfaces stays out of the result.
        state.PauseTiming();
        page.Clear();
        state.ResumeTiming();
        page.Render(cache);
        // ClobberMemory makes the surface writes count as observable work.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}

void GlyphsWarmColorMask(benchmark::State& state) {
    Page page;
    TFontPixelManager cache(page.fonts.get());
    std::vector<const TFontPixel*> glyphs;
    for (uint16_t code : page.codes)
        glyphs.push_back(cache.GetGlyph(code, page.face, 0, kSize));
    for (auto _ : state) {
        for (int i = 0; i < kGlyphs; ++i) {
            const TFontPixel& g = *glyphs[static_cast<size_t>(i)];
            // Glyphs without a bitmap draw nothing and are skipped.
            if (!g.Bitmap) continue;
            const TRect cell = Cell(i);
            page.color.DrawColorMask(cell.Left + g.OffsetX, cell.Top + g.OffsetY, *g.Bitmap,
                                     {0, 0, g.Bitmap->Width(), g.Bitmap->Height()}, false, false,
                                     0xFFFFFF, 255);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}

void GlyphsCold(benchmark::State& state) {
    Page page;
    for (auto _ : state) {
        state.PauseTiming();
        page.Clear();
        // A new, empty cache is built with timing paused, and it is destroyed the same way below.
        // Only rendering through a cold cache is timed.
        auto cache = std::make_unique<TFontPixelManager>(page.fonts.get());
        state.ResumeTiming();
        page.Render(*cache);
        benchmark::ClobberMemory();
        state.PauseTiming();
        cache.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
}

// The file of IPAGothic, as the backend finds it.
std::string GothicFile() {
    // Only the file path of the first font that matches is taken.
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("IPAGothic"));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    std::string file;
    FcChar8* path = nullptr;
    if (fonts && fonts->nfont > 0 &&
        FcPatternGetString(fonts->fonts[0], FC_FILE, 0, &path) == FcResultMatch)
        file = reinterpret_cast<const char*>(path);
    // fonts may be null, so it is destroyed only when present. The other objects are always freed.
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return file;
}

void GlyphsColdFreeType(benchmark::State& state) {
    std::vector<char32_t> characters;
    // FreeType looks glyphs up by Unicode, so each CP932 code is mapped back first.
    for (uint16_t code : PageCodes())
        characters.push_back(Cp932CodeToUnicode(code));
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 ||
        FT_New_Face(library, GothicFile().c_str(), 0, &face) != 0) {
        state.SkipWithError("IPAGothic is not installed");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, kSize);
    for (auto _ : state) {
        for (char32_t c : characters) {
            // FT_LOAD_NO_BITMAP makes FreeType rasterize the outlines rather than use any embedded
            // bitmaps.
            FT_Load_Glyph(face, FT_Get_Char_Index(face, c),
                          FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
    // The face and the library are released after the timed loop.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// Name sets the label each benchmark carries in the report.
BENCHMARK(GlyphsWarm)->Name("GlyphsWarm_drawinto")->Unit(benchmark::kMicrosecond);
BENCHMARK(GlyphsWarmColorMask)
    ->Name("GlyphsWarm_baseline_colormask")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(GlyphsCold)->Name("GlyphsCold_drawinto")->Unit(benchmark::kMicrosecond);
BENCHMARK(GlyphsColdFreeType)->Name("GlyphsCold_baseline_freetype")->Unit(benchmark::kMicrosecond);

}  // namespace
