#include "app/engine.h"

#include "app/datasources.h"
#include "app/enginefuncs.h"
#include "app/kisodll.h"
#include "base/errors.h"
#include "display/compofuncs.h"
#include "expr/sysfunc_groups.h"
#include "platform/files.h"
#include "render/cursorfile.h"

namespace kiso {

TEngine::TEngine(TEngineEnvironment environment)
    : environment_(std::move(environment)),
      files_(std::move(environment_.media_roots), environment_.temp_parent),
      script_host_(*this, environment_.show_message) {
    random_.SetSeed(environment_.seed.value_or(MillisecondsSinceMidnight()));
    // The first archive slot is an empty one: in-memory files (saved pictures, "save:" entries)
    // live there.
    files_.AddArchive("");
    RegisterDataSources(files_, environment_.executable_path, environment_.paths);
    param_man_ = std::make_unique<TParamCollection>(*this);
    sys_func_man_ = std::make_unique<TSysFuncMan>();
    bases_->default_cursor = [this] {
        return param_man_ ? param_man_->CursorName() : std::string();
    };
    bases_->show_cursor = [this](const std::string& name) { ShowCursor(name); };
    bases_->select = [this](std::string_view text, int32_t index) {
        if (!param_man_) return;
        param_man_->SetSelStr(text);
        param_man_->SetSelIndex(index);
    };
    RegisterValueFunctions(*sys_func_man_, *param_man_, random_);
    RegisterComponentFunctions(*sys_func_man_, *bases_);
    RegisterEngineFunctions(
        *sys_func_man_, files_,
        [this](std::string_view name) {
            return project_ ? project_->EnsureFile(name) : files_.VfmExists(name);
        },
        [this]() -> const TScreenManager* { return screen_man_.get(); });
    InitEngine();
}

TEngine::~TEngine() {
    ShutdownEngine();
}

void TEngine::InitEngine() {
    Trace("TProject.Create");
    project_ = std::make_unique<TProject>(
        files_, *param_man_, *sys_func_man_, script_host_,
        TProjectLaunch{platform::FolderOf(environment_.executable_path), false});
    if (!project_->StartFailure().empty()) {
        start_failure_ = project_->StartFailure();
        terminating_ = true;
        return;
    }
    MediaInit();
    InitImages();
}

void TEngine::InitImages() {
    brim_man_ = std::make_unique<TBrimMan>(
        [this](std::string_view name) { return files_.ReadFile(name); }, project_->ImageParam(),
        screen_man_ ? screen_man_->PixelDepth() : 32);
    image_context_.cache = brim_man_.get();
    image_context_.evaluate = [this](TKisoParser& parser) -> std::optional<int32_t> {
        parser.Execute(*param_man_, *sys_func_man_);
        const TCustomParam* result = parser.Result();
        if (!result) return std::nullopt;
        return result->GetInt();
    };
    bases_->SetImageContext(&image_context_);
    bases_->wipe_environment.read_file = image_context_.cache->Reader();
    bases_->wipe_environment.image_param = project_->ImageParam();
    bases_->wipe_environment.random = &random_;
}

void TEngine::MediaInit() {
    Trace("MediaInit");
    if (environment_.media_library) environment_.media_library->Init();
    const int32_t width = project_->ScreenWidth();
    const int32_t height = project_->ScreenHeight();
    if (width > 0 && height > 0 && environment_.display) {
        screen_man_ = std::make_unique<TScreenManager>(*environment_.display, width, height,
                                                       project_->FullScreenWidth(),
                                                       project_->FullScreenHeight());
        present_source_ = std::make_unique<TBasesPresentSource>(*bases_);
    }
    bases_->SetSize(width, height);
    // From the first frame on, so that the start page's flip can run a transition.
    if (screen_man_) AttachFrame();
}

void TEngine::AttachFrame() {
    bases_->SetBitCount(screen_man_->PixelDepth());
    bases_->SetFrameSurface(screen_man_->FrameSurface());
    bases_->Base(0).InvalidateAll();
    bases_->Base(1).InvalidateAll();
}

void TEngine::ShutdownEngine() {
    Trace("Project.Free");
    // The exit page runs while the project is being destroyed and may read the screen size, the
    // title or the sender through it: it stays reachable until it is gone.
    delete project_.get();
    (void)project_.release();
    terminating_ = true;
    Trace("SysFuncMan.Free");
    sys_func_man_.reset();
    Trace("ParamMan.Free");
    param_man_.reset();
    Trace("KisoFinalize");
    Trace("Bases.Free");
    present_source_.reset();
    bases_.reset();
    if (brim_man_) {
        Trace("BrimMan.Free");
        brim_man_.reset();
    }
    Trace("MediaFinal");
    if (screen_man_) {
        Trace("ScreenMan.Free");
        screen_man_.reset();
    }
    if (environment_.media_library) {
        Trace("kisoFinal");
        environment_.media_library->Final();
    }
    files_.DeleteQueuedFiles();
}

std::string TEngine::SaveFilePath(std::string_view title) const {
    return environment_.save_file_path ? environment_.save_file_path(title) : std::string();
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
    if (!project_) return;
    files_.DeleteQueuedFiles();
    image_context_.frame_elapsed_ms = frame_delta_;
    bases_->ProcessInput(frame_delta_);
    project_->Run();
    if (terminating_) return;
    bases_->Update();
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
    if (!screen_man_) return;
    // A mode switch rebuilds the frame, maybe at another depth: everything is drawn anew.
    if (screen_man_->FrameSurface() != bases_->FrameSurface()) AttachFrame();
    bases_->Draw();
    screen_man_->Present(*present_source_);
}

void TEngine::ShowCursor(const std::string& name) {
    IMainWindow* window = environment_.main_window;
    if (!window) return;
    if (name.empty()) {
        window->SetPanelCursor(nullptr);
        return;
    }
    try {
        const std::string bytes = files_.ReadFile(name);
        const TCursorImage cursor =
            ReadCursorFile({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, name);
        window->SetPanelCursor(&cursor);
    } catch (const EKisoError&) {
        // A cursor file that is missing or damaged leaves the arrow; the game goes on.
        window->SetPanelCursor(nullptr);
    }
}

void TEngine::Trace(const char* label) const {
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

// The pointer and key state scripts read is the base list's, as the last input step left it.

bool TEngine::LClick() {
    return bases_ && bases_->ActiveBase().left_pressed;
}

void TEngine::SetLClick(bool click) {
    if (bases_) bases_->ActiveBase().left_pressed = click;
}

bool TEngine::RClick() {
    return bases_ && bases_->ActiveBase().right_pressed;
}

void TEngine::SetRClick(bool click) {
    if (bases_) bases_->ActiveBase().right_pressed = click;
}

bool TEngine::LPush() {
    return bases_ && bases_->ActiveBase().left_down;
}

bool TEngine::RPush() {
    return bases_ && bases_->ActiveBase().right_down;
}

int32_t TEngine::MouseX() {
    return bases_ ? bases_->ActiveBase().mouse_x : 0;
}

int32_t TEngine::MouseY() {
    return bases_ ? bases_->ActiveBase().mouse_y : 0;
}

bool TEngine::WheelDown() {
    return bases_ && bases_->ActiveBase().wheel_down;
}

bool TEngine::WheelUp() {
    return bases_ && bases_->ActiveBase().wheel_up;
}

bool TEngine::KeyPush(int32_t key) {
    return bases_ && bases_->IsKeyDown(key);
}

bool TEngine::KeyClick(int32_t key) {
    return bases_ && bases_->WasKeyPushed(key);
}

bool TEngine::KeyRepeat(int32_t key) {
    return bases_ && bases_->WasKeyRepeated(key);
}

std::string TEngine::ActiveCompo() {
    const TKisoControl* focused = bases_ ? bases_->Focused() : nullptr;
    return focused ? focused->Name() : std::string();
}

void TEngine::SetActiveCompo(const std::string& name) {
    if (!bases_) return;
    TKisoObject* object = bases_->FindComponent(name);
    TKisoControl* control = object ? object->AsControl() : nullptr;
    if (control && control->HandleKey() && !control->IsPaused()) bases_->SetFocus(control);
}

}  // namespace kiso
