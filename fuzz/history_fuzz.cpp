// The history blocks of save data: the history formats of a game save (every format with its
// history pages and page-mode entries) and the read marks of the status data, at every version
// gate. Any bytes either load or raise EKisoError and leave what was there as it was; what loads
// is shown in a message window, recorded into and written back, and the block it writes reads
// again to the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/cp932.h"
#include "base/errors.h"
#include "base/sjis.h"
#include "display/baselist.h"
#include "display/imagecontext.h"
#include "display/mes.h"
#include "history/histories.h"
#include "history/readlist.h"
#include "platform/boxfont.h"
#include "text/fontpixels.h"
#include "text/markupsource.h"

namespace {

using namespace kiso;

constexpr int32_t kNewest = 138;
constexpr const char* kWindow = "mes";
constexpr const char* kPage = "s.ksb";

// The script page the seeds refer to: "s.ksb" with two text commands.
class Texts : public ITextCommands {
  public:
    bool PageExists(std::string_view page) override { return SameText(page, kPage); }
    std::optional<std::string> TextStream(std::string_view page, int32_t command) override {
        static const std::string streams[] = {
            CompileMarkup({Utf8ToCp932("<RUBY VALUE=\"むかし\">昔</RUBY>、ある村に<FONT "
                                       "SIZE=20>老人</FONT>が住んでいた。<BR>毎朝、"
                                       "山へ柴刈りに出かけた。<BR>ある日のこと。")}),
            CompileMarkup({Utf8ToCp932("<A HREF=\"go\">川</A>で<VAR NAME=v>を見た。<BR>"
                                       "大きな桃が流れてきた。")}),
        };
        if (!SameText(page, kPage) || command < 0 || command > 1) return std::nullopt;
        return streams[command];
    }
};

struct Engine {
    platform::TBoxFont font;
    TFontPixelManager glyphs{&font};
    TTextContext text;
    Texts texts;
    TKisoHistoryFormatManager formats{&text};
    TKisoReadList reads;
    TImageContext context;
    TKisoBaseList list;
    TKisoMes* window = nullptr;

    Engine() {
        text.glyphs = &glyphs;
        context.text = &text;
        context.texts = &texts;
        context.histories = &formats;
        context.reads = &reads;
        context.frame_elapsed_ms = 15;
        TImageContext::Attach(&list, &context);
        list.SetSize(64, 48);
        window = static_cast<TKisoMes*>(list.CreateComponent(LT_MES));
        window->SetName(kWindow);
        window->SetParent(&list.ActiveBase());
        window->SetWidth(60);
        window->SetHeight(40);
    }
    ~Engine() { TImageContext::Attach(&list, nullptr); }

    // A page of the window's text recorded in every format, as leaving it records it.
    void Record(int32_t command) {
        formats.SetPending(kWindow, window->Width(), window->Height(), kPage, "v=1", 0, 0, -1,
                           command);
        formats.Commit(kWindow, texts);
        reads.SetPending(kWindow, kPage, 0, command);
        reads.Commit(kWindow);
    }
};

template <class Block>
std::string SaveOf(const Block& block) {
    std::string bytes;
    TByteWriter out(bytes);
    block.SaveToStream(out);
    return bytes;
}

// What a save writes reads back to the same bytes, all of them.
template <class Block>
void CheckStable(const std::string& saved) {
    Engine engine;
    Block& block = [&]() -> Block& {
        if constexpr (std::is_same_v<Block, TKisoReadList>)
            return engine.reads;
        else
            return engine.formats;
    }();
    TByteReader in(saved, "again");
    block.LoadFromStream(in, kNewest);
    if (in.Remaining() != 0 || SaveOf(block) != saved) std::abort();
}

// Shows [start, start + count) of a history as the history command does, then lets the window
// type a frame.
void Show(Engine& engine, TKisoNewHistory& history, int64_t start, int64_t count) {
    const int64_t total = history.Total();
    count = std::min(count, total - start);
    if (start < 0 || count <= 0) return;
    history.Show(static_cast<int32_t>(start), static_cast<int32_t>(count), *engine.window);
    engine.list.Update();
    engine.list.Draw();
}

void Formats(Engine& engine, const std::string& bytes, int32_t version) {
    const std::string before = SaveOf(engine.formats);
    TByteReader in(bytes, "save.dat");
    try {
        engine.formats.LoadFromStream(in, version);
    } catch (const EKisoError&) {
        if (SaveOf(engine.formats) != before) std::abort();
        return;
    }
    for (int32_t i = 0; i < engine.formats.Count(); ++i) {
        TKisoNewHistory& history = engine.formats.Get(i).History;
        Show(engine, history, 0, history.Total());
        Show(engine, history, int64_t{history.Total()} - 1, 1);
    }
    // The page the save left pending is recorded when its window goes on, then a new one.
    engine.formats.Commit(kWindow, engine.texts);
    engine.Record(1);
    CheckStable<TKisoHistoryFormatManager>(SaveOf(engine.formats));
}

void ReadMarks(Engine& engine, const std::string& bytes, int32_t version) {
    const std::string before = SaveOf(engine.reads);
    TByteReader in(bytes, "status.dat");
    try {
        engine.reads.LoadFromStream(in, version);
    } catch (const EKisoError&) {
        if (SaveOf(engine.reads) != before) std::abort();
        return;
    }
    engine.reads.IsRead(kPage, 0, 0);
    engine.reads.Commit(kWindow);
    engine.Record(1);
    CheckStable<TKisoReadList>(SaveOf(engine.reads));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first byte picks the version (status data before 100 holds no read marks), so every
    // gate is reached; the second the block.
    const int32_t version = 96 + data[0] % 44;
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    Engine engine;
    // Something recorded already, which a block that fails to load must leave alone.
    engine.formats.FindOrAdd("log");
    engine.formats.Get(0).FontHeight = 12;
    engine.formats.Get(0).Width = 60;
    engine.formats.Get(0).Height = 100;
    engine.Record(0);
    if (data[1] & 1)
        ReadMarks(engine, bytes, version);
    else
        Formats(engine, bytes, version);
    return 0;
}
