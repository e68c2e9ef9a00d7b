// Mouse, keys, focus and the event queue, driven through what the window feeds.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "display/baselist.h"
#include "display/kitems.h"
#include "display_helpers.h"

namespace kiso {
namespace {

using testing::NewBox;
using testing::SetInt;
using testing::SetStr;

constexpr uint8_t kHandlers[] = {PR_ONMOUSEMOVE, PR_ONMOUSEIN,  PR_ONMOUSEOUT, PR_ONLBTNDOWN,
                                 PR_ONLBTNUP,    PR_ONRBTNDOWN, PR_ONRBTNUP,   PR_ONWHEELDOWN,
                                 PR_ONWHEELUP,   PR_ONKEYDOWN,  PR_ONKEYUP,    PR_ONKEYREPEAT,
                                 PR_ONFOCUSIN,   PR_ONFOCUSOUT, PR_ONIDLE};

// A base list of 100 x 100 with helpers to feed it and read what it queued.
class Scene {
  public:
    Scene() { list.SetSize(100, 100); }

    // A box under parent with every input handler set.
    TKisoControl& Listener(const std::string& name, TKisoControl* parent, int32_t left, int32_t top,
                           int32_t width, int32_t height) {
        TKisoControl& control = NewBox(list, name, parent, left, top, width, height);
        for (uint8_t id : kHandlers)
            SetStr(control, id, "page");
        return control;
    }

    // One input step; the events it queued, emptying the queue as the interpreter would.
    std::vector<std::string> Step(int32_t elapsed_ms = 15) {
        list.ProcessInput(elapsed_ms);
        return Drain();
    }

    // The queue as "NAME EVENT args" lines ("-" for no component), emptied.
    std::vector<std::string> Drain() {
        std::vector<std::string> log;
        for (const TTimerData& e : list.Events().Entries()) {
            const TKisoObject* object = list.Resolve(e.component);
            std::string line = (object ? object->Name() : std::string("-")) + " " +
                               std::string(PropInfo(e.id).constant).substr(5);
            for (size_t i = 0; i < e.arguments.size(); ++i)
                line += (i == 0 ? " " : ",") + e.arguments[i];
            log.push_back(line);
        }
        list.Events().Clear();
        return log;
    }

    TKisoBaseList list;
};

using Log = std::vector<std::string>;

// Only the lines of events whose name contains part.
Log Only(const Log& log, const std::string& part) {
    Log out;
    for (const std::string& line : log) {
        const size_t space = line.find(' ');
        if (line.find(part, space) != std::string::npos) out.push_back(line);
    }
    return out;
}

TEST(Mouse, IgnoreMouseModesOverAControlBeneath) {
    struct Case {
        uint8_t mode;
        const char* hover;
        const char* left;
        const char* right;
    };
    // T lies over U and covers it exactly.
    const Case cases[] = {
        {IM_NONE, "T", "T", "T"},   {IM_ALL, "U", "U", "U"},    {IM_CLICK, "T", "U", "U"},
        {IM_LCLICK, "T", "U", "T"}, {IM_RCLICK, "T", "T", "U"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        Scene s;
        s.Listener("U", &s.list.Base(0), 10, 10, 40, 40);
        TKisoControl& top = s.Listener("T", &s.list.Base(0), 10, 10, 40, 40);
        SetInt(top, PR_PRIORITY, 1);
        SetInt(top, PR_IGNOREMOUSE, c.mode);
        const std::string hover = c.hover, left = c.left, right = c.right;

        s.list.MouseMoveTo(20, 25);
        EXPECT_EQ(Only(s.Step(), "MOUSEIN"), Log{hover + " MOUSEIN"});

        s.list.MouseDown(0);
        EXPECT_EQ(Only(s.Step(), "BTN"), Log{left + " LBTNDOWN 10,15"});
        s.list.MouseUp();
        EXPECT_EQ(Only(s.Step(), "BTN"), Log{left + " LBTNUP 10,15"});
        s.Step();

        s.list.MouseDown(1);
        EXPECT_EQ(Only(s.Step(), "BTN"), Log{right + " RBTNDOWN 10,15"});
        s.list.MouseUp();
        EXPECT_EQ(Only(s.Step(), "BTN"), Log{right + " RBTNUP 10,15"});
        s.Step();

        s.list.Wheel(true);
        EXPECT_EQ(Only(s.Step(), "WHEEL"), Log{hover + " WHEELDOWN"});
        s.list.Wheel(false);
        EXPECT_EQ(Only(s.Step(), "WHEEL"), Log{hover + " WHEELUP"});
    }
}

TEST(Mouse, ChildrenOfAMouseTransparentControlAreStillHit) {
    Scene s;
    TKisoControl& glass = s.Listener("G", &s.list.Base(0), 10, 10, 40, 40);
    SetInt(glass, PR_IGNOREMOUSE, IM_ALL);
    s.Listener("K", &glass, 5, 5, 10, 10);
    s.list.MouseMoveTo(16, 16);
    s.list.MouseDown(0);
    EXPECT_EQ(s.Step(), (Log{"K LBTNDOWN 1,1", "K MOUSEIN", "K MOUSEMOVE 1,1"}));
    s.list.MouseUp();
    EXPECT_EQ(s.Step(), Log{"K LBTNUP 1,1"});
    s.list.MouseMoveTo(40, 40);
    s.list.MouseDown(0);
    EXPECT_EQ(s.Step(), (Log{"K MOUSEOUT"}));
}

TEST(Mouse, BasesRaiseNoButtonEvents) {
    Scene s;
    for (uint8_t id : kHandlers)
        SetStr(s.list.Base(0), id, "page");
    s.list.MouseMoveTo(50, 50);
    s.Step();
    s.list.MouseDown(0);
    EXPECT_EQ(Only(s.Step(), "BTN"), Log{});
    s.list.MouseUp();
    EXPECT_EQ(Only(s.Step(), "BTN"), Log{});
    s.list.MouseDown(1);
    EXPECT_EQ(Only(s.Step(), "BTN"), Log{});
}

TEST(Mouse, CaptureKeepsTheControlUntilTheRelease) {
    Scene s;
    s.Listener("A", &s.list.Base(0), 0, 0, 20, 20);
    s.Listener("B", &s.list.Base(0), 40, 0, 20, 20);
    Log log;
    auto step = [&] {
        for (const std::string& line : s.Step())
            log.push_back(line);
    };
    s.list.MouseMoveTo(5, 5);
    step();
    s.list.MouseDown(0);
    step();
    s.list.MouseMoveTo(45, 5);
    step();
    s.list.MouseMoveTo(46, 6);
    step();
    s.list.MouseUp();
    step();
    step();
    EXPECT_EQ(log, (Log{"A MOUSEIN", "A MOUSEMOVE 5,5", "A LBTNDOWN 5,5", "A MOUSEMOVE 45,5",
                        "A MOUSEMOVE 46,6", "A LBTNUP 46,6", "A MOUSEOUT", "B MOUSEIN",
                        "B MOUSEMOVE 6,6"}));
}

TEST(Mouse, ACapturingControlThatGoesAwayLetsGo) {
    Scene s;
    TKisoControl& a = s.Listener("A", &s.list.Base(0), 0, 0, 20, 20);
    s.Listener("B", &s.list.Base(0), 40, 0, 20, 20);
    s.list.MouseMoveTo(5, 5);
    s.list.MouseDown(1);
    EXPECT_EQ(Only(s.Step(), "BTN"), Log{"A RBTNDOWN 5,5"});
    s.list.MouseMoveTo(45, 5);
    s.Step();
    s.list.Release(a);
    s.list.MouseUp();
    EXPECT_EQ(s.Step(), (Log{"B MOUSEIN", "B MOUSEMOVE 5,5"}));
}

TEST(Mouse, MouseMoveIsRaisedOnceWhileQueued) {
    Scene s;
    s.Listener("A", &s.list.Base(0), 0, 0, 50, 50);
    s.list.MouseMoveTo(1, 1);
    s.list.ProcessInput(15);
    s.list.MouseMoveTo(2, 2);
    s.list.ProcessInput(15);
    EXPECT_EQ(s.Drain(), (Log{"A MOUSEIN", "A MOUSEMOVE 1,1"}));
    s.list.MouseMoveTo(3, 3);
    EXPECT_EQ(s.Step(), (Log{"A MOUSEMOVE 3,3"}));
}

// The frames (0 = the frame of the press) on which a key held from just before frame 0 gives
// ONKEYREPEAT: the press itself, then each repeat, due 300 ms after the press and every 50 ms
// after that. A repeat is noticed by the first input step whose clock has reached it, the clock
// standing at frame_ms * (k + 1) after step k, and reaches the control at the next step.
std::set<int> PredictedRepeatFrames(int frame_ms, int frames) {
    std::set<int> predicted = {0};
    for (int due = 300;; due += 50) {
        int noticed = 0;
        while (frame_ms * (noticed + 1) < due)
            ++noticed;
        if (noticed + 1 >= frames) break;
        predicted.insert(noticed + 1);
    }
    return predicted;
}

TEST(Keys, HeldKeyRepeatsOnThePredictedFrames) {
    Scene s;
    TKisoControl& f = s.Listener("F", &s.list.Base(0), 50, 50, 10, 10);
    SetInt(f, PR_HANDLEKEY, 1);
    EXPECT_EQ(s.Step(), Log{"F FOCUSIN"});

    constexpr int kFrames = 67;  // 1005 ms
    s.list.SetKeyState(65, true);
    s.list.SetKeyPushed(65);
    std::set<int> down, repeat, repeated;
    for (int frame = 0; frame < kFrames; ++frame) {
        for (const std::string& line : s.Step()) {
            if (line == "F KEYDOWN 65")
                down.insert(frame);
            else if (line == "F KEYREPEAT 65")
                repeat.insert(frame);
            else
                ADD_FAILURE() << frame << ": " << line;
        }
        if (s.list.WasKeyRepeated(65)) repeated.insert(frame);
        EXPECT_EQ(s.list.WasKeyPushed(65), frame == 0) << frame;
        EXPECT_TRUE(s.list.IsKeyDown(65));
    }
    EXPECT_EQ(down, std::set<int>{0});
    const std::set<int> predicted = PredictedRepeatFrames(15, kFrames);
    EXPECT_EQ(predicted,
              (std::set<int>{0, 20, 24, 27, 30, 34, 37, 40, 44, 47, 50, 54, 57, 60, 64}));
    EXPECT_EQ(repeat, predicted);
    EXPECT_EQ(repeated, predicted);

    // The repeat that fell due at 1000 ms was noticed before the release and still arrives.
    ASSERT_TRUE(PredictedRepeatFrames(15, kFrames + 1).contains(kFrames));
    s.list.SetKeyState(65, false);
    EXPECT_EQ(s.Step(), (Log{"F KEYREPEAT 65", "F KEYUP 65"}));
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_EQ(s.Step(), Log{});
    EXPECT_FALSE(s.list.IsKeyDown(65));
}

TEST(Keys, OnlyTheFocusedControlWithHandleKeyHearsKeys) {
    Scene s;
    s.Listener("A", &s.list.Base(0), 50, 50, 10, 10);
    s.list.SetKeyState(13, true);
    EXPECT_EQ(s.Step(), Log{});
    s.list.SetKeyState(13, false);
    s.Step();

    // A base that takes keys stays silent.
    for (uint8_t id : kHandlers)
        SetStr(s.list.Base(0), id, "page");
    SetInt(s.list.Base(0), PR_HANDLEKEY, 1);
    s.Step();
    EXPECT_EQ(s.list.Focused(), &s.list.Base(0));
    s.list.SetKeyState(13, true);
    s.list.SetKeyState(300, true);  // not a key code
    EXPECT_EQ(s.Step(), Log{});
    EXPECT_FALSE(s.list.IsKeyDown(300));
}

TEST(Focus, InOutAndTheRulesThatMoveIt) {
    Scene s;
    TKisoControl& a = s.Listener("A", &s.list.Base(0), 0, 0, 10, 10);
    TKisoControl& b = s.Listener("B", &s.list.Base(0), 20, 0, 10, 10);
    s.list.MouseMoveTo(90, 90);
    SetInt(a, PR_HANDLEKEY, 1);
    SetInt(b, PR_HANDLEKEY, 1);
    // The topmost control that takes keys.
    EXPECT_EQ(s.Step(), Log{"B FOCUSIN"});

    // A click moves it.
    s.list.MouseMoveTo(5, 5);
    s.list.MouseDown(0);
    EXPECT_EQ(Only(s.Step(), "FOCUS"), (Log{"B FOCUSOUT", "A FOCUSIN"}));
    s.list.MouseUp();
    s.Step();

    // Hiding the focused control drops the focus without an event.
    SetInt(a, PR_VISIBLE, 0);
    EXPECT_EQ(s.list.Focused(), nullptr);
    EXPECT_EQ(Only(s.Step(), "FOCUS"), Log{"B FOCUSIN"});

    // Turning HANDLEKEY off on the focused control moves the focus on at the next step.
    SetInt(a, PR_VISIBLE, 1);
    SetInt(b, PR_HANDLEKEY, 0);
    EXPECT_EQ(s.list.Focused(), &b);
    EXPECT_EQ(Only(s.Step(), "FOCUS"), (Log{"B FOCUSOUT", "A FOCUSIN"}));

    // Moving the focused control to the back base drops the focus.
    SetInt(b, PR_HANDLEKEY, 1);
    SetStr(a, PR_PARENT, "\x01");
    EXPECT_EQ(s.list.Focused(), nullptr);
    EXPECT_EQ(Only(s.Step(), "FOCUS"), Log{"B FOCUSIN"});
    SetStr(a, PR_PARENT, "");

    // A focused control that loses its name says nothing when the focus leaves it.
    s.list.ScheduleRelease(b);
    s.list.MouseDown(0);
    EXPECT_EQ(Only(s.Step(), "FOCUS"), Log{"A FOCUSIN"});
    s.list.MouseUp();
    s.list.Update();
    s.Drain();

    // Destroying the focused control says nothing either.
    s.list.Release(a);
    EXPECT_EQ(s.list.Focused(), nullptr);
    EXPECT_EQ(s.Step(), Log{});
    EXPECT_TRUE(s.list.Events().Entries().empty());
}

TEST(Events, IdleOnceWhileQueuedOrRunning) {
    Scene s;
    TKisoControl& a = s.Listener("A", &s.list.Base(0), 0, 0, 10, 10);
    TKisoControl& cabinet = *s.list.CreateComponent(LT_CABINET)->AsControl();
    cabinet.SetParent(&s.list.Base(0));
    s.Listener("C", &cabinet, 0, 0, 10, 10);
    s.list.Update();
    s.list.Update();
    ASSERT_EQ(s.list.Events().Count(), 1u);
    s.list.Events().NextWaiting()->claim = 3;
    s.list.Update();
    EXPECT_EQ(s.list.Events().Count(), 1u);
    s.list.Events().RemoveClaimed(3);
    // Paused components still idle.
    SetInt(a, PR_PAUSED, 1);
    s.list.Update();
    EXPECT_EQ(s.Drain(), Log{"A IDLE"});
}

TEST(Events, ADestroyedComponentsWaitingEntriesGoAndRunningOnesStay) {
    Scene s;
    TKisoControl& a = s.Listener("A", &s.list.Base(0), 0, 0, 10, 10);
    TKisoControl& b = s.Listener("B", &s.list.Base(0), 0, 0, 10, 10);
    a.RaiseEvent(PR_ONMOUSEIN);
    b.RaiseEvent(PR_ONMOUSEIN);
    a.RaiseEvent(PR_ONMOUSEOUT);
    s.list.Events().NextWaiting()->claim = 2;
    const int32_t b_handle = b.Handle();
    s.list.Release(a);
    ASSERT_EQ(s.list.Events().Count(), 2u);
    const TTimerData& running = s.list.Events().Entries().front();
    EXPECT_EQ(running.component, 0);
    EXPECT_EQ(running.claim, 2);
    EXPECT_EQ(running.id, PR_ONMOUSEIN);
    EXPECT_EQ(s.list.Events().Entries().back().component, b_handle);

    // The same through a scheduled release.
    s.list.ScheduleRelease(b);
    s.list.Update();
    EXPECT_EQ(s.list.Events().Count(), 1u);
    EXPECT_EQ(s.list.Events().Entries().front().component, 0);
}

TEST(Events, AnEventQueuedByAnEarlierHolderOfTheHandleIsNotMisdelivered) {
    Scene s;
    TKisoControl& a = s.Listener("A", &s.list.Base(0), 0, 0, 10, 10);
    a.RaiseEvent(PR_ONMOUSEIN);
    s.list.Events().NextWaiting()->claim = 1;
    const int32_t handle = a.Handle();
    s.list.Release(a);
    TKisoControl& next = s.Listener("N", &s.list.Base(0), 0, 0, 10, 10);
    EXPECT_NE(next.Handle(), handle);
    EXPECT_FALSE(s.list.Events().Has(next.Handle(), PR_ONMOUSEIN));
}

}  // namespace
}  // namespace kiso
