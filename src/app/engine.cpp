#include "app/engine.h"

#include "app/datasources.h"
#include "expr/sysfunc_groups.h"

namespace kiso {

uint32_t TEngine::MillisecondsSinceMidnight() const {
    if (!environment_.wall_clock) return 0;
    const platform::TDateTime now = environment_.wall_clock->Now();
    return static_cast<uint32_t>(((now.hour * 60 + now.minute) * 60 + now.second) * 1000 +
                                 now.millisecond);
}

TEngine::TEngine(TEngineEnvironment environment)
    : environment_(std::move(environment)),
      files_(std::move(environment_.media_roots), environment_.temp_parent) {
    // The first archive slot is an empty one: in-memory files (saved pictures, "save:" entries)
    // live there.
    files_.AddArchive("");
    random_.SetSeed(environment_.seed.value_or(MillisecondsSinceMidnight()));
    RegisterDataSources(files_, environment_.executable_path, environment_.paths);
    param_man_ = std::make_unique<TParamCollection>(*this);
    sys_func_man_ = std::make_unique<TSysFuncMan>();
    RegisterValueFunctions(*sys_func_man_, *param_man_, random_);
}

TEngine::~TEngine() {
    terminating_ = true;
    sys_func_man_.reset();
    param_man_.reset();
    files_.DeleteQueuedFiles();
}

void TEngine::Advance(uint32_t delta_ms) {
    if (delta_ms >= kStallMs) return;
    tick_count_ += delta_ms;
    frame_delta_ = static_cast<int32_t>(delta_ms);
    Tick();
}

void TEngine::Tick() {
    files_.DeleteQueuedFiles();
    if (terminating_) return;
    ++update_count_;
    if (skip_draw_ > 0) {
        --skip_draw_;
        return;
    }
    draw_phase_ = (draw_phase_ + 1) % draw_divisor_;
}

int32_t TEngine::PCTickCount() {
    return environment_.pc_clock ? static_cast<int32_t>(environment_.pc_clock->NowMs()) : 0;
}

TLocalTime TEngine::LocalTime() {
    if (!environment_.wall_clock) return {};
    const platform::TDateTime now = environment_.wall_clock->Now();
    return {now.year, now.month, now.day, now.day_of_week, now.hour, now.minute, now.second};
}

}  // namespace kiso
