// The message window: pages shown with typing and the events scripts see, text from text
// commands and its read marks and history, links, save data.
#include "display/mes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/cp932.h"
#include "base/errors.h"
#include "display/baselist.h"
#include "display/imagecontext.h"
#include "display_helpers.h"
#include "history/histories.h"
#include "history/readlist.h"
#include "platform/boxfont.h"
#include "text/fontpixels.h"
#include "text/markupsource.h"

namespace kiso {
namespace {

using testing::GetInt;
using testing::GetStr;
using testing::NewBox;
using testing::SetInt;
using testing::SetStr;

std::string Sjis(std::string_view utf8) {
    return Utf8ToCp932(utf8);
}

class FakeTexts : public ITextCommands {
  public:
    void Put(const std::string& page, int32_t command, const std::string& markup) {
        texts[{page, command}] = CompileMarkup({Sjis(markup)});
    }
    bool PageExists(std::string_view page) override {
        for (const auto& [key, text] : texts) {
            if (key.first == page) return true;
        }
        return false;
    }
    std::optional<std::string> TextStream(std::string_view page, int32_t command) override {
        const auto it = texts.find({std::string(page), command});
        return it == texts.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::map<std::pair<std::string, int32_t>, std::string> texts;
};

class MesTest : public ::testing::Test {
  protected:
    MesTest() {
        text_.glyphs = &glyphs_;
        context_.text = &text_;
        context_.texts = &texts_;
        context_.histories = &formats_;
        context_.reads = &reads_;
        context_.frame_elapsed_ms = 15;
        TImageContext::Attach(&list_, &context_);
        list_.SetSize(200, 120);
        mes_ = static_cast<TKisoMes*>(list_.CreateComponent(LT_MES));
        mes_->SetName("mes");
        mes_->SetParent(&list_.ActiveBase());
        mes_->SetLeft(10);
        mes_->SetTop(20);
        mes_->SetWidth(100);
        mes_->SetHeight(30);
        for (auto [id, handler] : {std::pair{PR_ONPLAYSTART, "start"},
                                   {PR_ONPLAYING, "typing"},
                                   {PR_ONPLAYEND, "end"},
                                   {PR_ONLINK, "link"},
                                   {PR_ONNOTIFY, "notify"}})
            SetStr(*mes_, id, handler);
        // Three pages of two 12-pixel rows in a window 30 high.
        texts_.Put("s.ksb", 3, "あいう<BR>えお<BR>かき<BR>くけ<BR>こさ<BR>しす");
    }
    ~MesTest() override { TImageContext::Attach(&list_, nullptr); }

    // Runs the window's updates; the events they queue are logged as "handler(arguments)" and,
    // as the interpreter would run them at once, taken out of the queue.
    void Updates(int count = 1) {
        for (int i = 0; i < count; ++i) {
            list_.Update();
            for (const TTimerData& event : list_.Events().Entries()) {
                if (event.handler == "onidle") continue;
                std::string args;
                for (const std::string& a : event.arguments)
                    args += (args.empty() ? "" : ",") + Cp932ToUtf8(a);
                log.push_back(event.handler + "(" + args + ")");
            }
            list_.Events().Clear();
        }
    }
    static std::string SaveOf(const TKisoBaseList& list) {
        std::string bytes;
        TByteWriter out(bytes);
        list.SaveToStream(out);
        return bytes;
    }
    // A save loaded into copy, with this engine, and its windows brought back as a game load
    // does; the window "mes" there.
    TKisoMes* LoadCopy(TKisoBaseList& copy, const std::string& saved) {
        TImageContext::Attach(&copy, &context_);
        TByteReader in(saved, "save");
        copy.LoadFromStream(in, 138);
        auto* loaded = static_cast<TKisoMes*>(copy.FindComponent("mes"));
        if (loaded) loaded->ReloadAfterLoad();
        return loaded;
    }
    // Updates until the page is typed; the log of it.
    std::vector<std::string> TypeOut() {
        log.clear();
        for (int i = 0; i < 50 && (log.empty() || log.back() != "end()"); ++i)
            Updates();
        return log;
    }

    platform::TBoxFont font_;
    TFontPixelManager glyphs_{&font_};
    TTextContext text_;
    FakeTexts texts_;
    TKisoHistoryFormatManager formats_{&text_};
    TKisoReadList reads_;
    TImageContext context_;
    TKisoBaseList list_;
    TKisoMes* mes_ = nullptr;
    std::vector<std::string> log;
};

TEST_F(MesTest, ANewTextStartsWithThePlayStartEventAndTypesAfterIt) {
    SetStr(*mes_, PR_TEXT, "");
    EXPECT_EQ(GetInt(*mes_, PR_COUNT), 0);
    EXPECT_TRUE(list_.Events().Entries().empty());

    SetStr(*mes_, PR_TEXT, "abc");
    ASSERT_EQ(list_.Events().Count(), 1u);
    EXPECT_EQ(list_.Events().Entries().front().arguments, TArrayString{"0"});
    // The handler has its update first; typing waits while it runs.
    list_.Update();
    list_.Update();
    EXPECT_EQ(GetInt(*mes_, PR_CARETX), 0);
    list_.Events().Clear();
    Updates(2);  // the page renders and typing starts a frame later
    EXPECT_EQ(log, (std::vector<std::string>{"typing(abc)"}));
    EXPECT_EQ(GetInt(*mes_, PR_PLAYING), 1);
    Updates(3);
    EXPECT_EQ(log, (std::vector<std::string>{"typing(abc)", "end()"}));
    EXPECT_EQ(GetInt(*mes_, PR_PLAYING), 0);
    EXPECT_EQ(GetInt(*mes_, PR_CARETX), 36);
    EXPECT_EQ(GetStr(*mes_, PR_TEXT), "abc");
}

TEST_F(MesTest, ATextCommandShowsItsPagesAndRecordsWhatWasRead) {
    formats_.Get(0).FontHeight = 12;  // a template: the history records in height mode
    formats_.Get(0).Width = 100;
    formats_.Get(0).Height = 400;
    mes_->ShowTextCommand("s.ksb", 3, true);
    EXPECT_EQ(GetInt(*mes_, PR_COUNT), 3);
    EXPECT_EQ(TypeOut(), (std::vector<std::string>{"start(0)", "typing(あいうえお)", "end()"}));
    EXPECT_TRUE(reads_.IsRead("s.ksb", 3, 0));
    EXPECT_EQ(GetInt(*mes_, PR_PLAYING), 1);  // not the last page
    SetInt(*mes_, PR_INDEX, 1);               // the page left is recorded
    EXPECT_EQ(formats_.Get(0).History.Total(), 24);
    SetInt(*mes_, PR_INDEX, 1);  // the same page again does nothing
    EXPECT_EQ(formats_.Get(0).History.Total(), 24);
    TypeOut();
    SetInt(*mes_, PR_INDEX, 2);
    TypeOut();
    EXPECT_EQ(GetInt(*mes_, PR_PLAYING), 0);
    // Past the last page the page stays shown, and a text command waiting on it goes on.
    EXPECT_TRUE(mes_->HoldsReader());
    SetInt(*mes_, PR_INDEX, 3);
    EXPECT_FALSE(mes_->HoldsReader());
    EXPECT_EQ(GetInt(*mes_, PR_INDEX), 2);
    EXPECT_EQ(GetInt(*mes_, PR_COUNT), 3);

    // The same command again: its first page has been read.
    mes_->ShowTextCommand("s.ksb", 3, true);
    EXPECT_EQ(TypeOut().front(), "start(1)");
    EXPECT_EQ(formats_.Get(0).History.Total(), 72);
    // Without recording nothing counts as read.
    mes_->ShowTextCommand("s.ksb", 3, false);
    EXPECT_EQ(TypeOut().front(), "start(0)");
}

TEST_F(MesTest, ACommandWithoutTextLeavesNoPages) {
    mes_->ShowTextCommand("missing.ksb", 0, true);
    EXPECT_EQ(GetInt(*mes_, PR_COUNT), 0);
    EXPECT_EQ(GetInt(*mes_, PR_INDEX), -1);
    EXPECT_TRUE(list_.Events().Entries().empty());
}

TEST_F(MesTest, ALinkClickSendsItsTextAndValueLines) {
    TKisoControl& below = NewBox(list_, "below", &list_.ActiveBase(), 0, 0, 200, 120);
    below.SetPriority(-1);
    mes_->SetPriority(1);
    list_.ActiveBase().SortChildren();
    SetStr(*mes_, PR_TEXT, Sjis("ab<A HREF=\"go\\nnow\">リンク</A>"));
    TKisoBase& base = list_.ActiveBase();
    base.mouse_x = 10 + 36 + 3;  // on ン
    base.mouse_y = 25;
    // While typing, nothing is highlighted and a click is an ordinary click.
    Updates(3);
    mes_->MouseMove(base.mouse_x, base.mouse_y);
    mes_->LButtonDown(base.mouse_x, base.mouse_y);
    EXPECT_TRUE(list_.Events().Entries().empty());
    TypeOut();
    mes_->MouseMove(base.mouse_x, base.mouse_y);
    mes_->LButtonDown(base.mouse_x, base.mouse_y);
    ASSERT_EQ(list_.Events().Count(), 1u);
    EXPECT_EQ(list_.Events().Entries().front().arguments,
              (TArrayString{Sjis("リンク"), "go", "now"}));
    list_.Events().Clear();
    // Capturing links, the window takes presses on its links only.
    SetInt(*mes_, PR_CAPTURELINK, 1);
    EXPECT_EQ(base.HitTest(base.mouse_x, base.mouse_y, {IM_NONE}), mes_);
    EXPECT_EQ(base.HitTest(10 + 3, 25, {IM_NONE}), &below);
    SetInt(*mes_, PR_CAPTURELINK, 0);
    EXPECT_EQ(base.HitTest(10 + 3, 25, {IM_NONE}), mes_);
}

TEST_F(MesTest, EventMarksReachTheNotifyHandlerLineByLine) {
    SetStr(*mes_, PR_TEXT, "a<EVENT VALUE=\"x\\ny\">b");
    EXPECT_EQ(TypeOut(), (std::vector<std::string>{"start(0)", "typing(a)", "notify(x,y)",
                                                   "typing(b)", "end()"}));
}

TEST_F(MesTest, SaveAndLoadMidTypingGiveBackTheSameWindow) {
    SetInt(*mes_, PR_TEXTDELAY, 256);
    mes_->ShowTextCommand("s.ksb", 3, true);
    Updates(6);
    const std::string saved = SaveOf(list_);
    TKisoBaseList copy;
    TKisoMes* loaded = LoadCopy(copy, saved);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->PageCount(), 3);
    EXPECT_EQ(GetInt(*loaded, PR_INDEX), 0);
    EXPECT_EQ(SaveOf(copy), saved);
    TImageContext::Attach(&copy, nullptr);
}

// A text whose markup fails is kept as written: a save holding it loads again.
TEST_F(MesTest, AWindowWhoseMarkupFailedStillLoads) {
    EXPECT_THROW(SetStr(*mes_, PR_TEXT, Sjis("はい<A>いいえ</A>")), EKisoError);
    const std::string saved = SaveOf(list_);
    TKisoBaseList copy;
    TKisoMes* loaded = LoadCopy(copy, saved);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->PageCount(), 0);
    EXPECT_EQ(SaveOf(copy), saved);
    TImageContext::Attach(&copy, nullptr);
}

}  // namespace
}  // namespace kiso
