// The interpreter: stepping, blocks, loops, calls, waits, events and resets, over pages written
// byte by byte.
#include <gtest/gtest.h>

#include "base/cp932.h"
#include "page_encoder.h"
#include "script_fixture.h"

namespace kiso::test {
namespace {

// AddPage stores a page's built bytes under its name for the page source to hand out. Traced
// reports whether any trace line contains a fragment.
class CallManTest : public ScriptTest {
  protected:
    void AddPage(const std::string& name, const PageEncoder& page) {
        pages.files[name] = page.Build();
    }
    bool Traced(const std::string& fragment) const {
        for (const std::string& line : host.trace.Lines())
            if (line.find(fragment) != std::string::npos) return true;
        return false;
    }
};

TEST_F(CallManTest, IfChainTakesTheFirstTrueBranchOnly) {
    struct Case {
        int x;
        int r;
    };
    // With x = 2, the first branch is passed over, the empty elseif is skipped, and the second
    // elseif is taken. That case alone also sets r2.
    for (Case c : {Case{1, 1}, Case{2, 2}, Case{3, 3}}) {
        PageEncoder main;
        main.If(0, "x == 1").Calc(1, "r = 1");
        main.Elseif(0, "").Calc(1, "r = 9");  // no value: passed over
        main.Elseif(0, "x == 2").Calc(1, "r = 2").Calc(1, "r2 = 2");
        main.Else(0).Calc(1, "r = 3");
        main.Calc(0, "done = done + 1");
        AddPage("main.ksb", main);
        Global("x", c.x);
        Global("r");
        Global("r2");
        Global("done");
        StartAt("main.ksb");
        Tick();
        EXPECT_EQ(Int("r"), c.r) << "x = " << c.x;
        EXPECT_EQ(Int("r2"), c.x == 2 ? 2 : 0);
        EXPECT_EQ(Int("done"), 1);
        // The variables are cleared so that the next case starts with r, r2 and done back at zero.
        params.ClearVariables();
    }
}

TEST_F(CallManTest, WhileWithBreakAndContinue) {
    PageEncoder main;
    main.WhileInit(0, "i = 0");         // 0
    // The third operand of While, Break and Continue is the index jumped to. Index 7 is past the
    // loop, and Continue goes to the WhileLoop at 6 so the increment still runs.
    main.While(0, "i < 10", 7);         // 1
    main.Break(1, "i == 7", 7);         // 2
    main.Continue(1, "i == 3", 6);      // 3
    main.Calc(1, "s = s + i");          // 4
    main.Calc(1, "n = n + 1");          // 5
    main.WhileLoop(0, "i = i + 1", 1);  // 6
    main.Calc(0, "done = 1");           // 7
    main.While(0, "TRUE", 11);          // 8
    main.Break(1, "TRUE", -1);          // 9: ends the call
    main.WhileLoop(0, "", 8);           // 10
    main.Calc(0, "unreached = 1");      // 11
    AddPage("main.ksb", main);
    for (const char* v : {"i", "s", "n", "done", "unreached"})
        Global(v);
    StartAt("main.ksb");
    Tick();
    // i runs from 0 up to 7. Continue skips 3, and the break at 7 comes before adding, so s = 18
    // and n = 6.
    EXPECT_EQ(Int("s"), 0 + 1 + 2 + 4 + 5 + 6);
    EXPECT_EQ(Int("n"), 6);
    EXPECT_EQ(Int("done"), 1);
    EXPECT_EQ(Int("unreached"), 0);
    // Breaking to -1 ended the call, so no page is current and the continue flag is cleared.
    EXPECT_EQ(cm->CurrentPage(), nullptr);
    EXPECT_FALSE(cm->ContinueFlag());
}

TEST_F(CallManTest, ACommandWithoutTheContinueFlagEndsTheFrame) {
    PageEncoder main;
    // The third operand of Calc is the continue flag; a command with 0 ends the tick.
    main.Calc(0, "a = a + 1", 0)
        .Calc(0, "a = a + 1", 0)
        .Calc(0, "a = a + 1", 1)
        .Calc(0, "a = a + 1", 0);
    AddPage("main.ksb", main);
    Global("a");
    StartAt("main.ksb");
    // Ticks 1 and 2 run one command each. Tick 3 runs the third command, whose flag carries into
    // the fourth, giving 4. Tick 4 finds the page run out and changes nothing.
    for (int expected : {1, 2, 4, 4}) {
        Tick();
        EXPECT_EQ(Int("a"), expected);
    }
}

TEST_F(CallManTest, DisabledCommandsAndCommentsAreSkipped) {
    PageEncoder main;
    main.Calc(0, "first = 1");
    main.Cmd(14, 0, 0, 0, 1).E("a = 1");  // disabled, and its continue flag is not taken
    main.Calc(0, "b = 1");
    // Kind 27 holds only a text and is passed over.
    main.Cmd(27, 0, 0).Str("a comment is never run");
    main.Calc(0, "c = 1");
    AddPage("main.ksb", main);
    for (const char* v : {"first", "a", "b", "c"})
        Global(v);
    StartAt("main.ksb");
    Tick();
    EXPECT_EQ(Int("a"), 0);
    EXPECT_EQ(Int("b"), 1);
    EXPECT_EQ(Int("c"), 1);
}

TEST_F(CallManTest, JumpsAcrossPagesAndExit) {
    PageEncoder main;
    main.Jump(0, "other.ksb", 2, "");        // no value: does not fire
    main.Jump(0, "missing.ksb", 0, "TRUE");  // cannot be provided: does nothing
    // Target 2 enters other.ksb at its third command, so neither assignment to skipped runs.
    main.Jump(0, "other.ksb", 2, "TRUE");
    main.Calc(0, "skipped = 1");
    PageEncoder other;
    other.Calc(0, "skipped = 2").Calc(0, "skipped = 3");
    // The false Exit does nothing; the true one ends the flow before c = 1 runs.
    other.Calc(0, "b = 1").Exit(0, "FALSE").Exit(0, "TRUE").Calc(0, "c = 1");
    AddPage("main.ksb", main);
    AddPage("other.ksb", other);
    for (const char* v : {"skipped", "b", "c"})
        Global(v);
    StartAt("main.ksb");
    Tick();
    EXPECT_EQ(Int("skipped"), 0);
    EXPECT_EQ(Int("b"), 1);
    EXPECT_EQ(Int("c"), 0);
    EXPECT_EQ(cm->CurrentPage(), nullptr);
}

TEST_F(CallManTest, CallsPassArgumentsAndReturnResults) {
    PageEncoder main;
    // The empty last argument is not counted. The first call sees @ParamCount 2, as the second
    // does, so both calls give 2 * 10 + 3 = 23.
    main.Call(0, "sub.ksb", 0, "r", "TRUE", {"5", "\"x\"", ""});
    main.Call(0, "sub.ksb", 0, "arr[1]", "TRUE", {"7", "\"y\""});
    // The result goes into one element of a string array; the escapes in quote.ksb's literal
    // decode to a quote and a backslash.
    main.Call(0, "quote.ksb", 0, "sarr[2]", "TRUE");
    // A false condition skips the call, so sub.ksb runs only twice.
    main.Call(0, "sub.ksb", 0, "", "FALSE");
    // The main flow has no arguments of its own, so done stays 0.
    main.Calc(0, "done = @ParamCount");
    PageEncoder sub;
    sub.Calc(0, "s = s ++ @ParamStr[0] ++ @ParamStr[1]");
    sub.Call(0, "inner.ksb", 0, "nested", "TRUE", {"1", "2", "3"});
    sub.Calc(0, "@Result = @ParamCount * 10 + nested");
    PageEncoder inner;
    inner.Calc(0, "@Result = @ParamCount");
    PageEncoder quote(113, 4);
    quote.Calc(0, "@Result = \"a\\\"b\\\\c\"");
    AddPage("main.ksb", main);
    AddPage("sub.ksb", sub);
    AddPage("inner.ksb", inner);
    AddPage("quote.ksb", quote);
    for (const char* v : {"r", "nested", "done"})
        Global(v);
    bool created = false;
    // The arrays are given three elements each so that indexes 1 and 2 exist.
    params.Declare("s", PT_STR, vsGlobal, created);
    TParamCollectionItem& arr = params.Declare("arr", PT_INT, vsGlobal, created);
    arr.Value()->SetDims(std::vector<int32_t>{3});
    TParamCollectionItem& sarr = params.Declare("sarr", PT_STR, vsGlobal, created);
    sarr.Value()->SetDims(std::vector<int32_t>{3});
    StartAt("main.ksb");
    Tick();
    EXPECT_EQ(Int("r"), 23);
    EXPECT_EQ(arr.Value()->GetIntAt(1), 23);
    EXPECT_EQ(Str("s"), "5x7y");
    EXPECT_EQ(Int("nested"), 3);
    EXPECT_EQ(sarr.Value()->GetStrAt(2), "a\"b\\c");
    EXPECT_EQ(Int("done"), 0);
    // Every call has returned by the end of the tick.
    EXPECT_EQ(cm->Stack().Count(), 0);
}

TEST_F(CallManTest, RunningPastTheEndReturnsToTheCaller) {
    PageEncoder main;
    // Target 1 enters sub.ksb at b = 1. Running past its last command returns to the command after
    // the call within the same tick.
    main.Call(0, "sub.ksb", 1, "", "TRUE").Calc(0, "back = 1");
    PageEncoder sub;
    sub.Calc(0, "a = 1").Calc(0, "b = 1");
    AddPage("main.ksb", main);
    AddPage("sub.ksb", sub);
    for (const char* v : {"a", "b", "back"})
        Global(v);
    StartAt("main.ksb");
    Tick();
    EXPECT_EQ(Int("a"), 0);  // entered at the target
    EXPECT_EQ(Int("b"), 1);
    EXPECT_EQ(Int("back"), 1);
}

TEST_F(CallManTest, VarNewScopes) {
    PageEncoder main;
    // The last VarNew operand picks the scope. Scope 0 makes a global, variables made with 2 and 1
    // in sub.ksb are gone once it returns, and 3 makes a status variable.
    main.VarNew(0, "g", 1, "1", 0);
    main.Call(0, "sub.ksb", 0, "", "TRUE");
    main.VarNew(0, "st", 1, "99", 3);     // a status variable keeps its value
    main.VarNew(0, "g", 1, "\"12\"", 0);  // a global is assigned again, converted
    main.VarNew(0, "", 1, "1", 0);        // fails; the flow goes on
    main.Calc(0, "after = 1");
    PageEncoder sub;
    sub.VarNew(0, "loc", 1, "5", 2).VarNew(0, "auto", 2, "6.5", 1).VarNew(0, "st", 1, "7", 3);
    // 5 + 6.5, stored in the integer seen, reads back as 11.
    sub.Calc(0, "seen = loc + auto");
    AddPage("main.ksb", main);
    AddPage("sub.ksb", sub);
    Global("seen");
    Global("after");
    StartAt("main.ksb");
    Tick();
    EXPECT_EQ(Int("seen"), 11);
    EXPECT_EQ(params.Find("loc"), nullptr);
    EXPECT_EQ(params.Find("auto"), nullptr);
    ASSERT_NE(params.Find("st"), nullptr);
    EXPECT_EQ(Int("st"), 7);
    EXPECT_TRUE(params.Find("st")->IsStatus());
    EXPECT_EQ(Int("g"), 12);
    EXPECT_EQ(Int("after"), 1);
}

TEST_F(CallManTest, WaitEndsOnTheSeventhFrameAfterItBegan) {
    PageEncoder main;
    // Tick 1 starts the 100 ms wait, and done is set on tick 8, seven ticks later.
    main.Wait(0, "", "100").Calc(0, "done = 1");
    // A negative time ends the wait on the following tick, tick 9.
    main.Wait(0, "", "-5").Calc(0, "negative = 1");
    // With a false condition the wait is passed over within that same tick 9.
    main.Wait(0, "FALSE", "100000").Calc(0, "condition = 1");
    AddPage("main.ksb", main);
    for (const char* v : {"done", "negative", "condition"})
        Global(v);
    StartAt("main.ksb");
    Tick(7);
    EXPECT_EQ(Int("done"), 0);
    Tick();
    EXPECT_EQ(Int("done"), 1);
    EXPECT_EQ(Int("negative"), 0);
    Tick();
    EXPECT_EQ(Int("negative"), 1);
    EXPECT_EQ(Int("condition"), 1);
}

TEST_F(CallManTest, TraceLinesNameTheClockPageAndLine) {
    PageEncoder main;
    main.Cmd(14, 0, 1, 42).E("a = 1");
    AddPage("main.ksb", main);
    Global("a");
    // The clock is set so that one Tick brings it to 0x1e. The trace prints that as eight hex
    // digits, then the page name and the command's fourth header field, 42.
    host.tick = 0x1d - host.delta + 1;
    StartAt("main.ksb");
    Tick();
    ASSERT_FALSE(host.trace.Lines().empty());
    EXPECT_EQ(host.trace.Lines()[0], "0000001e : main.ksb(42)");
}

// Event handlers.

class EventTest : public CallManTest {
  protected:
    // Every event test shares h.ksb. It counts hits, records the sender's name in the string who,
    // and has a label whose entry counts seconds.
    void SetUp() override {
        PageEncoder handler;
        handler.Calc(0, "hits = hits + 1").Calc(0, "who = @Sender");
        handler.Label(0, "second").Calc(0, "seconds = seconds + 1");
        AddPage("h.ksb", handler);
        for (const char* v : {"hits", "seconds", "done", "a", "b"})
            Global(v);
        bool created = false;
        params.Declare("who", PT_STR, vsGlobal, created);
    }
};

TEST_F(EventTest, InterruptibleWaitKeepsItsTimeAcrossAHandler) {
    PageEncoder main;
    main.Wait(0, "", "1000", "FALSE").Calc(0, "done = 1");
    AddPage("main.ksb", main);
    host.components[7] = "button";
    StartAt("main.ksb");
    Tick();
    // The event is posted with sender 7, which host.components names "button"; the trace check
    // below shows that h.ksb ran.
    Post("h.kbb", 7);
    Tick();
    EXPECT_EQ(Int("hits"), 1);
    EXPECT_EQ(Str("who"), "button");
    EXPECT_EQ(host.events.Count(), 0u);
    // The handler's tick still counts toward the 1000 ms wait, so done is set on tick 68, the same
    // tick as in the uninterruptible case.
    Tick(65);
    EXPECT_EQ(Int("done"), 0);
    Tick();
    EXPECT_EQ(Int("done"), 1);
    EXPECT_TRUE(Traced("<Event>h.ksb(1)"));
}

TEST_F(EventTest, UninterruptibleWaitHoldsEventsUntilItEnds) {
    PageEncoder main;
    main.Wait(0, "", "1000", "TRUE").Calc(0, "done = 1");
    AddPage("main.ksb", main);
    StartAt("main.ksb");
    Tick();
    Post("h.ksb");
    // The held event runs in tick 68, the tick in which the wait ends.
    Tick(66);
    EXPECT_EQ(Int("hits"), 0);
    Tick();
    EXPECT_EQ(Int("done"), 1);
    EXPECT_EQ(Int("hits"), 1);
}

TEST_F(EventTest, ALabelInTheTargetPicksTheEntryPoint) {
    PageEncoder main;
    main.Wait(0, "", "");
    AddPage("main.ksb", main);
    StartAt("main.ksb");
    // The text after the colon names the label to enter, so only seconds counts.
    Post("h.ksb:second");
    Tick();
    EXPECT_EQ(Int("hits"), 0);
    EXPECT_EQ(Int("seconds"), 1);
    Post("h.ksb:nowhere");
    Tick();
    EXPECT_EQ(Int("hits"), 1);  // a missing label starts at the first command
    EXPECT_EQ(Int("seconds"), 2);
}

TEST_F(EventTest, AWaitingHandlerLetsASecondLevelHandlerRun) {
    PageEncoder h1;
    h1.Calc(0, "a = a + 1").Wait(0, "", "30").Calc(0, "a = a + 10");
    PageEncoder h2;
    h2.Calc(0, "b = b + 1");
    PageEncoder main;
    main.Wait(0, "", "");
    AddPage("h1.ksb", h1);
    AddPage("h2.ksb", h2);
    AddPage("main.ksb", main);
    StartAt("main.ksb");
    Post("h1.ksb");
    Tick();
    EXPECT_EQ(Int("a"), 1);
    // h1 is suspended in its own wait, and the interpreter state reads 2 meanwhile.
    EXPECT_EQ(cm->State(), 2);
    Post("h2.ksb");
    Tick();
    EXPECT_EQ(Int("b"), 1);
    // The nested handler's entry went when it returned; the first handler's stays.
    ASSERT_EQ(host.events.Count(), 1u);
    EXPECT_EQ(host.events.Entries().front().handler, "h1.ksb");
    EXPECT_EQ(host.events.Entries().front().claim, 1);
    // Three more ticks end h1's 30 ms wait. Then its entry is gone and the state is back to 0.
    Tick(3);
    EXPECT_EQ(Int("a"), 11);
    EXPECT_EQ(host.events.Count(), 0u);
    EXPECT_EQ(cm->State(), 0);
}

TEST_F(EventTest, ACallInsideANestedHandlerIsNotTakenForItsEnd) {
    PageEncoder h1;
    h1.Wait(0, "", "30").Calc(0, "a = a + 10");
    PageEncoder h2;
    h2.Call(0, "sub.ksb", 0, "", "TRUE").Wait(0, "", "15").Calc(0, "b = b + 1");
    PageEncoder sub;
    sub.Calc(0, "b = b + 100");
    PageEncoder main;
    main.Wait(0, "", "");
    for (auto [name, page] :
         {std::pair{"h1.ksb", &h1}, {"h2.ksb", &h2}, {"sub.ksb", &sub}, {"main.ksb", &main}})
        AddPage(name, *page);
    StartAt("main.ksb");
    Post("h1.ksb");
    Tick();
    Post("h2.ksb", 3);
    Tick();
    // The call returned inside h2, which is still running at level 2.
    EXPECT_EQ(Int("b"), 100);
    // Both handlers' entries remain while h2 waits at the second level.
    EXPECT_EQ(host.events.Count(), 2u);
    // Four ticks end both waits: h2 adds 1 and h1 adds 10.
    Tick(4);
    EXPECT_EQ(Int("b"), 101);
    EXPECT_EQ(Int("a"), 10);
    EXPECT_EQ(host.events.Count(), 0u);
}

TEST_F(EventTest, AFinishedMainFlowDoesNotHangWhenAHandlerReturns) {
    PageEncoder main;
    main.Calc(0, "done = 1");
    AddPage("main.ksb", main);
    StartAt("main.ksb");
    Tick();
    Post("h.ksb");
    Tick();
    EXPECT_EQ(Int("hits"), 1);
    // The main flow had finished before the handler ran, and the handler's return does not restart
    // it; a second event still runs.
    EXPECT_FALSE(cm->ContinueFlag());
    Post("h.ksb");
    Tick();
    EXPECT_EQ(Int("hits"), 2);
}

TEST_F(EventTest, AHandlerPageThatCannotBeProvidedIsDropped) {
    PageEncoder main;
    main.Wait(0, "", "");
    AddPage("main.ksb", main);
    // A one-byte file cannot be read as a page.
    pages.files["bad.ksb"] = "\x01";
    StartAt("main.ksb");
    Post("missing.ksb");
    Post("bad.ksb");
    Post("h.ksb");
    // Both unusable events are dropped with a trace line, and the queue moves on to h.ksb.
    Tick(3);
    EXPECT_EQ(Int("hits"), 1);
    EXPECT_EQ(host.events.Count(), 0u);
    EXPECT_TRUE(Traced("<Event dropped>missing.ksb"));
    EXPECT_TRUE(Traced("<Event dropped>bad.ksb"));
}

TEST_F(EventTest, DoEventGivesHandlersTheirTurn) {
    PageEncoder main;
    // Jump target 0 is the label, so the loop repeats while a < 3, yielding at DoEvent on each
    // pass.
    main.Label(0, "loop").Calc(0, "a = a + 1").DoEvent(0).Jump(0, "main.ksb", 0, "a < 3");
    AddPage("main.ksb", main);
    StartAt("main.ksb");
    Post("h.ksb");
    Tick();
    // The first tick runs one pass, then the queued handler at DoEvent.
    EXPECT_EQ(Int("hits"), 1);
    EXPECT_EQ(Int("a"), 1);
    Tick(5);
    EXPECT_EQ(Int("a"), 3);
}

TEST_F(EventTest, ADisabledYieldingCommandDoesNotEndTheHandlersFrame) {
    PageEncoder handler;
    // Both commands have their last Cmd operand set, so they are skipped, and a and b are both set
    // in the one tick.
    handler.Cmd(46, 0, 1, 0, 1).Calc(0, "a = 1");
    handler.Cmd(7, 0, 1, 0, 1).E("").E("").E("").Calc(0, "b = 1");
    AddPage("skip.ksb", handler);
    PageEncoder main;
    main.Wait(0, "", "");
    AddPage("main.ksb", main);
    StartAt("main.ksb");
    Post("skip.ksb");
    Tick();
    EXPECT_EQ(Int("a"), 1);
    EXPECT_EQ(Int("b"), 1);
}

// Resets.

TEST_F(EventTest, PCResetNotFullRedirectsTheInterruptedMainFlow) {
    PageEncoder main;
    main.Wait(0, "", "").Calc(0, "a = 1").Calc(0, "b = 1");
    PageEncoder reset;
    // This reset is not full. Run from a handler, it moves the interrupted main flow to target 2
    // of main.ksb, and the handler goes on to set hits.
    reset.PCReset(0, "main.ksb", 2, false).Calc(0, "hits = 1");
    AddPage("main.ksb", main);
    AddPage("reset.ksb", reset);
    StartAt("main.ksb");
    Tick();
    Post("reset.ksb");
    Tick();
    EXPECT_EQ(Int("hits"), 1);
    EXPECT_EQ(Int("a"), 0);
    EXPECT_EQ(Int("b"), 1);
    EXPECT_EQ(cm->Stack().Count(), 0);
}

TEST_F(EventTest, PCResetNotFullInTheMainFlowJumps) {
    PageEncoder main;
    // In the main flow this reset acts as a jump to command 2.
    main.PCReset(0, "main.ksb", 2, false).Calc(0, "a = 1").Calc(0, "b = 1");
    AddPage("main.ksb", main);
    StartAt("main.ksb");
    Tick();
    EXPECT_EQ(Int("a"), 0);
    EXPECT_EQ(Int("b"), 1);
}

TEST_F(EventTest, PCResetFullRestartsAndClearsTheQueue) {
    PageEncoder main;
    main.Call(0, "sub.ksb", 0, "", "TRUE");
    PageEncoder sub;
    sub.VarNew(0, "loc", 1, "1", 2).Wait(0, "", "");
    PageEncoder reset;
    // This reset is full. It clears the call stack, the local loc and the queue, including the
    // posted h.ksb, and the rest of reset.ksb does not run. other.ksb starts at target 1 with no
    // arguments, so b = 0 + 1.
    reset.PCReset(0, "other.ksb", 1, true).Calc(0, "a = 1");
    PageEncoder other;
    other.Calc(0, "a = 2").Calc(0, "b = @ParamCount + 1");
    for (auto [name, page] : {std::pair{"main.ksb", &main},
                              {"sub.ksb", &sub},
                              {"reset.ksb", &reset},
                              {"other.ksb", &other}})
        AddPage(name, *page);
    StartAt("main.ksb");
    Tick();
    ASSERT_NE(params.Find("loc"), nullptr);
    Post("reset.ksb");
    Post("h.ksb");
    Tick();
    EXPECT_EQ(Int("a"), 0);
    EXPECT_EQ(Int("b"), 1);
    EXPECT_EQ(params.Find("loc"), nullptr);
    EXPECT_EQ(cm->Stack().Count(), 0);
    EXPECT_EQ(host.events.Count(), 0u);
    Tick();
    EXPECT_EQ(Int("hits"), 0);
}

TEST_F(CallManTest, ResetClearsTheVariablesAndStartsThePage) {
    PageEncoder main;
    // Reset removes the ordinary variables but keeps the status one, calls the host's world reset
    // once, and enters other.ksb at target 1.
    main.VarNew(0, "x", 1, "5", 0).VarNew(0, "st", 1, "5", 3).Reset(0, "other.ksb", 1);
    PageEncoder other;
    other.VarNew(0, "skipped", 1, "1", 0).VarNew(0, "y", 1, "1", 0);
    AddPage("main.ksb", main);
    AddPage("other.ksb", other);
    StartAt("main.ksb");
    Tick();
    EXPECT_EQ(params.Find("x"), nullptr);
    EXPECT_EQ(Int("st"), 5);
    EXPECT_EQ(params.Find("skipped"), nullptr);
    EXPECT_EQ(Int("y"), 1);
    EXPECT_EQ(host.world_resets, 1);
}

TEST_F(CallManTest, TerminateStopsAtOnce) {
    PageEncoder main;
    // Terminate asks the host to close and stops without advancing the program counter.
    main.Terminate(0).Calc(0, "after = 1");
    AddPage("main.ksb", main);
    Global("after");
    StartAt("main.ksb");
    Tick();
    EXPECT_TRUE(host.terminating);
    EXPECT_EQ(host.close_requests, 1);
    EXPECT_EQ(Int("after"), 0);
    EXPECT_EQ(cm->Pc(), 0);
}

TEST_F(CallManTest, ThePageCacheKeepsTenPages) {
    PageEncoder main;
    // The page calls p0 to p10, eleven pages, then p0 and p10 again: 13 calls in all.
    for (int i = 0; i <= 10; ++i)
        main.Call(0, "p" + std::to_string(i) + ".ksb", 0, "", "TRUE");
    main.Call(0, "p0.ksb", 0, "", "TRUE");
    main.Call(0, "p10.ksb", 0, "", "TRUE");
    AddPage("main.ksb", main);
    for (int i = 0; i <= 10; ++i) {
        PageEncoder p;
        p.Calc(0, "n = n + 1");
        AddPage("p" + std::to_string(i) + ".ksb", p);
    }
    Global("n");
    StartAt("main.ksb");
    Tick();
    EXPECT_EQ(Int("n"), 13);
    // Later pages pushed p0 out of the cache, so it is read again, while p10 and main.ksb were
    // still held.
    EXPECT_EQ(pages.reads["p0.ksb"], 2);
    EXPECT_EQ(pages.reads["p10.ksb"], 1);
    EXPECT_EQ(pages.reads["main.ksb"], 1);
    EXPECT_EQ(cm->CachedPages().size(), TCallMan::kPageCacheSize);
}

TEST_F(CallManTest, AnOldPageAsksForARebuildAndStops) {
    // These bytes form a page that the interpreter rejects as too old to run.
    pages.files["old.ksb"] = std::string("\x66\x00\x00\x00", 4);
    EXPECT_THROW(StartAt("old.ksb"), EPageRebuild);
    EXPECT_TRUE(host.terminating);
    EXPECT_EQ(host.close_requests, 1);
    ASSERT_EQ(host.messages.size(), 1u);
    // The message is the page name, a CRLF, then a CP932-encoded text.
    EXPECT_EQ(host.messages[0], "old.ksb\r\n" + Utf8ToCp932("リビルドしてください"));
}

TEST_F(CallManTest, SaveRequestsReachTheProject) {
    PageEncoder main;
    // This is a save to slot 3 that resumes at resume.ksb, target 5, with the caption "first". The
    // fields follow the kind 38 layout for pages above 104.
    main.Cmd(38).E("3").Str("resume.ksb").I32(5).E("\"first\"");
    // Kind 39 with an empty expression loads slot 0.
    main.Cmd(39).E("");
    AddPage("main.ksb", main);
    StartAt("main.ksb");
    Tick();
    ASSERT_EQ(pages.saves.size(), 1u);
    EXPECT_EQ(pages.saves[0].slot, 3);
    EXPECT_EQ(pages.saves[0].caption, "first");
    EXPECT_EQ(pages.saves[0].resume_page, "resume.ksb");
    EXPECT_EQ(pages.saves[0].resume_target, 5);
    EXPECT_TRUE(pages.loads.empty());  // the save never continues the frame
    // The load runs on the next tick.
    Tick();
    EXPECT_EQ(pages.loads, std::vector<int32_t>{0});
}

}  // namespace
}  // namespace kiso::test
