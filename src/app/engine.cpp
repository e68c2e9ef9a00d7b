#include "app/engine.h"

#include "app/datasources.h"
#include "expr/sysfunc_groups.h"
#include "platform/files.h"

namespace kiso {

TEngine::TEngine(TEngineEnvironment environment)
    : environment_(std::move(environment)),
      files_(std::move(environment_.media_roots), environment_.temp_parent),
      script_host_(*this, environment_.show_message, environment_.save_file_path) {
    TraceLabel("FormCreate");
    random_.SetSeed(environment_.seed.value_or(MillisecondsSinceMidnight()));
    // The first archive slot is an empty one: in-memory files (saved pictures, "save:" entries)
    // live there.
    files_.AddArchive("");
    RegisterDataSources(files_, environment_.executable_path, environment_.paths);
    param_man_ = std::make_unique<TParamCollection>(*this);
    sys_func_man_ = std::make_unique<TSysFuncMan>();
    RegisterValueFunctions(*sys_func_man_, *param_man_, random_);
    InitEngine();
}

TEngine::~TEngine() {
    ShutdownEngine();
}

void TEngine::InitEngine() {
    TraceLabel("TProject.Create");
    project_ = std::make_unique<TProject>(
        files_, *param_man_, *sys_func_man_, script_host_,
        TProjectLaunch{platform::FolderOf(environment_.executable_path), false});
    if (!project_->StartFailure().empty()) {
        start_failure_ = project_->StartFailure();
        terminating_ = true;
    }
}

void TEngine::ShutdownEngine() {
    TraceLabel("Project.Free");
    project_.reset();
    terminating_ = true;
    TraceLabel("SysFuncMan.Free");
    sys_func_man_.reset();
    TraceLabel("ParamMan.Free");
    param_man_.reset();
    files_.DeleteQueuedFiles();
}

const std::string& TEngine::StartFailure() const {
    return start_failure_;
}

void TEngine::Advance(uint32_t delta_ms) {
    if (delta_ms >= kStallMs) return;
    tick_count_ += delta_ms;
    frame_delta_ = static_cast<int32_t>(delta_ms);
    Tick();
}

void TEngine::Tick() {
    if (!project_) return;
    files_.DeleteQueuedFiles();
    project_->Run();
    if (terminating_) return;
    ++update_count_;
    if (skip_draw_ > 0) {
        --skip_draw_;
        return;
    }
    draw_phase_ = (draw_phase_ + 1) % draw_divisor_;
}

void TEngine::TraceLabel(const char* label) const {
    if (environment_.trace) environment_.trace->Trace(label);
}

int32_t TEngine::PCTickCount() {
    return environment_.pc_clock ? static_cast<int32_t>(environment_.pc_clock->NowMs()) : 0;
}

TLocalTime TEngine::LocalTime() {
    if (!environment_.wall_clock) return {};
    const platform::TDateTime now = environment_.wall_clock->Now();
    return {now.year, now.month, now.day, now.day_of_week, now.hour, now.minute, now.second};
}

uint32_t TEngine::MillisecondsSinceMidnight() const {
    if (!environment_.wall_clock) return 0;
    const platform::TDateTime now = environment_.wall_clock->Now();
    return static_cast<uint32_t>(((now.hour * 60 + now.minute) * 60 + now.second) * 1000 +
                                 now.millisecond);
}

TCustomParam* TEngine::ResultValue() {
    return project_ && project_->HasCallMan() ? project_->CallMan().CurrentResult() : nullptr;
}

int32_t TEngine::ParamCount() {
    return project_ && project_->HasCallMan() ? project_->CallMan().ArgCount() : 0;
}

std::string TEngine::ParamStr(int32_t index) {
    return project_ && project_->HasCallMan() ? project_->CallMan().Arg(index) : std::string();
}

std::string TEngine::Sender() {
    return project_ && project_->HasCallMan() ? project_->CallMan().SenderName() : std::string();
}

}  // namespace kiso
