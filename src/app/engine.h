#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/basesinput.h"
#include "app/inputstate.h"
#include "app/mainwindow.h"
#include "app/runconfigs.h"
#include "app/scripthost.h"
#include "base/rands.h"
#include "db/dbmanager.h"
#include "display/baselist.h"
#include "display/brimman.h"
#include "display/http.h"
#include "display/imagecontext.h"
#include "display/textpictures.h"
#include "expr/paramhost.h"
#include "expr/store.h"
#include "expr/sysfuncs.h"
#include "history/histories.h"
#include "history/readlist.h"
#include "media/mediamanagers.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/http.h"
#include "platform/media_roots.h"
#include "platform/midiout.h"
#include "platform/trace.h"
#include "platform/wallclock.h"
#include "render/screenman.h"
#include "script/project.h"
#include "script/savefile.h"
#include "text/fontpixels.h"
#include "text/kswords.h"
#include "vfs/vrmanager.h"

namespace kiso {

class TKisoLibrary;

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
    TShowMessage show_message;  // message boxes; none: every box is answered Cancel
    // Where save.dat goes for the game's title (native path); asked once, after the project
    // file is read.
    std::function<std::string(std::string_view title)> save_file_path;
    platform::IDisplay* display = nullptr;  // where frames are shown; null: no screen manager
    TKisoLibrary* media_library = nullptr;  // null: no media library
    // The faces text is drawn in. Null: no text is drawn (tests without text); a backend without
    // any face makes the player say so once at start.
    platform::IFontBackend* fonts = nullptr;
    IMainWindow* main_window = nullptr;  // null: no window
    // Where sound goes (null: nowhere) and how the media's timers run: threads of their own in a
    // window, the engine's frames in a headless run. MIDI plays through `midi_ports` (null:
    // no MIDI); the media's clock is `pc_clock`.
    std::unique_ptr<platform::IAudioDevice> audio_output;
    platform::IMidiPorts* midi_ports = nullptr;
    TMediaDrive media_drive = TMediaDrive::Threads;
    // The CDDrive setting of the game's registry key (a folder of ripped tracks, native); null or
    // empty: the game's "CD" folder.
    std::function<std::string(std::string_view registry_key)> cd_drive;
    // What HTTP components fetch with; null: every request fails at once.
    std::unique_ptr<platform::IHttpClient> http;
};

// The whole player minus its window: every engine singleton, owned here and created and freed
// in the player's order, and the engine clock. A test can build and destroy one in a process.
class TEngine final : public TParamHost {
  public:
    // A gap between two frames of this many milliseconds or more is a stall, not a frame.
    static constexpr uint32_t kStallMs = 300;

    // Start-up: the game's files are registered, the variables and functions made, the project
    // started, then the media library and the screen of the project's size.
    explicit TEngine(TEngineEnvironment environment);
    ~TEngine() override;
    TEngine(const TEngine&) = delete;
    TEngine& operator=(const TEngine&) = delete;

    // One turn of the frame loop, delta_ms after the previous one: the frame is counted and
    // ticked, or, for a stall, dropped from the clock altogether.
    void Advance(uint32_t delta_ms);
    // One frame of the engine.
    void Tick();

    // The window got the focus, or lost it. A game whose project pauses when inactive stops
    // stepping until the focus comes back; input is taken only while active.
    void Activate();
    void Deactivate();
    bool Paused() const { return paused_; }

    bool Terminating() const { return terminating_; }
    void SetTerminating(bool terminating) { terminating_ = terminating; }
    int32_t FrameDelta() const { return frame_delta_; }
    int32_t DrawDivisor() const { return draw_divisor_; }
    void SetDrawDivisor(int32_t divisor) { draw_divisor_ = divisor > 0 ? divisor : 1; }
    // The nominal frame length particles step by, ms.
    int32_t FramePeriod() const { return frame_period_; }
    void SetFramePeriod(int32_t period) { frame_period_ = period; }
    // Set while the window switches between window and full screen: no frame runs meanwhile.
    bool ScreenSwitching() const { return screen_switching_; }
    void SetScreenSwitching(bool switching) { screen_switching_ = switching; }

    TVrFileManager& Files() { return files_; }
    TParamCollection& ParamMan() { return *param_man_; }
    TSysFuncMan& SysFuncMan() { return *sys_func_man_; }
    // The script database tables; nullptr after shut-down.
    TDBManager* DBManager() { return db_man_.get(); }
    // What every text object of the game reaches: variables, the glyph cache, pictures.
    const TTextContext& TextContext() const { return text_context_; }
    // The history formats and the read marks; nullptr after shut-down.
    TKisoHistoryFormatManager* TextHistoryFormats() { return text_history_formats_.get(); }
    TKisoReadList* TextRead() { return text_read_.get(); }
    // The one generator scripts, effects and transitions draw from.
    TScriptRandom& Random() { return random_; }
    // The running game; nullptr after shut-down.
    TProject* Project() { return project_.get(); }
    // Why the game did not start (Shift-JIS), empty when it did.
    const std::string& StartFailure() const { return start_failure_; }
    // The game ended or asked the window to close.
    bool CloseRequested() const { return script_host_.CloseRequested(); }
    platform::ITraceSink* TraceSink() const { return environment_.trace; }
    IMainWindow* MainWindow() const { return environment_.main_window; }
    // The component registry and the two layers; nullptr after shut-down.
    TKisoBaseList* Bases() { return bases_.get(); }
    TTimerList& Events() { return bases_->Events(); }
    const TGameSettings& Settings() const { return environment_.settings; }
    TScreenManager* ScreenMan() { return screen_man_.get(); }
    // VideoMan, WmpMan, OggMan, CddaMan and MidiMan; nullptr before the media start and after
    // shut-down.
    TMediaManagers* Media() { return media_.get(); }
    // A headless frame of `ms` for the media: their timers step and the sound output takes the
    // frame's sound (every frame, counted by the clock or not).
    void PumpMedia(uint32_t ms);
    TInputRouter& Input() { return input_; }
    // Where save.dat is kept for this game (native path).
    std::string SaveFilePath(std::string_view title) const;
    // save.dat: the game slots, the status data and the scripts' "save:" files.
    TSaveFile& SaveFile() { return *save_file_; }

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
    bool FullScr() override;
    void SetFullScr(bool full) override;
    int32_t DisplayModeCount() override;
    int32_t DisplayModeIndex() override;
    void SetDisplayModeIndex(int32_t index) override;
    void SetMouseX(int32_t x) override;
    void SetMouseY(int32_t y) override;
    bool LClick() override;
    void SetLClick(bool click) override;
    bool RClick() override;
    void SetRClick(bool click) override;
    bool LPush() override;
    bool RPush() override;
    int32_t MouseX() override;
    int32_t MouseY() override;
    bool WheelDown() override;
    bool WheelUp() override;
    bool KeyPush(int32_t key) override;
    bool KeyClick(int32_t key) override;
    bool KeyRepeat(int32_t key) override;
    std::string ActiveCompo() override;
    void SetActiveCompo(const std::string& name) override;
    int32_t HistoryCount() override;
    int32_t HistoryMaxCount() override;
    void SetHistoryMaxCount(int32_t count) override;
    void SetHistoryLayout(const std::array<int32_t, 6>& layout) override;
    bool SoundON() override { return sound_on_; }
    void SetSoundON(bool on) override;
    std::string MidiPort() override;
    void SetMidiPort(const std::string& name) override;
    int32_t MidiPortCount() override;
    std::string MidiPortName(int32_t index) override;

  private:
    uint32_t MillisecondsSinceMidnight() const;
    // "YYYYMMDD-HHMMSS" of the wall clock: the name a broken save file is moved aside to.
    std::string TimeStamp() const;
    void Trace(const char* label) const;
    void InitEngine();
    // Media start: the media library, and the screen manager of the project's screen when both
    // its sides are above 0.
    void MediaInit();
    // VideoMan, WmpMan, OggMan, CddaMan, MidiMan, with the sound output.
    void MediaManagersInit();
    // The image cache, at the depth of the frame, decoding with the project's image parameter.
    void InitImages();
    void InitText();
    void ShutdownEngine();
    // The project's pause-when-inactive setting.
    bool PauseInactive() const { return project_ && project_->PauseInactive(); }
    // Shows the frame: the draw step of a tick.
    void Draw();
    // Gives the bases the screen manager's frame and depth, and marks them for a full redraw.
    void AttachFrame();
    // The pointer over the panel becomes the cursor file of that name ("": the arrow).
    void ShowCursor(const std::string& name);

    TEngineEnvironment environment_;
    TVrFileManager files_;
    // Where the HTTP components' transfers report from their threads; it outlives them.
    THttpCompletions http_completions_;
    // Made when the drawing panel is, before everything the scripts use.
    std::unique_ptr<TKisoBaseList> bases_ = std::make_unique<TKisoBaseList>();
    TBasesInput bases_input_{*bases_};
    TInputRouter input_{bases_input_};
    std::unique_ptr<TParamCollection> param_man_;
    std::unique_ptr<TSysFuncMan> sys_func_man_;
    std::unique_ptr<TDBManager> db_man_;
    std::unique_ptr<TFontPixelManager> font_pixels_;
    std::unique_ptr<TKisoTextPictures> text_pictures_;
    TTextContext text_context_;
    std::unique_ptr<TKisoHistoryFormatManager> text_history_formats_;
    std::unique_ptr<TKisoReadList> text_read_;
    TScriptRandom random_;
    TEngineScriptHost script_host_;
    std::unique_ptr<TSaveFile> save_file_;
    std::unique_ptr<TProject> project_;
    std::string start_failure_;
    std::unique_ptr<TScreenManager> screen_man_;
    std::unique_ptr<TBasesPresentSource> present_source_;
    std::unique_ptr<TMediaManagers> media_;
    bool sound_on_ = true;
    // The image cache (BrimMan) and what picture components take from the engine.
    std::unique_ptr<TBrimMan> brim_man_;
    TImageContext image_context_;

    // The engine clock: milliseconds of counted frames, wrapping like the 32-bit value scripts see.
    uint32_t tick_count_ = 0;
    int32_t frame_delta_ = 0;
    int32_t update_count_ = 0;
    bool terminating_ = false;
    int32_t draw_divisor_ = 1;
    int32_t draw_phase_ = 0;
    int32_t skip_draw_ = 0;
    int32_t frame_period_ = 16;
    bool screen_switching_ = false;
    bool paused_ = false;
};

}  // namespace kiso
