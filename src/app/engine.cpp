/*
 * Builds, runs and tears down the engine. The constructor creates the file manager, variables,
 * system functions, database, text and save file. InitEngine then starts the project and, only if
 * it started, brings up the screen, media managers and image cache. Many objects reach each other
 * through lambdas capturing this; these read members such as project_, media_ and brim_man_ at
 * call time, so they see null before those exist and after shut-down. Advance feeds the clock and
 * calls Tick, which runs input, the project, the bases update and a draw gated by the draw
 * divisor. ShutdownEngine frees everything in a fixed order, and the TParamHost getters return
 * empty values once the objects they read are gone.
 */
#include "app/engine.h"

#include <algorithm>
#include <cstdio>

#include "app/datasources.h"
#include "app/enginefuncs.h"
#include "app/kisodll.h"
#include "base/cp932.h"
#include "base/errors.h"
#include "db/dbfuncs.h"
#include "display/compofuncs.h"
#include "expr/sysfunc_groups.h"
#include "history/histfuncs.h"
#include "motion/controlfilm.h"
#include "platform/files.h"
#include "render/cursorfile.h"
#include "script/savefuncs.h"

namespace kiso {

// The initializer list relies on environment_ being declared before files_, so media_roots is
// moved out of the already-built environment_.
TEngine::TEngine(TEngineEnvironment environment)
    : environment_(std::move(environment)),
      files_(std::move(environment_.media_roots), environment_.temp_parent),
      script_host_(*this, environment_.show_message) {
    // Without a given seed, the wall clock's milliseconds since midnight are used, or 0 when there
    // is no wall clock.
    random_.SetSeed(environment_.seed.value_or(MillisecondsSinceMidnight()));
    // The first archive slot is an empty one: in-memory files (saved pictures, "save:" entries)
    // live there.
    files_.AddArchive("");
    // Registered after the empty slot, so no game archive takes the first place.
    RegisterDataSources(files_, environment_.executable_path, environment_.paths);
    param_man_ = std::make_unique<TParamCollection>(*this);
    sys_func_man_ = std::make_unique<TSysFuncMan>();
    Trace("TDBManager.Create");
    db_man_ = std::make_unique<TDBManager>();
    InitText();
    text_history_formats_ = std::make_unique<TKisoHistoryFormatManager>(&text_context_);
    text_read_ = std::make_unique<TKisoReadList>();
    bases_->default_cursor = [this] {
        return param_man_ ? param_man_->CursorName() : std::string();
    };
    bases_->show_cursor = [this](const std::string& name) { ShowCursor(name); };
    bases_->select = [this](std::string_view text, int32_t index) {
        if (!param_man_) return;
        param_man_->SetSelStr(text);
        param_man_->SetSelIndex(index);
    };
    // Until InitEngine makes the project, and after shut-down, the check falls back to a plain
    // existence test on the file manager.
    const TFileCheck ensure_file = [this](std::string_view name) {
        return project_ ? project_->EnsureFile(name) : files_.VfmExists(name);
    };
    RegisterValueFunctions(*sys_func_man_, *param_man_, random_);
    RegisterComponentFunctions(*sys_func_man_, *bases_);
    RegisterEngineFunctions(*sys_func_man_, files_, ensure_file,
                            [this]() -> const TScreenManager* { return screen_man_.get(); });
    RegisterHistoryFunctions(*sys_func_man_, *text_history_formats_);
    RegisterSaveFunctions(*sys_func_man_, [this] { return project_.get(); });
    // Database reads return nullopt for any name the check turns down, instead of reading it.
    RegisterDatabaseFunctions(
        *sys_func_man_, *db_man_,
        [this, ensure_file](std::string_view name) -> std::optional<std::string> {
            if (!ensure_file(name)) return std::nullopt;
            return files_.ReadFile(name);
        });
    // Made before InitEngine because the project is launched with a pointer to it; the image-cache
    // getter passed here returns null until InitImages runs.
    save_file_ = std::make_unique<TSaveFile>(
        TSaveFileParts{*bases_, *text_history_formats_, *text_read_, *db_man_, files_,
                       [this] { return brim_man_.get(); }, [this] { return TimeStamp(); }});
    InitEngine();
}

TEngine::~TEngine() {
    ShutdownEngine();
}

void TEngine::InitEngine() {
    Trace("TProject.Create");
    project_ = std::make_unique<TProject>(
        files_, *param_man_, *sys_func_man_, script_host_,
        TProjectLaunch{platform::FolderOf(environment_.executable_path), false, save_file_.get()});
    // A failed start leaves the engine terminating with no media, screen or image cache.
    // screen_man_, media_ and brim_man_ then stay null, so every user of them must check.
    if (!project_->StartFailure().empty()) {
        start_failure_ = project_->StartFailure();
        terminating_ = true;
        return;
    }
    MediaInit();
    InitImages();
}

void TEngine::InitText() {
    Trace("TFontPixelManager.Create");
    font_pixels_ = std::make_unique<TFontPixelManager>(environment_.fonts);
    text_context_.params = param_man_.get();
    text_context_.funcs = sys_func_man_.get();
    text_context_.glyphs = font_pixels_.get();
    // The warning appears only when a font backend was supplied, none of its faces is usable and a
    // message-box callback exists.
    if (environment_.fonts && !font_pixels_->FontUsable() && environment_.show_message)
        environment_.show_message(
            Utf8ToCp932("文字を描くフォントが見つかりません。文字は表示されません。"),
            Utf8ToCp932("フォント"), TMsgIcon::Warning, TMsgButtons::Ok);
}

void TEngine::InitImages() {
    // The cache reads through the file manager and decodes at the frame's depth, or at 32 bits
    // when there is no screen manager.
    brim_man_ = std::make_unique<TBrimMan>(
        [this](std::string_view name) { return files_.ReadFile(name); }, project_->ImageParam(),
        screen_man_ ? screen_man_->PixelDepth() : 32);
    brim_man_->SetDither(save_file_->Dither());
    image_context_.cache = brim_man_.get();
    // Runs the parsed expression against the live variables and functions and yields its integer,
    // or nullopt when it leaves no result.
    image_context_.evaluate = [this](TKisoParser& parser) -> std::optional<int32_t> {
        parser.Execute(*param_man_, *sys_func_man_);
        const TCustomParam* result = parser.Result();
        if (!result) return std::nullopt;
        return result->GetInt();
    };
    bases_->SetImageContext(&image_context_);
    text_pictures_ = std::make_unique<TKisoTextPictures>(
        *brim_man_, [this](std::string_view name) { return files_.VfmExists(name); });
    text_context_.pictures = text_pictures_.get();
    text_context_.bit_depth = screen_man_ ? screen_man_->PixelDepth() : 32;
    image_context_.text = &text_context_;
    image_context_.texts = project_.get();
    image_context_.histories = text_history_formats_.get();
    image_context_.reads = text_read_.get();
    image_context_.add_media = [this](std::string_view name) -> TDMediaItem* {
        return media_ ? media_->AddSound(name) : nullptr;
    };
    image_context_.ensure_file = [this](std::string_view name) {
        return project_ && project_->EnsureFile(name);
    };
    image_context_.file_exists = [this](std::string_view name) { return files_.VfmExists(name); };
    image_context_.load_motion = [this](TKisoControl& target,
                                        std::string_view name) -> std::unique_ptr<TMotionFilm> {
        if (!project_ || !project_->EnsureFile(name)) return nullptr;
        return LoadControlFilm(target, name, files_.ReadFile(name),
                               [this](std::string_view line) { Trace(std::string(line).c_str()); });
    };
    image_context_.http = environment_.http.get();
    image_context_.http_done = &http_completions_;
    image_context_.random = &random_;
    // The wipe environment reuses the image cache's reader, so image_context_.cache must be set
    // before this line.
    bases_->wipe_environment.read_file = image_context_.cache->Reader();
    bases_->wipe_environment.image_param = project_->ImageParam();
    bases_->wipe_environment.random = &random_;
}

void TEngine::MediaInit() {
    Trace("MediaInit");
    if (environment_.media_library) environment_.media_library->Init();
    const int32_t width = project_->ScreenWidth();
    const int32_t height = project_->ScreenHeight();
    // A screen manager is made only for a positive size and a display. 640 by 480 with a display
    // gets one; 0 by 480, or no display, leaves screen_man_ and present_source_ null, and Draw
    // then does nothing.
    if (width > 0 && height > 0 && environment_.display) {
        screen_man_ = std::make_unique<TScreenManager>(*environment_.display, width, height,
                                                       project_->FullScreenWidth(),
                                                       project_->FullScreenHeight());
        present_source_ = std::make_unique<TBasesPresentSource>(*bases_);
    }
    // The media managers are made before the bases take the project's size.
    MediaManagersInit();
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

void TEngine::MediaManagersInit() {
    TKisoLibrary* library = environment_.media_library;
    TMediaServices services;
    services.library = library ? &library->Entries() : nullptr;
    services.files = &files_;
    services.clock = environment_.pc_clock;
    // MIDI ports are handed over only together with a PC clock; without one the managers get none.
    services.midi_ports = environment_.pc_clock ? environment_.midi_ports : nullptr;
    services.drive = environment_.media_drive;
    services.direct_sound = environment_.settings.DirectSound;
    services.delay_ms = environment_.settings.DelayTime;
    services.use_wmp = environment_.settings.UseWMP;
    if (environment_.cd_drive) services.cd_folder = environment_.cd_drive(project_->RegistryKey());
    // The first audio item hands the mixer to the library; the managers exist by then.
    services.ensure_sound_device = [this, library] {
        if (library && media_) library->StoreSoundDevice(media_->Mixer().Device());
    };
    // audio_output is moved out here, so environment_.audio_output is null afterwards.
    media_ = std::make_unique<TMediaManagers>(services, std::move(environment_.audio_output));
}

void TEngine::PumpMedia(uint32_t ms) {
    if (media_) media_->Pump(ms);
}

void TEngine::SetSoundON(bool on) {
    // A call with the current state does nothing, so the media hear only of real changes.
    if (on == sound_on_) return;
    sound_on_ = on;
    if (media_) media_->SetActive(on);
}

std::string TEngine::MidiPort() {
    if (!media_) return {};
    const TMidiManager& midi = media_->MidiMan();
    // Returns the device name at the manager's selected index.
    return midi.DeviceNames()[static_cast<size_t>(midi.DeviceIndex())];
}

void TEngine::SetMidiPort(const std::string& name) {
    if (!media_) return;
    TMidiManager& midi = media_->MidiMan();
    const std::vector<std::string>& names = midi.DeviceNames();
    const auto found = std::find(names.begin(), names.end(), name);
    // An unknown name leaves the selection unchanged; among duplicate names, the first is chosen.
    if (found != names.end()) midi.SelectDevice(static_cast<int32_t>(found - names.begin()));
}

int32_t TEngine::MidiPortCount() {
    return media_ ? static_cast<int32_t>(media_->MidiMan().DeviceNames().size()) : 0;
}

std::string TEngine::MidiPortName(int32_t index) {
    // An index outside 0 to MidiPortCount()-1, or no media at all, gives an empty name.
    if (!media_ || index < 0 || index >= MidiPortCount()) return {};
    return media_->MidiMan().DeviceNames()[static_cast<size_t>(index)];
}

void TEngine::ShutdownEngine() {
    // Order: the project first, then functions, variables, database, bases, histories, text and
    // images, fonts, screen, media and the media library, and last the queued temporary files.
    Trace("Project.Free");
    // The exit page runs while the project is being destroyed and may read the screen size, the
    // title or the sender through it: it stays reachable until it is gone.
    delete project_.get();
    (void)project_.release();
    // texts pointed at the project that was just destroyed, so it is cleared along with it.
    image_context_.texts = nullptr;
    // From here on, Terminating() reports true.
    terminating_ = true;
    Trace("SysFuncMan.Free");
    sys_func_man_.reset();
    Trace("ParamMan.Free");
    param_man_.reset();
    db_man_.reset();
    Trace("KisoFinalize");
    Trace("Bases.Free");
    // The present source was built over *bases_, so it is freed before them.
    present_source_.reset();
    bases_.reset();
    text_history_formats_.reset();
    text_read_.reset();
    text_context_ = {};
    text_pictures_.reset();
    if (brim_man_) {
        Trace("BrimMan.Free");
        brim_man_.reset();
    }
    font_pixels_.reset();
    Trace("MediaFinal");
    if (screen_man_) {
        Trace("ScreenMan.Free");
        screen_man_.reset();
    }
    if (media_) {
        // The five manager labels are traced together because a single reset frees them all.
        Trace("VideoMan.Free");
        Trace("WmpMan.Free");
        Trace("OggMan.Free");
        Trace("CddaMan.Free");
        Trace("MidiMan.Free");
        media_.reset();
    }
    if (environment_.media_library) {
        Trace("kisoFinal");
        environment_.media_library->Final();
    }
    // Removes any temporary files still queued; each Tick begins with the same step.
    files_.DeleteQueuedFiles();
}

std::string TEngine::SaveFilePath(std::string_view title) const {
    return environment_.save_file_path ? environment_.save_file_path(title) : std::string();
}

void TEngine::Activate() {
    paused_ = false;
    input_.SetActive(true);
    // Media resume when there is no project or the project pauses when inactive, the same
    // condition under which Deactivate suspends them.
    if (media_ && (!project_ || PauseInactive())) media_->Resume();
}

void TEngine::Deactivate() {
    // Keys held when the focus went would otherwise stay down until pressed again.
    input_.ClearKeyState();
    // Only a project that pauses when inactive is paused; any other keeps running without the
    // focus, but with its keys released.
    if (!PauseInactive()) return;
    paused_ = true;
    input_.SetActive(false);
    if (media_) media_->Suspend();
}

void TEngine::Advance(uint32_t delta_ms) {
    // A gap of kStallMs (300) or more is dropped: Advance(16) adds 16 to tick_count_ and ticks,
    // while Advance(300) changes nothing and runs no frame.
    if (delta_ms >= kStallMs) return;
    // tick_count_ is unsigned and wraps at 2^32; TickCount reports it cast to int32_t.
    tick_count_ += delta_ms;
    frame_delta_ = static_cast<int32_t>(delta_ms);
    Tick();
}

void TEngine::Tick() {
    if (!project_) return;
    // Each frame first clears queued files and delivers finished HTTP transfers, then publishes
    // its timing to picture components before input and the project run.
    files_.DeleteQueuedFiles();
    DeliverHttpCompletions(*bases_, http_completions_, terminating_);
    image_context_.frame_elapsed_ms = frame_delta_;
    image_context_.tick_count = tick_count_;
    bases_->ProcessInput(frame_delta_);
    project_->Run();
    // A project that began terminating during Run skips the update and the draw.
    if (terminating_) return;
    bases_->Update();
    ++update_count_;
    // A frame that carried out a pending save or load is not drawn.
    if (project_->RunPendingSaveLoad()) return;
    // Frames counted by skip_draw_ are skipped outright, without advancing draw_phase_.
    if (skip_draw_ > 0) {
        --skip_draw_;
        return;
    }
    // With divisor 3 the phase runs 1, 2, 0, so every third counted frame is drawn; with divisor
    // 1, every frame is.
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
    // Only EKisoError falls back to the arrow; any other exception propagates to the caller.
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
    // NowMs is cut to 32 bits, so the value wraps once it exceeds the int32_t range.
    return environment_.pc_clock ? static_cast<int32_t>(environment_.pc_clock->NowMs()) : 0;
}

TLocalTime TEngine::LocalTime() {
    // With no wall clock, a default-constructed TLocalTime is returned.
    if (!environment_.wall_clock) return {};
    const platform::TDateTime now = environment_.wall_clock->Now();
    return {now.year, now.month, now.day, now.day_of_week, now.hour, now.minute, now.second};
}

uint32_t TEngine::MillisecondsSinceMidnight() const {
    if (!environment_.wall_clock) return 0;
    const platform::TDateTime now = environment_.wall_clock->Now();
    // For example, 01:02:03.004 gives ((1*60+2)*60+3)*1000+4 = 3723004.
    return static_cast<uint32_t>(((now.hour * 60 + now.minute) * 60 + now.second) * 1000 +
                                 now.millisecond);
}

std::string TEngine::TimeStamp() const {
    const platform::TDateTime now =
        environment_.wall_clock ? environment_.wall_clock->Now() : platform::TDateTime{};
    // The stamp is 15 characters long, well within the 32-byte buffer.
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day,
                  now.hour, now.minute, now.second);
    return stamp;
}

TCustomParam* TEngine::ResultValue() {
    // Call-manager values are read only when a project exists and has a call manager; otherwise
    // these return null, 0 or an empty string.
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
    // -1 means there is no screen manager.
    return screen_man_ ? screen_man_->ChosenMode() : -1;
}

void TEngine::SetDisplayModeIndex(int32_t index) {
    if (!screen_man_) return;
    screen_man_->SetChosenMode(index);
    // The chosen index is stored before the window is asked to change mode.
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
    // Each of these getters answers false or 0 once the bases are freed.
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

int32_t TEngine::HistoryCount() {
    // The history variables all refer to format 0 only.
    return text_history_formats_ ? text_history_formats_->Get(0).History.Total() : 0;
}

int32_t TEngine::HistoryMaxCount() {
    return text_history_formats_ ? text_history_formats_->Get(0).History.MaxCount : 0;
}

void TEngine::SetHistoryMaxCount(int32_t count) {
    if (text_history_formats_) text_history_formats_->Get(0).History.MaxCount = count;
}

void TEngine::SetHistoryLayout(const std::array<int32_t, 6>& layout) {
    if (!text_history_formats_) return;
    TKisoHistoryFormat& format = text_history_formats_->Get(0);
    // The six layout values are, in order: font height, border, shadow, width, height and line
    // space.
    format.FontHeight = layout[0];
    format.FontBorder = layout[1];
    format.FontShadow = layout[2];
    format.Width = layout[3];
    format.Height = layout[4];
    format.LineSpace = layout[5];
}

std::string TEngine::ActiveCompo() {
    const TKisoControl* focused = bases_ ? bases_->Focused() : nullptr;
    return focused ? focused->Name() : std::string();
}

void TEngine::SetActiveCompo(const std::string& name) {
    if (!bases_) return;
    TKisoObject* object = bases_->FindComponent(name);
    TKisoControl* control = object ? object->AsControl() : nullptr;
    // Focus moves only to a named control that handles keys and is not paused; otherwise it stays
    // where it was.
    if (control && control->HandleKey() && !control->IsPaused()) bases_->SetFocus(control);
}

}  // namespace kiso
