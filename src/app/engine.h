#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/runconfigs.h"
#include "app/scripthost.h"
#include "base/rands.h"
#include "expr/paramhost.h"
#include "expr/store.h"
#include "expr/sysfuncs.h"
#include "platform/clock.h"
#include "platform/media_roots.h"
#include "platform/trace.h"
#include "platform/wallclock.h"
#include "script/project.h"
#include "vfs/vrmanager.h"

namespace kiso {

// What the engine takes from its surroundings, chosen once by whoever runs it: a window or a
// headless run, or a test.
struct TEngineEnvironment {
    platform::IClock* pc_clock = nullptr;        // @PCTickCount
    platform::IWallClock* wall_clock = nullptr;  // the date and time scripts read
    platform::ITraceSink* trace = nullptr;       // null: nothing is traced
    std::unique_ptr<platform::IMediaRoots> media_roots;
    std::string executable_path;     // native
    std::vector<std::string> paths;  // the command line's game folders and archives, native
    std::string temp_parent;         // where extracted files go ("": $TMPDIR, else /tmp)
    TGameSettings settings;
    // The scripts' random seed; without one, the time of day in milliseconds, as the player does.
    std::optional<uint32_t> seed;
    TShowMessage show_message;   // message boxes; none: every box is answered Cancel
    std::string save_file_path;  // native path of save.dat
};

// The whole player minus its window: every engine singleton, owned here and created and freed
// in the player's order, and the engine clock. A test can build and destroy one in a process.
class TEngine final : public TParamHost {
  public:
    // A gap between two frames of this many milliseconds or more is a stall, not a frame.
    static constexpr uint32_t kStallMs = 300;

    explicit TEngine(TEngineEnvironment environment);
    ~TEngine() override;
    TEngine(const TEngine&) = delete;
    TEngine& operator=(const TEngine&) = delete;

    // One turn of the frame loop, delta_ms after the previous one: the frame is counted and
    // ticked, or, for a stall, dropped from the clock altogether.
    void Advance(uint32_t delta_ms);
    // One frame of the engine.
    void Tick();

    bool Terminating() const { return terminating_; }
    void SetTerminating(bool terminating) { terminating_ = terminating; }
    int32_t FrameDelta() const { return frame_delta_; }
    int32_t DrawDivisor() const { return draw_divisor_; }
    void SetDrawDivisor(int32_t divisor) { draw_divisor_ = divisor > 0 ? divisor : 1; }

    TVrFileManager& Files() { return files_; }
    TParamCollection& ParamMan() { return *param_man_; }
    TSysFuncMan& SysFuncMan() { return *sys_func_man_; }
    // The running game; nullptr when the project did not start.
    TProject* Project() { return project_.get(); }
    // Why the game did not start (Shift-JIS), empty when it did.
    const std::string& StartFailure() const;
    // The game ended or asked the window to close.
    bool CloseRequested() const { return script_host_.CloseRequested(); }
    platform::ITraceSink* Trace() const { return environment_.trace; }
    TEventQueue& Events() { return script_host_.Queue(); }
    // The one generator scripts, effects and transitions draw from.
    TScriptRandom& Random() { return random_; }
    const TGameSettings& Settings() const { return environment_.settings; }

    // TParamHost: the engine state behind the system variables.
    int32_t TickCount() override { return static_cast<int32_t>(tick_count_); }
    int32_t PCTickCount() override;
    int32_t UpdateCount() override { return update_count_; }
    TLocalTime LocalTime() override;
    TCustomParam* ResultValue() override;
    int32_t ParamCount() override;
    std::string ParamStr(int32_t index) override;
    std::string Sender() override;
    int32_t ScrWidth() override { return project_ ? project_->ScreenWidth() : 0; }
    int32_t ScrHeight() override { return project_ ? project_->ScreenHeight() : 0; }
    std::string Title() override { return project_ ? project_->Title() : std::string(); }

  private:
    uint32_t MillisecondsSinceMidnight() const;
    void TraceLabel(const char* label) const;
    void InitEngine();
    void ShutdownEngine();

    TEngineEnvironment environment_;
    TVrFileManager files_;
    std::unique_ptr<TParamCollection> param_man_;
    std::unique_ptr<TSysFuncMan> sys_func_man_;
    TScriptRandom random_;
    TEngineScriptHost script_host_;
    std::unique_ptr<TProject> project_;
    std::string start_failure_;

    // The engine clock: milliseconds of counted frames, wrapping like the 32-bit value scripts see.
    uint32_t tick_count_ = 0;
    int32_t frame_delta_ = 0;
    int32_t update_count_ = 0;
    bool terminating_ = false;
    int32_t draw_divisor_ = 1;
    int32_t draw_phase_ = 0;
    int32_t skip_draw_ = 0;
};

}  // namespace kiso
