// The interpreter block: its byte layout, and a game saved mid-wait, loaded into a fresh
// interpreter, runs on exactly as the uninterrupted game does.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "page_encoder.h"
#include "script_fixture.h"

namespace kiso::test {
namespace {

class InterpBlockTest : public ScriptTest {
  protected:
    void SetUp() override {
        PageEncoder main;
        main.Calc(0, "a = a + 1");
        main.Call(0, "sub.ksb", 0, "r", "TRUE", {"\"arg\""});
        main.Calc(0, "a = a + 100").Wait(0, "", "1000");
        PageEncoder sub(113, 2);
        sub.Wait(0, "", "60").Calc(0, "@Result = 4.5");
        PageEncoder handler;
        handler.Wait(0, "", "45").Calc(0, "b = b + 1");
        pages.files["main.ksb"] = main.Build();
        pages.files["sub.ksb"] = sub.Build();
        pages.files["h.ksb"] = handler.Build();
        host.components[5] = "btn";
    }

    struct Run {
        std::vector<std::string> trace;  // page(line), repeats of one command folded
        std::vector<std::string> vars;   // a, b, r after every tick
    };

    void Record(Run& run) {
        for (const char* v : {"a", "b", "r"})
            run.vars.push_back(std::to_string(Int(v)));
    }
    static std::vector<std::string> Fold(const std::vector<std::string>& lines) {
        std::vector<std::string> folded;
        for (const std::string& line : lines) {
            std::string place = line.substr(line.find(" : ") + 3);
            if (folded.empty() || folded.back() != place) folded.push_back(place);
        }
        return folded;
    }

    void Begin() {
        for (const char* v : {"a", "b", "r"})
            Global(v);
        StartAt("main.ksb");
    }
    void Step(int tick, Run& run) {
        if (tick == 2) Post("h.ksb", 5, {"x"});
        Tick();
        Record(run);
    }
};

TEST_F(InterpBlockTest, SavingMidWaitAndLoadingGivesTheSameRun) {
    constexpr int kTicks = 12;
    Run whole;
    Begin();
    for (int t = 0; t < kTicks; ++t)
        Step(t, whole);
    whole.trace = Fold(host.trace.Lines());

    // Again, saved at tick 4 (the handler and the call both waiting) and loaded afresh.
    params.ClearVariables();
    host = FakeHost();
    host.components[5] = "btn";
    NewInterpreter();
    Run split;
    Begin();
    for (int t = 0; t < 4; ++t)
        Step(t, split);
    std::string block, vars;
    TByteWriter out(block);
    cm->SaveState(out);
    TByteWriter var_out(vars);
    params.SaveVariables(var_out);
    const auto events = host.events.Entries();
    const auto trace = host.trace.Lines();

    params.ClearVariables();
    NewInterpreter();
    TByteReader var_in(vars, "variables");
    params.LoadVariables(var_in, 138);
    TByteReader in(block, "interpreter");
    cm->LoadState(in, 138);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(cm->Stack().Count(), 2);
    for (int t = 4; t < kTicks; ++t)
        Step(t, split);
    std::vector<std::string> all = trace;
    all.insert(all.end(), host.trace.Lines().begin() + static_cast<ptrdiff_t>(trace.size()),
               host.trace.Lines().end());
    split.trace = Fold(all);

    EXPECT_EQ(split.vars, whole.vars);
    EXPECT_EQ(split.trace, whole.trace);
    EXPECT_EQ(Int("b"), 1);
    EXPECT_EQ(Int("a"), 101);
    EXPECT_EQ(Int("r"), 4);
}

// A loaded game with a resume page runs that page first, from its target (from its first command
// for a target of 0 or below), then goes back into the loaded flow: the wait it was in keeps its
// remaining time, though the frame the resume page returns in does not count for it.
TEST_F(InterpBlockTest, AResumePageRunsFirstAndTheLoadedWaitGoesOn) {
    PageEncoder main;
    main.Calc(0, "a = a + 1").Wait(0, "", "60").Calc(0, "a = a + 100");
    PageEncoder resume;
    resume.Calc(0, "b = b + 1000").Calc(0, "b = b + 1").Calc(0, "b = b + 10");
    pages.files["main.ksb"] = main.Build();
    pages.files["r.ksb"] = resume.Build();
    // The tick at which the wait ends in a game that is never saved.
    Begin();
    int whole = 0;
    while (Int("a") < 100 && whole < 50) {
        Tick();
        ++whole;
    }
    ASSERT_LT(whole, 50);
    for (const auto& [target, b] : {std::pair{1, 11}, {0, 1011}, {-3, 1011}}) {
        SCOPED_TRACE(target);
        params.ClearVariables();
        NewInterpreter();
        Begin();
        Tick(2);
        std::string block;
        TByteWriter out(block);
        cm->SaveState(out);
        NewInterpreter();
        TByteReader in(block, "interpreter");
        cm->LoadState(in, 138);
        cm->ResumeWith("r.ksb", target);
        Tick();
        EXPECT_EQ(Int("b"), b);
        EXPECT_EQ(Int("a"), 1);
        int ticks = 3;
        while (Int("a") < 100 && ticks < 50) {
            Tick();
            ++ticks;
        }
        EXPECT_EQ(ticks, whole + 1);
        EXPECT_EQ(Int("a"), 101);
    }
    EXPECT_THROW(cm->ResumeWith("missing.ksb", 0), EKisoError);
}

TEST_F(InterpBlockTest, FramesKeepTheirFieldsAndAnUnregisteredSenderIsDropped) {
    Begin();
    Tick(2);
    Post("h.ksb", 5, {"x", "y"});
    Tick();
    ASSERT_EQ(cm->Stack().Count(), 2);
    std::string block;
    TByteWriter out(block);
    cm->SaveState(out);

    NewInterpreter();
    TByteReader in(block, "interpreter");
    cm->LoadState(in, 138);
    EXPECT_EQ(cm->Sender(), 5);
    EXPECT_EQ(cm->Arguments(), (TArrayString{"x", "y"}));
    EXPECT_EQ(cm->Level(), 2);
    const TStack& call = cm->Stack().Frame(0);
    EXPECT_EQ(call.page_name, "main.ksb");
    EXPECT_EQ(call.pc, 2);
    EXPECT_EQ(call.result_variable, "r");
    ASSERT_TRUE(call.return_value);
    EXPECT_EQ(call.return_value->GetKind(), PT_FLOAT);
    const TStack& interrupted = cm->Stack().Frame(1);
    EXPECT_EQ(interrupted.page_name, "sub.ksb");
    EXPECT_TRUE(interrupted.begun);
    EXPECT_TRUE(interrupted.wait_state.has_value());
    EXPECT_FALSE(interrupted.IsCall());
    EXPECT_EQ(interrupted.arguments, (TArrayString{"arg"}));

    // Without the component the sender is saved as an empty name.
    host.components.clear();
    std::string again;
    TByteWriter out2(again);
    cm->SaveState(out2);
    NewInterpreter();
    TByteReader in2(again, "interpreter");
    cm->LoadState(in2, 115);  // before 116 the level is not stored
    EXPECT_EQ(cm->Sender(), 0);
    EXPECT_EQ(cm->Level(), 2);
}

// Little-endian fields appended one by one, so that the layout the test pins comes from the
// format and not from the writer under test.
class BlockBytes {
  public:
    BlockBytes& I32(int32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes_ += static_cast<char>((static_cast<uint32_t>(v) >> shift) & 0xFF);
        return *this;
    }
    BlockBytes& Byte(uint8_t v) {
        bytes_ += static_cast<char>(v);
        return *this;
    }
    BlockBytes& Str(std::string_view s) {
        I32(static_cast<int32_t>(s.size()));
        bytes_ += s;
        return *this;
    }
    BlockBytes& Strings(std::initializer_list<std::string_view> list) {
        I32(static_cast<int32_t>(list.size()));
        for (std::string_view s : list)
            Str(s);
        return *this;
    }
    // A wait's state: tag, remaining ms, first-frame counter, uninterruptible.
    BlockBytes& WaitState(int32_t remaining, int32_t first_frame, uint8_t uninterruptible) {
        bytes_ += "kiso100";
        return I32(remaining).I32(first_frame).Byte(uninterruptible);
    }
    const std::string& Bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

TEST_F(InterpBlockTest, TheBlockLayoutIsReadFieldByFieldAndWrittenBackAlike) {
    BlockBytes wait;
    wait.WaitState(30, 0, 0);
    BlockBytes block;
    // A nested handler of "btn" waits in h.ksb; below it an event frame interrupted sub.ksb's
    // wait, and below that the main flow's call of sub.ksb waits for its result.
    block.Str("h.ksb").I32(0).Byte(0).Byte(1).I32(3).Str("btn").Strings({"x"});
    // The spare frame: the frame popped last.
    block.Str("old.ksb").I32(7).Byte(0).Byte(0).Str("").Strings({}).Str("").I32(0).Byte(0);
    block.I32(2);
    // The call: result into r, an integer return value holding 4 (no dimensions, one element).
    block.Str("main.ksb").I32(2).Byte(0).Byte(1).Str("r").Strings({}).Str("").I32(0);
    block.Byte(PT_INT).I32(0).I32(1).I32(4);
    // The interrupted flow: its wait's state, N bytes long, and no return value.
    block.Str("sub.ksb").I32(0).Byte(1).Byte(1).Str("").Strings({"arg"}).Str("btn");
    block.Str(wait.Bytes()).Byte(0);
    block.I32(3);               // level
    block.WaitState(45, 1, 1);  // the current wait's state, inline
    const std::string& bytes = block.Bytes();

    TByteReader in(bytes, "interpreter");
    cm->LoadState(in, 138);
    EXPECT_EQ(in.Remaining(), 0u);
    ASSERT_NE(cm->CurrentPage(), nullptr);
    EXPECT_EQ(cm->CurrentPage()->Name(), "h.ksb");
    EXPECT_EQ(cm->Pc(), 0);
    EXPECT_FALSE(cm->ContinueFlag());
    EXPECT_TRUE(cm->Begun());
    EXPECT_EQ(cm->State(), 3);
    EXPECT_EQ(cm->Sender(), 5);
    EXPECT_EQ(cm->Arguments(), (TArrayString{"x"}));
    EXPECT_EQ(cm->Level(), 3);
    EXPECT_TRUE(cm->CurrentPage()->Command(0).IsUninterruptible());
    EXPECT_EQ(cm->Stack().Spare().page_name, "old.ksb");
    EXPECT_EQ(cm->Stack().Spare().pc, 7);
    ASSERT_EQ(cm->Stack().Count(), 2);
    const TStack& call = cm->Stack().Frame(0);
    EXPECT_EQ(call.page_name, "main.ksb");
    EXPECT_EQ(call.pc, 2);
    EXPECT_FALSE(call.begun);
    EXPECT_TRUE(call.continues);
    EXPECT_EQ(call.result_variable, "r");
    EXPECT_EQ(call.sender, 0);
    EXPECT_FALSE(call.wait_state.has_value());
    ASSERT_TRUE(call.return_value);
    EXPECT_EQ(call.return_value->GetKind(), PT_INT);
    EXPECT_EQ(call.return_value->GetInt(), 4);
    const TStack& interrupted = cm->Stack().Frame(1);
    EXPECT_EQ(interrupted.page_name, "sub.ksb");
    EXPECT_TRUE(interrupted.begun);
    EXPECT_EQ(interrupted.arguments, (TArrayString{"arg"}));
    EXPECT_EQ(interrupted.sender, 5);
    EXPECT_EQ(interrupted.wait_state, wait.Bytes());
    EXPECT_FALSE(interrupted.return_value);

    std::string written;
    TByteWriter out(written);
    cm->SaveState(out);
    EXPECT_EQ(written, bytes);
}

TEST_F(InterpBlockTest, DamagedBlocksRaiseReadErrors) {
    Begin();
    Tick(2);
    std::string block;
    TByteWriter out(block);
    cm->SaveState(out);
    for (size_t cut = 0; cut < block.size(); ++cut) {
        NewInterpreter();
        const std::string part = block.substr(0, cut);
        TByteReader in(part, "interpreter");
        EXPECT_THROW(cm->LoadState(in, 138), EKisoError) << "cut at " << cut;
    }
}

}  // namespace
}  // namespace kiso::test
