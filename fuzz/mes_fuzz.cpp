// Component trees of save files with what the text kinds need attached: the glyph cache (the box
// font), history formats, read marks, an image cache and the text commands of a script page, so
// that message windows and captions lay their text out again, type, draw, follow the pointer and
// links and raise their events over several frames. Any bytes either load or raise EKisoError
// and leave an empty tree; what loads writes back a block that loads again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/cp932.h"
#include "base/errors.h"
#include "base/sjis.h"
#include "display/baselist.h"
#include "display/imagecontext.h"
#include "display/mes.h"
#include "history/histories.h"
#include "history/readlist.h"
#include "platform/boxfont.h"
#include "render/brimwriter.h"
#include "text/fontpixels.h"
#include "text/markupsource.h"

namespace {

using namespace kiso;

constexpr int32_t kNewest = 138;

// The script page the seeds' windows refer to: "s.ksb" with three text commands.
class Texts : public ITextCommands {
  public:
    bool PageExists(std::string_view page) override { return SameText(page, "s.ksb"); }
    std::optional<std::string> TextStream(std::string_view page, int32_t command) override {
        static const std::string streams[] = {
            CompileMarkup({Utf8ToCp932("<RUBY VALUE=\"むかし\">昔</RUBY>、ある村に<FONT "
                                       "SIZE=20 COLOR=#C00000>老人</FONT>が住んでいた。<BR>毎朝、"
                                       "<WAIT VALUE=200>山へ柴刈りに出かけた。<BR CLEAR>ある日、"
                                       "<FONT BORDER=2>川</FONT>へ行くと……")}),
            CompileMarkup({Utf8ToCp932("<A HREF=\"go\\nnow\">リンク</A>と<A "
                                       "HREF=\"back\">もどる</A><EVENT VALUE=\"x\">。")}),
            CompileMarkup({Utf8ToCp932("<VAR NAME=v>が<DIV ALIGN=CENTER>見えた。</DIV>")}),
        };
        if (!PageExists(page) || command < 0 || command > 2) return std::nullopt;
        return streams[command];
    }
};

// What every picture an image caption names holds: three 8 x 8 cells in a row.
std::string CellPicture() {
    TBrimFrameList list;
    auto frame = std::make_unique<TBrimFrame>();
    frame->picture = std::make_unique<TDIBX>(24, 8, 32);
    frame->picture->Fill(0x102030u);
    list.AddFrame(std::move(frame));
    return WriteBrim(list);
}

struct Engine {
    platform::TBoxFont font;
    TFontPixelManager glyphs{&font};
    TTextContext text;
    Texts texts;
    TKisoHistoryFormatManager formats{&text};
    TKisoReadList reads;
    TBrimMan cache{[](std::string_view) { return CellPicture(); }, 0};
    TImageContext context;

    Engine() {
        text.glyphs = &glyphs;
        context.cache = &cache;
        context.text = &text;
        context.texts = &texts;
        context.histories = &formats;
        context.reads = &reads;
        context.frame_elapsed_ms = 15;
        // A template: pages the windows leave are measured into the history.
        formats.Get(0).FontHeight = 12;
        formats.Get(0).Width = 200;
        formats.Get(0).Height = 100;
    }
};

// A list with the engine attached; the windows of a tree that loads get their pages back, as a
// game load gives them.
struct Tree {
    explicit Tree(Engine& engine) { TImageContext::Attach(&list, &engine.context); }
    ~Tree() { TImageContext::Attach(&list, nullptr); }

    bool Load(const std::string& bytes, int32_t version) {
        TByteReader in(bytes, "save.dat");
        try {
            list.LoadFromStream(in, version);
        } catch (const EKisoError&) {
            if (list.GetObjectCount() != 0) std::abort();
            return false;
        }
        for (TKisoObject* object : list.Objects()) {
            if (object->Kind() == LT_MES) static_cast<TKisoMes*>(object)->ReloadAfterLoad();
        }
        return true;
    }
    std::string Save() const {
        std::string bytes;
        TByteWriter out(bytes);
        list.SaveToStream(out);
        return bytes;
    }

    TKisoBaseList list;
};

std::string SaveAndReload(Engine& engine, const std::string& saved) {
    Tree tree(engine);
    if (!tree.Load(saved, kNewest)) std::abort();
    return tree.Save();
}

// The first message window's screen position, where the pointer goes to hover and click.
void PointAtWindow(TKisoBaseList& list, int32_t dx, int32_t dy) {
    for (TKisoObject* object : list.Objects()) {
        if (object->Kind() != LT_MES) continue;
        const auto& window = static_cast<const TKisoMes&>(*object);
        list.MouseMoveTo(window.GetScreenLeft() + dx, window.GetScreenTop() + dy);
        return;
    }
}

// Frames of input, update and drawing; the events they raise are taken out as the interpreter
// runs them, and the reader goes on to the next page of every window typed to its end.
void RunFrames(TKisoBaseList& list, TCustomDIBX& frame) {
    list.SetFrameSurface(&frame);
    list.ActiveBase().InvalidateAll();
    for (int n = 0; n < 12; ++n) {
        PointAtWindow(list, 3 + 6 * (n % 4), 4 + 12 * (n / 4 % 2));
        if (n == 9) list.MouseDown(0);
        if (n == 10) list.MouseUp();
        list.ProcessInput(15);
        list.Update();
        list.Draw();
        list.ClearDirty();
        list.Events().Clear();
        if (n % 4 != 3) continue;
        for (TKisoObject* object : list.Objects()) {
            if (object->Kind() != LT_MES) continue;
            auto& window = static_cast<TKisoMes&>(*object);
            const int32_t index = window.PageIndex();
            if (index >= 0 && index < window.PageCount() &&
                !window.Pages()[static_cast<size_t>(index)]->IsTyping())
                window.SetIndex(index + 1);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the save version, so every gate is reached.
    const int32_t version = 100 + data[0] % 40;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    Engine engine;
    std::string saved;
    {
        Tree tree(engine);
        tree.list.SetSize(64, 48);
        if (!tree.Load(bytes, version)) return 0;
        TDIBX frame(tree.list.Width(), tree.list.Height(), 32);
        RunFrames(tree.list, frame);
        tree.list.SetFrameSurface(nullptr);
        // A save drops what save data never holds, so the first reload may lose that; from then
        // on the block is stable.
        saved = SaveAndReload(engine, tree.Save());
    }
    if (SaveAndReload(engine, saved) != saved) std::abort();
    return 0;
}
