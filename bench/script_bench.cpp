// The interpreter and the page reader.
//
// Tick: one frame running 100,000 simple commands (a While loop of Calc commands whose continue
// flags are set), against evaluating the same expressions as many times without the interpreter.
// PageLoad: 1,000 pages of 300 commands read from bytes in memory, against copying those bytes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "expr/paramhost.h"
#include "expr/parser.h"
#include "expr/store.h"
#include "expr/sysfuncs.h"
#include "platform/trace.h"
#include "script/callman.h"
#include "script/pagelisting.h"

namespace {

using namespace kiso;

constexpr int kLoopCommands = 3;  // While, Calc, WhileLoop
constexpr int kCommandsPerTick = 100000;
// Integer division gives 100000 / 3 = 33,333 loop passes, so one tick runs 99,999 loop commands.
constexpr int kIterations = kCommandsPerTick / kLoopCommands;
constexpr int kPages = 1000;

// Every host query returns a fixed answer, with no trace sink and no message box. The timed work
// is therefore the interpreter alone.
class Host : public IScriptHost {
  public:
    int32_t TickCount() override { return 0; }
    int32_t FrameDelta() override { return 15; }
    bool Terminating() override { return false; }
    void SetTerminating(bool) override {}
    void PostClose() override {}
    void SetTitle(std::string_view) override {}
    platform::ITraceSink* TraceSink() override { return nullptr; }
    TMsgAnswer ShowMessage(std::string_view, std::string_view, TMsgIcon, TMsgButtons) override {
        return TMsgAnswer::Ok;
    }
    TTimerList& Events() override { return events; }
    std::string SaveFilePath() override { return {}; }
    TTimerList events;
};

// Every file read returns the same bytes whatever name is asked, every file is reported present,
// and save and load requests are dropped.
class Pages : public IPageSource {
  public:
    bool EnsureFile(std::string_view) override { return true; }
    std::string ReadFile(std::string_view) override { return bytes; }
    void RequestSave(TSaveRequest) override {}
    void RequestLoad(int32_t) override {}
    std::string bytes;
};

// The listing is built into a page and serialized, so both the interpreter and the loader start
// from the bytes a page file holds.
std::string PageBytes(const std::string& listing) {
    TPage page("bench.ksb");
    BuildPageFromListing(listing, page);
    std::string bytes;
    TByteWriter out(bytes);
    page.Save(out);
    return bytes;
}

void Tick_interpreter(benchmark::State& state) {
    Host host;
    Pages pages;
    // The loop runs kIterations passes of one Calc, and a further Calc follows the loop.
    pages.bytes =
        PageBytes("WhileInit i = 0\nWhile i < " + std::to_string(kIterations) +
                  "\n  Calc x = x + 1\nWhileLoop i = i + 1\n[nocontinue] Calc done = 1\n");
    TParamHost param_host;
    TParamCollection params(param_host);
    TSysFuncMan funcs;
    bool created;
    // The variables are declared global before the call manager exists so the page can find them.
    // The created flag is not read.
    for (const char* name : {"i", "x", "done"})
        params.Declare(name, PT_INT, vsGlobal, created);
    // The call manager shares params with the check below, so x keeps growing across benchmark
    // iterations.
    TCallMan cm({params, funcs, host, pages});
    for (auto _ : state) {
        // Each iteration restarts the page. WhileInit resets i but nothing resets x, so after 10
        // iterations x should be 10 × 33,333 = 333,330.
        cm.Start("bench.ksb");
        cm.Run();
    }
    // This check runs after timing. It catches a loop that ended early or never ran its body.
    if (params.Find("x")->GetInt() != kIterations * static_cast<int>(state.iterations()))
        state.SkipWithError("the loop did not run");
    // Each pass counts three commands, so 33,333 × 3 = 99,999 items are counted per iteration.
    state.SetItemsProcessed(state.iterations() * kIterations * kLoopCommands);
}

// The same three expressions, evaluated in a plain C++ loop.
void Tick_baseline_expressions(benchmark::State& state) {
    TParamHost param_host;
    TParamCollection params(param_host);
    TSysFuncMan funcs;
    bool created;
    for (const char* name : {"i", "x"})
        params.Declare(name, PT_INT, vsGlobal, created);
    TKisoParser condition, body, step;
    CompileExpression("i < " + std::to_string(kIterations), condition);
    CompileExpression("x = x + 1", body);
    CompileExpression("i = i + 1", step);
    for (auto _ : state) {
        // i is reset as WhileInit does, while x is left to grow as it does in the interpreter run.
        params.Find("i")->SetInt(0);
        for (;;) {
            condition.Execute(params, funcs);
            // The condition's result is read as a flag, and the loop stops once i reaches 33,333.
            if (!condition.Result()->GetFlag()) break;
            body.Execute(params, funcs);
            step.Execute(params, funcs);
        }
    }
    // The item count matches the interpreter benchmark, so the two time-per-item figures compare
    // directly.
    state.SetItemsProcessed(state.iterations() * kIterations * kLoopCommands);
}

// 300 commands of the kinds pages are made of: expressions, blocks, waits, component creation.
std::string TypicalPage() {
    std::string listing = "props ImgNew name parent source left top alpha\n";
    // 50 passes of six lines give the 300 commands.
    for (int i = 0; i < 50; ++i) {
        listing += "Calc score = score + bonus * 2\n";
        listing += "If flags[3] == 1 & @LClick\n";
        listing += "  Calc name = \"chapter\" ++ IntToStr(n)\n";
        listing += "Else\n";
        listing += "  Wait 100\n";
        listing += "ImgNew name=\"bg\" source=\"bg.brm\" left=0 top=0 alpha={255 - fade}\n";
    }
    return PageBytes(listing);
}

void PageLoad_pages(benchmark::State& state) {
    // The page bytes are built once, outside timing, so only Load is measured.
    const std::string bytes = TypicalPage();
    for (auto _ : state) {
        for (int i = 0; i < kPages; ++i) {
            // A fresh TPage and reader on every load keep earlier loads from carrying state over.
            TPage page("bench.ksb");
            TByteReader in(bytes, "bench.ksb");
            page.Load(in);
            // Passing Count to DoNotOptimize keeps the compiler from dropping the load.
            benchmark::DoNotOptimize(page.Count());
        }
    }
    // The bytes counted are iterations × 1,000 × the size of one page.
    state.SetBytesProcessed(state.iterations() * kPages * static_cast<int64_t>(bytes.size()));
}

// What reading the page files into memory costs by itself.
void PageLoad_baseline_copy_bytes(benchmark::State& state) {
    const std::string bytes = TypicalPage();
    for (auto _ : state) {
        for (int i = 0; i < kPages; ++i) {
            // Each copy allocates and copies the whole page, the floor that any load from fresh
            // memory pays.
            std::string copy = bytes;
            benchmark::DoNotOptimize(copy.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * kPages * static_cast<int64_t>(bytes.size()));
}

// Milliseconds suit these benchmarks because one iteration runs about 100,000 commands or 1,000
// page loads.
BENCHMARK(Tick_interpreter)->Unit(benchmark::kMillisecond);
BENCHMARK(Tick_baseline_expressions)->Unit(benchmark::kMillisecond);
BENCHMARK(PageLoad_pages)->Unit(benchmark::kMillisecond);
BENCHMARK(PageLoad_baseline_copy_bytes)->Unit(benchmark::kMillisecond);

}  // namespace
