// Component events reaching the interpreter: input fed the way the window and --input feed it
// goes through the base list's input step, the component queues its event, and the handler page
// runs as a call with the event's arguments and the component as sender.
#include <gtest/gtest.h>

#include "app/engine.h"
#include "app/inputreplay.h"
#include "display/baselist.h"
#include "expr/values.h"
#include "support/mini_game.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

class EngineEventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::WriteMiniGame(dir_, 320, 240,
                            "VarNew clicks int\nVarNew at str\nVarNew who str\nVarNew keys str\n"
                            "Label top\n[nocontinue] Wait 1000000\nJump start.ksb :top\n");
        WritePage("click.ksb",
                  "Calc clicks = clicks + 1\nCalc at = @ParamStr[0] ++ \",\" ++ @ParamStr[1]\n"
                  "Calc who = @Sender\n");
        WritePage("key.ksb", "Calc keys = keys ++ @ParamStr[0] ++ \";\"\n");
        WritePage("reset.ksb", "Reset start.ksb 0\n");
        TEngineEnvironment environment;
        environment.media_roots = std::make_unique<platform::TFixedMediaRoots>();
        environment.paths = {dir_.path().string()};
        environment.seed = 0;
        engine_ = std::make_unique<TEngine>(std::move(environment));
        engine_->Activate();
        engine_->Advance(15);  // the start page declares its variables
    }

    void WritePage(const std::string& name, const std::string& listing) {
        TPage page(name);
        BuildPageFromListing(listing, page);
        std::string bytes;
        TByteWriter out(bytes);
        page.Save(out);
        dir_.Write(name, bytes);
    }

    // A visible control of the size given, on the active base.
    TKisoControl& Box(const std::string& name, int32_t left, int32_t top) {
        TKisoControl& box = *engine_->Bases()->CreateComponent(LT_BOX)->AsControl();
        box.SetName(name);
        box.SetLeft(left);
        box.SetTop(top);
        box.SetWidth(40);
        box.SetHeight(30);
        box.SetParent(&engine_->Bases()->ActiveBase());
        return box;
    }

    void SetHandler(TKisoObject& object, uint8_t id, const std::string& page) {
        auto value = NewParam(PT_STR);
        value->SetStr(page);
        SetPropertyById(object, id, *value);
    }

    void Run(const std::vector<TInputEvent>& events, int ticks) {
        TInputReplay replay(events);
        for (int i = 0; i < ticks; ++i) {
            replay.Apply(tick_, *engine_);
            engine_->Advance(15);
            ++tick_;
        }
    }

    std::string Str(const char* name) { return engine_->ParamMan().Find(name)->GetStr(); }
    int32_t Int(const char* name) { return engine_->ParamMan().Find(name)->GetInt(); }

    test::TempDir dir_;
    std::unique_ptr<TEngine> engine_;
    int tick_ = 1;
};

TEST_F(EngineEventsTest, AClickRunsTheHandlerWithThePointInTheControl) {
    TKisoControl& box = Box("button", 100, 50);
    SetHandler(box, PR_ONLBTNDOWN, "click.ksb");
    Run({{1, TInputEvent::Kind::Move, 110, 65},
         {2, TInputEvent::Kind::Down, TInputEvent::kLeft, 0},
         {3, TInputEvent::Kind::Up, TInputEvent::kLeft, 0}},
        4);
    EXPECT_EQ(Int("clicks"), 1);
    EXPECT_EQ(Str("at"), "10,15");
    EXPECT_EQ(Str("who"), "button");
    // A press outside every control reaches no handler.
    Run({{tick_, TInputEvent::Kind::Move, 5, 5},
         {tick_ + 1, TInputEvent::Kind::Down, TInputEvent::kLeft, 0}},
        3);
    EXPECT_EQ(Int("clicks"), 1);
    EXPECT_TRUE(engine_->Events().Entries().empty());
}

TEST_F(EngineEventsTest, KeysGoToTheFocusedControl) {
    TKisoControl& field = Box("field", 0, 0);
    SetHandler(field, PR_ONKEYDOWN, "key.ksb");
    auto on = NewParam(PT_INT);
    on->SetInt(1);
    SetPropertyById(field, PR_HANDLEKEY, *on);
    Run({{1, TInputEvent::Kind::Key, 0x41, 1}, {3, TInputEvent::Kind::Key, 0x41, 0}}, 4);
    EXPECT_EQ(engine_->ParamMan().Find("@ActiveCompo")->GetStr(), "field");
    EXPECT_EQ(Str("keys"), "65;");
}

// Without a window nothing is shown, but the base list still follows the cursor name.
TEST_F(EngineEventsTest, HeadlessTheCursorNameIsTracked) {
    TKisoControl& box = Box("button", 100, 50);
    auto name = NewParam(PT_STR);
    name->SetStr("hand.cur");
    SetPropertyById(box, PR_CURSOR, *name);
    Run({{1, TInputEvent::Kind::Move, 110, 65}}, 2);
    EXPECT_EQ(engine_->Bases()->CursorName(), "hand.cur");
    Run({{tick_, TInputEvent::Kind::Move, 5, 5}}, 2);
    EXPECT_EQ(engine_->Bases()->CursorName(), "");
}

// A selection component reports its choice where scripts read it.
TEST_F(EngineEventsTest, SelectionsReachSelStrAndSelIndex) {
    engine_->Bases()->select("area2", 2);
    EXPECT_EQ(engine_->ParamMan().Find("@SelStr")->GetStr(), "area2");
    EXPECT_EQ(engine_->ParamMan().Find("@SelIndex")->GetInt(), 2);
}

// The reset command starts the game over with no components left and a fresh pair of layers.
TEST_F(EngineEventsTest, ResetClearsTheComponentTree) {
    TKisoControl& box = Box("button", 100, 50);
    SetHandler(box, PR_ONLBTNDOWN, "reset.ksb");
    Box("other", 0, 0);
    const int32_t old_base = engine_->Bases()->ActiveBase().Handle();
    Run({{1, TInputEvent::Kind::Move, 110, 65},
         {2, TInputEvent::Kind::Down, TInputEvent::kLeft, 0}},
        4);
    EXPECT_EQ(engine_->Bases()->GetObjectCount(), 0);
    EXPECT_NE(engine_->Bases()->ActiveBase().Handle(), old_base);
    EXPECT_EQ(engine_->Bases()->ActiveBase().Width(), 320);
    EXPECT_TRUE(engine_->Events().Entries().empty());
}

}  // namespace
}  // namespace kiso
