/*
 * Builds a scripted interpreter with stub services and restores its state from the fuzz bytes.
 * Host answers every host query with a fixed value and holds the tick count that the entry point
 * advances. Pages serves a single built page, main.ksb, for any flow the loaded state refers to.
 * After a successful LoadState, Run is called once per frame, then SaveState writes the result.
 */
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/errors.h"
#include "expr/paramhost.h"
#include "expr/store.h"
#include "expr/sysfuncs.h"
#include "script/callman.h"

// The interpreter block of save files: any bytes either load or raise EKisoError, and what
// loads runs a few frames and saves again without harm.
namespace {

using namespace kiso;

// FrameDelta is fixed at 15, the same step the entry point adds to tick before each frame.
// ComponentName and FindComponent map handle 1 and the name "btn" to each other; any other name or
// handle gives "" or 0.
class Host : public IScriptHost {
  public:
    int32_t TickCount() override { return tick; }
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
    std::string ComponentName(int32_t handle) override { return handle == 1 ? "btn" : ""; }
    int32_t FindComponent(std::string_view name) override { return name == "btn" ? 1 : 0; }
    int32_t tick = 0;
    TTimerList events;
};

// One page: a wait, so that begun frames carry wait states, then the end of the flow.
class Pages : public IPageSource {
  public:
    bool EnsureFile(std::string_view name) override { return name == "main.ksb"; }
    // Any name except main.ksb throws EKisoError, and EnsureFile reports only that name as
    // present.
    std::string ReadFile(std::string_view name) override {
        if (name != "main.ksb") throw EKisoError("no page");
        std::string page;
        TByteWriter w(page);
        w.WriteInt32(113);
        w.WriteByte(1);
        w.WriteInt32(61);
        w.WriteInt32(21);
        w.WriteBytes(std::string(61 * 21, '\0'));
        w.WriteInt32(1);
        w.WriteByte(7);  // Wait 30
        w.WriteInt32(0);
        w.WriteByte(0);
        w.WriteByte(1);
        w.WriteInt32(1);
        w.WriteInt32(0);  // no condition
        w.WriteInt32(1);  // ____arg := 30
        w.WriteByte(1);
        w.WriteString("____arg");
        w.WriteInt32(1);
        w.WriteByte(1);
        w.WriteInt32(30);
        w.WriteInt32(0);  // not uninterruptible
        return page;
    }
    void RequestSave(TSaveRequest) override {}
    void RequestLoad(int32_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Host host;
    Pages pages;
    TParamHost param_host;
    TParamCollection params(param_host);
    TSysFuncMan funcs;
    TCallMan cm({params, funcs, host, pages});
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TByteReader in(bytes, "interpreter");
    // An odd first byte selects version 115 and any other byte, or an empty input, selects 138.
    // For example, 0x03 gives 115 and 0x02 gives 138.
    const int32_t version = size > 0 && (data[0] & 1) ? 115 : 138;
    try {
        cm.LoadState(in, version);
    } catch (const EKisoError&) {
        return 0;
    }
    // Tick rises before each Run, so the four frames see ticks 15, 30, 45 and 60.
    for (int frame = 0; frame < 4; ++frame) {
        host.tick += 15;
        cm.Run();
    }
    std::string saved;
    TByteWriter out(saved);
    // The saved bytes are not compared with anything; only the act of writing them is exercised.
    cm.SaveState(out);
    return 0;
}
