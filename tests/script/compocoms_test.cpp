// The component commands over a real base list: creation with property lists, single
// properties, deletion, cabinets, the flip and the wait states of the waiting commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/bytestream.h"
#include "display/imagecontext.h"
#include "display/kitems.h"
#include "display/props.h"
#include "display/sound.h"
#include "script/pagelisting.h"
#include "script_fixture.h"
#include "support/fake_media.h"

namespace kiso::test {
namespace {

class CompoComsTest : public ScriptTest {
  protected:
    CompoComsTest() { host.bases->SetSize(640, 480); }

    void AddPage(const std::string& name, const std::string& listing) {
        TPage page(name);
        BuildPageFromListing(listing, page);
        std::string bytes;
        TByteWriter out(bytes);
        page.Save(out);
        pages.files[name] = bytes;
    }
    // A fresh interpreter, so that the page is not the one cached by an earlier run.
    void Run(const std::string& listing) {
        NewInterpreter();
        AddPage("main.ksb", listing);
        StartAt("main.ksb");
        Tick();
    }
    TKisoBaseList& Bases() { return *host.bases; }
    TKisoControl* Control(const std::string& name) {
        TKisoObject* object = Bases().FindComponent(name);
        return object ? object->AsControl() : nullptr;
    }
    TKisoControl& Box(const std::string& name, TKisoControl& parent) {
        TKisoControl& box = *Bases().CreateComponent(LT_BOX)->AsControl();
        box.SetName(name);
        box.SetParent(&parent);
        return box;
    }
    // The names of a container's children, sorted.
    static std::string Names(const TKisoControl& parent) {
        std::vector<std::string> names;
        for (const TKisoControl* child : parent.Children())
            names.push_back(child->Name());
        std::sort(names.begin(), names.end());
        std::string joined;
        for (const std::string& name : names)
            joined += (joined.empty() ? "" : ",") + name;
        return joined;
    }
    void StrGlobal(const std::string& name, const std::string& value) {
        bool created = false;
        params.Declare(name, PT_STR, vsGlobal, created).SetStr(value);
    }
};

TEST_F(CompoComsTest, CreationAppliesNameParentAndPosition) {
    Run("BoxNew name=\"p\" left=10 top=20\n"
        "BoxNew name=\"c\" parent=\"p\" left=5 top={2 + 3}\n"
        "ImgNew name=\"i\" parent=\"\" delay={250 * 2} left=1\n"
        "Timer name=\"t\"\n");
    TKisoControl* p = Control("p");
    TKisoControl* c = Control("c");
    TKisoControl* i = Control("i");
    ASSERT_TRUE(p && c && i);
    EXPECT_EQ(p->Parent(), &Bases().ActiveBase());
    EXPECT_EQ(c->Parent(), p);
    EXPECT_EQ(i->Parent(), &Bases().ActiveBase());
    EXPECT_EQ(p->Left(), 10);
    EXPECT_EQ(p->Top(), 20);
    EXPECT_EQ(c->Left(), 5);
    EXPECT_EQ(c->Top(), 5);
    EXPECT_EQ(i->Left(), 1);
    ASSERT_NE(Bases().FindComponent("t"), nullptr);
    EXPECT_EQ(Bases().FindComponent("t")->Kind(), LT_TIMER);
}

TEST_F(CompoComsTest, AKindWithoutAParentInItsSetStaysOffTheTree) {
    Run("props BoxNew name left\n"
        "BoxNew name=\"orphan\" left=7\n");
    TKisoControl* orphan = Control("orphan");
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->Parent(), nullptr);
    EXPECT_EQ(orphan->Left(), 7);
}

TEST_F(CompoComsTest, GetPropAndSetPropGoThroughTheDispatch) {
    Global("x");
    Global("w");
    Global("after");
    Run("BoxNew name=\"b\" left=3\n"
        "SetProp \"b\" PR_LEFT 40\n"
        "GetProp \"b\" PR_LEFT x\n"
        "GetProp \"\" PR_WIDTH w\n"
        "GetProp \"b\" PR_LEFT missing\n"
        "GetProp \"nobody\" PR_LEFT x\n"
        "SetProp \"b\" {} 99\n"
        "Calc after = 1\n");
    EXPECT_EQ(Control("b")->Left(), 40);
    EXPECT_EQ(Int("x"), 40);
    EXPECT_EQ(Int("w"), 640);  // an empty name reads the active base
    EXPECT_EQ(params.Find("missing"), nullptr);
    // The missing identifier fails that command only.
    EXPECT_EQ(Int("after"), 1);
}

// A property identifier is one byte: the commands cut the script's number to its low byte, as the
// functions of the same names do, so only a low byte above 162 is refused.
TEST_F(CompoComsTest, PropertyIdentifiersAreCutToTheirLowByte) {
    Global("x");
    Global("after");
    Run("BoxNew name=\"b\" left=3 top=4\n"
        "SetProp \"b\" {256 + PR_LEFT} 40\n"
        "GetProp \"b\" {512 + PR_LEFT} x\n"
        "SetProp \"b\" {-1} 50\n"
        "SetProp \"b\" {256 + PR_APPEARX} 60\n"
        "Calc after = 1\n");
    EXPECT_EQ(Control("b")->Left(), 40);
    EXPECT_EQ(Int("x"), 40);
    EXPECT_EQ(Control("b")->Top(), 4);
    EXPECT_EQ(Int("after"), 1);
}

// The bases answer to names too ("", 0x01, 0x01 "BASE0/1"), but deleting one would take the whole
// layer with it: a base is never released, keeps its name and its children.
TEST_F(CompoComsTest, DeletingABaseByNameDoesNothing) {
    Box("front", Bases().Base(0));
    Box("back", Bases().Base(1));
    StrGlobal("other", "\x01");
    StrGlobal("base0",
              "\x01"
              "BASE0");
    const std::string name0 = Bases().Base(0).Name();
    const std::string name1 = Bases().Base(1).Name();
    Run("ObjDel other\n"
        "ObjDel base0\n"
        "MovieStop other fade=0\n");
    Bases().Update();
    EXPECT_EQ(Bases().Base(0).Name(), name0);
    EXPECT_EQ(Bases().Base(1).Name(), name1);
    EXPECT_EQ(Names(Bases().Base(0)), "front");
    EXPECT_EQ(Names(Bases().Base(1)), "back");
}

TEST_F(CompoComsTest, ObjDelAndVarDel) {
    Global("v", 5);
    Run("BoxNew name=\"b\"\n"
        "ObjDel \"b\"\n"
        "ObjDel \"\"\n"
        "VarDel v\n");
    EXPECT_EQ(Bases().FindComponent("b"), nullptr);
    EXPECT_EQ(params.Find("v"), nullptr);
    const int32_t before = Bases().GetObjectCount();
    Bases().Update();
    EXPECT_EQ(Bases().GetObjectCount(), before - 1);
}

TEST_F(CompoComsTest, MenuOpensWhatItCreatesAndMenuCloseClosesIt) {
    Run("Menu name=\"m\" text=\"yes\" rowcount=1 delay=100\n"
        "MenuClose \"nobody\"\n"
        "MenuClose \"\"\n");
    TKisoObject* menu = Bases().FindComponent("m");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Kind(), LT_MENU);
    EXPECT_EQ(menu->GetPlayState(), 1);
    Run("MenuClose \"m\"\n");
    EXPECT_EQ(menu->GetPlayState(), 3);
}

TEST_F(CompoComsTest, FlipCarryModesSelectByTheLinesOfTheLists) {
    struct Case {
        int mode;
        std::string carried;  // on the new active base
        std::string left;     // on the old one
    };
    for (const Case& c : {Case{1, "a,b", "c"}, Case{0, "c", "a,b"}, Case{2, "", "a,b,c"}}) {
        Bases().Reset();
        Bases().SetActiveBase(0);
        params.ClearVariables();
        StrGlobal("list", "a\r\nb");
        TKisoControl& base0 = Bases().Base(0);
        for (const char* name : {"a", "b", "c"})
            Box(name, base0);
        NewInterpreter();
        Run("Flip 0 carry=" + std::to_string(c.mode) + " names=list names={}\n");
        EXPECT_EQ(Bases().Active(), 1) << "mode " << c.mode;
        EXPECT_EQ(Names(Bases().Base(1)), c.carried) << "mode " << c.mode;
        EXPECT_EQ(Names(Bases().Base(0)), c.left) << "mode " << c.mode;
    }
}

TEST_F(CompoComsTest, ATimedFlipHidesTheCarryingBehindASnapshotUntilItEnds) {
    Bases().Base(0).SetColor(0x336699);
    Box("a", Bases().Base(0));
    Box("b", Bases().Base(0));
    Run("Flip 0 ms=500 carry=1 names=\"a\"\n");
    TKisoControl* snapshot = Control(std::string("\x01\x01"));
    ASSERT_NE(snapshot, nullptr);
    const TCustomDIBX* still = snapshot->PictureSurface();
    ASSERT_NE(still, nullptr);
    const TCustomDIBX& screen = *Bases().Base(0).GetSurface();
    EXPECT_EQ(still->GetPixel(3, 3), screen.ColorToPixel(0x336699));
    EXPECT_NE(still->GetPixel(3, 3), 0u);
    EXPECT_EQ(snapshot->Parent(), &Bases().Base(0));
    EXPECT_EQ(snapshot->Width(), 640);
    EXPECT_EQ(snapshot->Height(), 480);
    EXPECT_EQ(snapshot->IgnoreMouse(), IM_ALL);
    EXPECT_EQ(Control("a")->Parent(), &Bases().Base(1));
    EXPECT_EQ(Bases().Active(), 0);
    Tick(2);
    EXPECT_EQ(Bases().Active(), 1);
    EXPECT_EQ(Control(std::string("\x01\x01")), nullptr);
    EXPECT_TRUE(Bases().IsReleasePending(*snapshot));
}

// A flip begun while another one runs renames the first snapshot; both go at the finish.
TEST_F(CompoComsTest, AnOverlappingFlipsOlderSnapshotGoesToo) {
    Box(std::string("\x01\x01"), Bases().Base(0));
    TKisoObject* older = Bases().FindComponent(std::string("\x01\x01"));
    Run("Flip 0 ms=500 carry=2\n");
    EXPECT_EQ(older->Name().substr(0, 3), "\x01\x01_");
    Tick(2);
    EXPECT_TRUE(Bases().IsReleasePending(*older));
    EXPECT_EQ(Bases().FindComponent(std::string("\x01\x01")), nullptr);
}

TEST_F(CompoComsTest, TheCommandAfterAFlipRunsOnTheExpectedFrame) {
    struct Case {
        std::string flip;
        int frame;  // the tick in which the next command runs
    };
    for (const Case& c :
         {Case{"Flip 0 ms=500", 3}, Case{"[nocontinue] Flip 0 ms=500", 4}, Case{"Flip 0", 3},
          Case{"Flip 40 carry=2", 1}, Case{"[nocontinue] Flip 0 carry=2", 2}}) {
        params.ClearVariables();
        Global("frame");
        Global("after");
        Global("active");
        NewInterpreter();
        AddPage("main.ksb", c.flip + "\nCalc after = frame\n");
        StartAt("main.ksb");
        const int32_t active = Bases().Active();
        for (int f = 1; f <= 5; ++f) {
            params.Find("frame")->SetInt(f);
            Tick();
        }
        EXPECT_EQ(Int("after"), c.frame) << c.flip;
        EXPECT_EQ(Bases().Active(), active ^ 1) << c.flip;
    }
}

// With a frame to compose into, a flip with a transition kind waits until the transition's
// duration has passed, stepping its elapsed time every frame; the kind is the value's low byte
// and kinds above 38 are none.
TEST_F(CompoComsTest, AFlipWithATransitionWaitsItsDuration) {
    struct Case {
        std::string flip;
        int frame;  // the tick in which the next command runs
    };
    TDIBX frame(640, 480, 32);
    Bases().SetFrameSurface(&frame);
    for (const Case& c : {Case{"Flip 12 ms=100", 9}, Case{"Flip 268 ms=100", 9},
                          Case{"Flip 12 ms=1", 3}, Case{"Flip 39 ms=100", 3}}) {
        params.ClearVariables();
        Global("frame");
        Global("after");
        NewInterpreter();
        AddPage("main.ksb", c.flip + "\nCalc after = frame\n");
        StartAt("main.ksb");
        const int32_t active = Bases().Active();
        for (int f = 1; f <= 10; ++f) {
            params.Find("frame")->SetInt(f);
            Tick();
            // Frame 1 begins the flip, frame 2 starts its clock, frame 3 is 15 ms into it.
            if (f == 3 && c.frame > 3) {
                EXPECT_EQ(Bases().Transition()->Elapsed(), 15) << c.flip;
            }
        }
        EXPECT_EQ(Int("after"), c.frame) << c.flip;
        EXPECT_EQ(Bases().Active(), active ^ 1) << c.flip;
        EXPECT_EQ(Bases().Transition(), nullptr) << c.flip;
    }
}

TEST_F(CompoComsTest, AFlipHandsItsReverseParametersAndRuleImageToTheTransition) {
    TDIBX frame(640, 480, 32);
    Bases().SetFrameSurface(&frame);
    Run("Flip 19 ms=300 reverse=1 param0=7 param1=-9 rule=\"rule.brm\"\n");
    const TCustomWipe* wipe = Bases().Transition();
    ASSERT_NE(wipe, nullptr);
    EXPECT_TRUE(wipe->Reverse());
    EXPECT_EQ(wipe->Duration(), 300);
    // Kind 19 is a mask kind: parameter 1 is held at 1.
    EXPECT_EQ(wipe->GetParam(0), 7);
    EXPECT_EQ(wipe->GetParam(1), 1);
    EXPECT_EQ(wipe->RuleName(), "rule.brm");
    // While it runs the active base draws into its own surface; the transition owns the frame.
    EXPECT_EQ(Bases().ActiveBase().GetSurface(), &Bases().ActiveBase().OwnSurface());
}

TEST_F(CompoComsTest, DiscardOldKeepsCabinetsUnlessAFullResetAbortsTheFlip) {
    for (bool reset : {false, true}) {
        Bases().Reset();
        Bases().SetActiveBase(0);
        params.ClearVariables();
        NewInterpreter();
        Box("old", Bases().Base(0));
        TKisoControl& cabinet = *Bases().CreateComponent(LT_CABINET)->AsControl();
        cabinet.SetName("cab");
        cabinet.SetParent(&Bases().Base(0));
        AddPage("h.ksb", "PCReset idle.ksb 0 full=1\n");
        AddPage("idle.ksb", "Calc idle = 1\n");
        Run("Flip 0 ms=500 discard=1\n");
        if (reset) Post("h.ksb");
        Tick(3);
        EXPECT_EQ(Bases().Active(), 1) << reset;
        EXPECT_EQ(Bases().FindComponent("old"), nullptr) << reset;
        EXPECT_EQ(Bases().FindComponent("cab") == nullptr, reset) << reset;
    }
}

TEST_F(CompoComsTest, CabinetsParkAndReturnTheSelectedChildren) {
    Bases().SetActiveBase(1);  // the back base is base 0
    for (const char* name : {"a", "b", "c"})
        Box(name, Bases().Base(0));
    Run("SaveCabinet name=\"cab\" mode=0 item=\"a\" item=\"b\"\n");
    TKisoControl* cab = Control("cab");
    ASSERT_NE(cab, nullptr);
    EXPECT_TRUE(cab->IsCabinet());
    EXPECT_EQ(Names(*cab), "a,b");
    EXPECT_EQ(Names(Bases().Base(0)), "c,cab");

    Run("LoadCabinet name=\"cab\" mode=1 item=\"a\"\n");
    EXPECT_EQ(Names(*cab), "a");
    EXPECT_EQ(Names(Bases().Base(0)), "b,c,cab");
    Run("LoadCabinet name=\"cab\" mode=1\n");
    EXPECT_EQ(Control("cab"), nullptr);  // emptied: released
    EXPECT_EQ(Names(Bases().Base(0)), "a,b,c");
}

TEST_F(CompoComsTest, SavingIntoANameHeldByAnotherKindRenamesThatComponent) {
    Bases().SetActiveBase(1);
    Box("cab", Bases().Base(0));
    Box("x", Bases().Base(0));
    Run("SaveCabinet name=\"cab\" mode=0 item=\"x\"\n");
    TKisoControl* cab = Control("cab");
    ASSERT_NE(cab, nullptr);
    EXPECT_TRUE(cab->IsCabinet());
    EXPECT_EQ(Names(*cab), "x");
    EXPECT_EQ(Names(Bases().Base(0)), "cab,cab_2");

    // Nothing selected: the new cabinet goes again at once.
    Run("SaveCabinet name=\"empty\" mode=0 item=\"nobody\"\n");
    EXPECT_EQ(Control("empty"), nullptr);
}

// The media commands over sounds with recording items, the frames running the components too.
class MediaComsTest : public CompoComsTest {
  protected:
    MediaComsTest() {
        context_.add_media = [this](std::string_view) -> TDMediaItem* { return media_.Add(2000); };
        context_.ensure_file = [](std::string_view name) { return name != "gone.ogg"; };
        context_.file_exists = context_.ensure_file;
        context_.frame_elapsed_ms = host.delta;
        TImageContext::Attach(&Bases(), &context_);
    }
    ~MediaComsTest() override { Bases().Reset(); }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Tick();
            context_.tick_count = static_cast<uint32_t>(host.tick);
            Bases().Update();
        }
    }
    TKisoSound* Sound(const std::string& name) {
        TKisoObject* object = Bases().FindComponent(name);
        return object && object->Kind() == LT_SOUND ? static_cast<TKisoSound*>(object) : nullptr;
    }

    std::vector<std::string> log_;
    TFakeManager media_{log_};
    TImageContext context_;
};

// The sound command starts what it made: fading in with a fade time, else at once.
TEST_F(MediaComsTest, SoundsStartAfterTheirList) {
    Run("Sound name=\"bgm\" source=\"a.ogg\" delay=500 repeat=1\n"
        "Sound name=\"se\" source=\"b.ogg\" volume=500\n"
        "Sound name=\"none\" source=\"gone.ogg\"\n");
    ASSERT_TRUE(Sound("bgm") && Sound("se") && Sound("none"));
    EXPECT_EQ(Sound("bgm")->GetPlayState(), 1);
    EXPECT_EQ(Sound("se")->GetPlayState(), 0);
    EXPECT_TRUE(Sound("se")->Item()->IsPlaying());
    EXPECT_EQ(Sound("se")->Item()->GetVolume(), -2500);
    EXPECT_EQ(Sound("none")->Item(), nullptr);
    EXPECT_EQ(media_.Count(), 2);
}

TEST_F(MediaComsTest, MediaPlayStartsASoundAgain) {
    Run("Sound name=\"se\" source=\"a.ogg\"\n");
    static_cast<TFakeItem*>(Sound("se")->Item())->position = 1500;
    Run("MediaPlay \"se\"\nMediaPlay\nMediaPlay \"nobody\"\n");
    EXPECT_EQ(Sound("se")->Item()->GetPosition(), 0);
}

// A media stop with a fade fades the sound out under its system name and waits, by handle,
// until the fade has ended and the sound is gone.
TEST_F(MediaComsTest, MovieStopFadesOutAndWaitsForTheEnd) {
    Global("after");
    Run("Sound name=\"bgm\" source=\"a.ogg\"\n"
        "MovieStop \"bgm\" fade=300 wait=1\n"
        "Calc after = 1\n");
    EXPECT_EQ(Bases().FindComponent("bgm"), nullptr);
    TKisoSound* scrap = Sound("\x01SCRAP_bgm");
    ASSERT_NE(scrap, nullptr);
    EXPECT_EQ(scrap->GetPlayState(), 3);
    EXPECT_EQ(GetPropertyById(*scrap, PR_DELAY).i, 300);
    int frames = 0;
    while (Int("after") == 0 && frames < 100) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(Sound("\x01SCRAP_bgm"), nullptr);
    EXPECT_EQ(media_.Count(), 0);
    // The fade's first step, its 300 ms (the last frame releases the sound), then the frame in
    // which the wait ends.
    EXPECT_EQ(frames, 1 + 300 / host.delta + 1);
}

TEST_F(MediaComsTest, MovieStopLeavesStoppedAndMissingSoundsAlone) {
    Global("after");
    Run("Sound name=\"stopped\" source=\"a.ogg\"\n"
        "SetProp \"stopped\" PR_SOURCE \"b.ogg\"\n"
        "Sound name=\"lost\" source=\"gone.ogg\"\n"
        "MovieStop \"stopped\" fade=300 wait=1\n"
        "MovieStop \"lost\" fade=300 wait=1\n"
        "Calc after = 1\n");
    EXPECT_EQ(Int("after"), 1);
    EXPECT_EQ(Sound("stopped")->GetPlayState(), 2);
    EXPECT_NE(Sound("lost"), nullptr);
    // Without a fade, stopped and released whatever its state.
    Run("MovieStop \"lost\"\n");
    Frame();
    EXPECT_EQ(Sound("lost"), nullptr);
}

TEST_F(MediaComsTest, PropMotionMakesAMotionOfItsFields) {
    Global("after");
    Run("BoxNew name=\"b\" left=20\n"
        "PropMotion \"m\" target=\"b\" property=PR_LEFT end=120 ms=100 type=MT_DEC\n"
        "PropMotion \"held\" target=\"b\" property=PR_TOP end=50 ms=100 paused=1\n"
        "PropMotion \"bad\" target=\"b\" end=50\n"
        "Calc after = 1\n");
    EXPECT_EQ(Int("after"), 1);
    ASSERT_NE(Bases().FindComponent("m"), nullptr);
    EXPECT_EQ(Bases().FindComponent("m")->Kind(), LT_PROPMOTION);
    EXPECT_EQ(GetPropertyById(*Bases().FindComponent("held"), PR_PAUSED).i, 1);
    // Made before the identifier failed, the bad one stays until its first update.
    ASSERT_NE(Bases().FindComponent("bad"), nullptr);
    Frame(8);
    EXPECT_EQ(Control("b")->Left(), 120);
    EXPECT_EQ(Control("b")->Top(), 0);
    EXPECT_EQ(Bases().FindComponent("m"), nullptr);
    EXPECT_EQ(Bases().FindComponent("bad"), nullptr);
    EXPECT_NE(Bases().FindComponent("held"), nullptr);
}

// Saves the interpreter mid-wait and loads it into a fresh one.
class WaitStateTest : public CompoComsTest {
  protected:
    void SaveAndReload() {
        std::string block;
        TByteWriter out(block);
        cm->SaveState(out);
        NewInterpreter();
        TByteReader in(block, "interpreter");
        cm->LoadState(in, 138);
        EXPECT_EQ(in.Remaining(), 0u);
    }
};

TEST_F(WaitStateTest, AFlipResumesWithItsFlags) {
    Box("old", Bases().Base(0));
    Global("after");
    Run("Flip 0 ms=500 discard=1 uninterruptible=1\nCalc after = 1\n");
    SaveAndReload();
    EXPECT_TRUE(cm->CurrentPage()->Command(0).IsUninterruptible());
    // The state is not saved: the loaded flip passes through its frames again.
    Tick(2);
    EXPECT_EQ(Int("after"), 0);
    Tick();
    EXPECT_EQ(Int("after"), 1);
    EXPECT_EQ(Bases().FindComponent("old"), nullptr);  // discard-old came back
}

TEST_F(WaitStateTest, MovieStopWaitsForItsTargetAcrossASave) {
    Box("m", Bases().ActiveBase());
    AddPage("main.ksb", "MovieStop \"m\" fade=300 wait=1\n");
    StartAt("main.ksb");
    TCommand& stop = cm->CurrentPage()->Command(0);
    std::string state;
    TByteWriter out(state);
    WriteSaveTag(out);
    out.WriteString("m");
    out.WriteBool(true);
    out.WriteBool(true);
    TByteReader in(state, "state");
    stop.LoadState(in, *cm);
    EXPECT_TRUE(stop.IsUninterruptible());
    EXPECT_TRUE(stop.YieldsAfter());
    std::string again;
    TByteWriter out_again(again);
    stop.SaveState(out_again, *cm);
    EXPECT_EQ(again, state);

    int32_t pc = 0;
    stop.Execute(*cm, pc);
    EXPECT_EQ(pc, 0);
    Bases().Release(*Bases().FindComponent("m"));
    stop.Execute(*cm, pc);
    EXPECT_EQ(pc, 1);
    std::string gone;
    TByteWriter out_gone(gone);
    stop.SaveState(out_gone, *cm);
    EXPECT_EQ(gone.substr(7, 4), std::string(4, '\0'));  // the name is empty
}

TEST_F(WaitStateTest, AMovieStopWithoutFadeReleasesAtOnceAndNeverWaits) {
    Global("after");
    Box("m", Bases().ActiveBase());
    Run("MovieStop \"m\" fade=0 wait=1\nCalc after = 1\n");
    EXPECT_EQ(Bases().FindComponent("m"), nullptr);
    EXPECT_EQ(Int("after"), 1);
}

// Message windows keep no pages yet, so a wait on one ends at once; the window is still
// resolved by name, kept by handle and written back by name.
TEST_F(WaitStateTest, TextInsKeepsItsWindowByHandleAndMovesOnWithoutPages) {
    Global("after");
    Run("MesNew name=\"mes\"\n"
        "BoxNew name=\"box\"\n"
        "TextIns hex:41 window=\"mes\" wait=1\n"
        "Calc after = 1\n");
    EXPECT_EQ(Int("after"), 1);

    TCommand& insert = cm->GetPage("main.ksb", false).Command(2);
    for (const char* window : {"mes", "box", ""}) {
        std::string state;
        TByteWriter out(state);
        WriteSaveTag(out);
        out.WriteString(window);
        out.WriteBool(true);
        out.WriteBool(true);
        TByteReader in(state, "state");
        insert.LoadState(in, *cm);
        EXPECT_TRUE(insert.IsUninterruptible());
        EXPECT_TRUE(insert.YieldsAfter());
        std::string again;
        TByteWriter out_again(again);
        insert.SaveState(out_again, *cm);
        TByteReader back(again, "state");
        EXPECT_EQ(ReadSaveTag(back), 100);
        // Only a message window is a target.
        EXPECT_EQ(back.ReadString(), std::string(window) == "mes" ? "mes" : "") << window;
        int32_t pc = 2;
        insert.Execute(*cm, pc);
        EXPECT_EQ(pc, 3) << window;
    }
}

// Only an insert that finds its window takes the wait flag; one that finds none keeps the flag of
// its last run, and with it whether it yields.
TEST_F(WaitStateTest, TextInsWithoutAWindowKeepsTheWaitFlagOfItsLastRun) {
    StrGlobal("w", "mes");
    Global("flag", 1);
    Run("MesNew name=\"mes\"\n"
        "TextIns hex:41 window=w wait=flag\n");
    TCommand& insert = cm->GetPage("main.ksb", false).Command(1);
    EXPECT_TRUE(insert.YieldsAfter());
    params.Find("w")->SetStr("nobody");
    params.Find("flag")->SetInt(0);
    insert.Begin(*cm);
    EXPECT_TRUE(insert.YieldsAfter());
    params.Find("w")->SetStr("mes");
    insert.Begin(*cm);
    EXPECT_FALSE(insert.YieldsAfter());
}

}  // namespace
}  // namespace kiso::test
