#include "app/engine.h"

#include "app/datasources.h"
#include "app/kisodll.h"

namespace kiso {

TEngine::TEngine(TEngineEnvironment environment)
    : environment_(std::move(environment)),
      files_(std::move(environment_.media_roots), environment_.temp_parent) {
    // The first archive slot is an empty one: in-memory files (saved pictures, "save:" entries)
    // live there.
    files_.AddArchive("");
    RegisterDataSources(files_, environment_.executable_path, environment_.paths);
    param_man_ = std::make_unique<TParamCollection>(*this);
    sys_func_man_ = std::make_unique<TSysFuncMan>();
}

TEngine::~TEngine() {
    terminating_ = true;
    Trace("SysFuncMan.Free");
    sys_func_man_.reset();
    Trace("ParamMan.Free");
    param_man_.reset();
    Trace("MediaFinal");
    if (screen_man_) {
        Trace("ScreenMan.Free");
        present_source_.reset();
        screen_man_.reset();
    }
    if (environment_.media_library) {
        Trace("kisoFinal");
        environment_.media_library->Final();
    }
    files_.DeleteQueuedFiles();
}

void TEngine::MediaInit(int32_t screen_width, int32_t screen_height, int32_t preferred_width,
                        int32_t preferred_height) {
    Trace("MediaInit");
    if (environment_.media_library) environment_.media_library->Init();
    if (screen_width > 0 && screen_height > 0 && environment_.display) {
        screen_man_ = std::make_unique<TScreenManager>(
            *environment_.display, screen_width, screen_height, preferred_width, preferred_height);
        present_source_ = std::make_unique<TWholeFrameSource>(*screen_man_);
    }
}

void TEngine::Activate() {
    paused_ = false;
    input_.SetActive(true);
}

void TEngine::Deactivate() {
    // Keys held when the focus went would otherwise stay down until pressed again.
    input_.ClearKeyState();
    if (!PauseInactive()) return;
    paused_ = true;
    input_.SetActive(false);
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
    if (draw_phase_ != 0) return;
    Draw();
}

void TEngine::Draw() {
    // Nothing composes the frame yet: it is shown as it is.
    if (screen_man_) screen_man_->Present(*present_source_);
}

int32_t TEngine::PCTickCount() {
    return environment_.pc_clock ? static_cast<int32_t>(environment_.pc_clock->NowMs()) : 0;
}

TLocalTime TEngine::LocalTime() {
    if (!environment_.wall_clock) return {};
    const platform::TDateTime now = environment_.wall_clock->Now();
    return {now.year, now.month, now.day, now.day_of_week, now.hour, now.minute, now.second};
}

bool TEngine::FullScr() {
    return screen_man_ && screen_man_->FullScreen();
}

void TEngine::SetFullScr(bool full) {
    if (environment_.main_window) environment_.main_window->SetFullScreen(full);
}

int32_t TEngine::DisplayModeCount() {
    return screen_man_ ? screen_man_->ModeCount() : 0;
}

int32_t TEngine::DisplayModeIndex() {
    return screen_man_ ? screen_man_->ChosenMode() : -1;
}

void TEngine::SetDisplayModeIndex(int32_t index) {
    if (!screen_man_) return;
    screen_man_->SetChosenMode(index);
    if (environment_.main_window) environment_.main_window->ChangeDisplayMode();
}

void TEngine::SetMouseX(int32_t x) {
    if (environment_.main_window) environment_.main_window->SetCursorX(x);
}

void TEngine::SetMouseY(int32_t y) {
    if (environment_.main_window) environment_.main_window->SetCursorY(y);
}

void TEngine::Trace(const char* label) {
    if (environment_.trace) environment_.trace->Trace(label);
}

}  // namespace kiso
