/*
 * Runs the windowed player. It opens the trace, binds the media library, refuses a disc start or a
 * second instance, and then keeps SDL video up for the whole run. TWindowRun builds either the
 * settings dialog or the game form. For the game it opens the clocks, fonts and MIDI ports and
 * gives the form a factory that fills TEngineEnvironment. The per-user CD folder and save paths
 * are looked up only when the engine asks for them.
 */
#include "app/player.h"

#include <memory>

#include "app/engine.h"
#include "app/formconfig.h"
#include "app/formview.h"
#include "app/instance.h"
#include "app/kisodll.h"
#include "app/savedata.h"
#include "base/cp932.h"
#include "base/errors.h"
#include "expr/varjson.h"
#include "platform/clock.h"
#include "platform/curl/curlhttp.h"
#include "platform/files.h"
#include "platform/instance_lock.h"
#include "platform/media_roots.h"
#include "platform/native_file.h"
#include "platform/optical.h"
#include "platform/sdl/ftfontbackend.h"
#include "platform/sdl/ftuifont.h"
#include "platform/sdl/midiports.h"
#include "platform/sdl/sdlaudio.h"
#include "platform/sdl/sdldialogs.h"
#include "platform/sdl/sdlvideo.h"
#include "platform/sdl/sdlwindow.h"
#include "platform/trace.h"
#include "platform/userdirs.h"
#include "platform/wallclock.h"

namespace kiso {
namespace {

// The controls' font: the main window's "ＭＳ Ｐゴシック" at 12 pixels.
constexpr int32_t kUiFontPixels = 12;

// A failure before the game could start: on stderr always, and in a message box when there is a
// display to show one on.
void ReportStartFailure(const std::string& message_sjis, const char* caption) {
    // The message is printed before the dialog is attempted, and the dialog gets it converted from
    // Shift-JIS to UTF-8.
    PrintUserMessage(message_sjis);
    platform::TSdlDialogs dialogs;
    dialogs.Show(Cp932ToUtf8(message_sjis), caption, platform::TDialogIcon::Warning,
                 platform::TDialogButtons::Ok, nullptr);
}

// The first argument as the single-instance rule sees it: "/config", the first game path, or
// the executable's folder.
std::string InstanceSource(const TPlayerOptions& options, const std::string& executable_folder) {
    // "/config" wins over any game path, so the settings dialog takes the lock "-CONFIG-":
    // upper-cased to "/CONFIG", '/' becomes '-', and '-' is appended because 'G' is not a
    // delimiter.
    if (options.config) return "/config";
    if (!options.paths.empty()) return options.paths.front();
    return executable_folder;
}

// Settings kept per user (registry.ini in the settings folder): the section is "Software\" and the
// game's registry key, the CD folder its value "CDDrive" (UTF-8 on disk).
std::string CdDriveSetting(std::string_view registry_key) {
    // An empty settings home or registry key gives "" without reading the file. A missing file, or
    // one over 1 MiB, also gives "".
    const std::string config = platform::UserConfigHome();
    if (config.empty() || registry_key.empty()) return {};
    const std::optional<std::string> text =
        platform::ReadWholeFile(config + "kisoplayer/registry.ini", 1 << 20);
    if (!text) return {};
    const TIniFile ini(*text);
    // A key "Foo\Bar" looks in the section "Software\Foo\Bar" after conversion to UTF-8.
    return ini.ReadString("Software\\" + Cp932ToUtf8(registry_key), "CDDrive", "");
}

TGameSettings LoadSettings(const std::string& executable_folder) {
    TGameSettings settings;
    // A missing game.ini gives an empty TIniFile, so the defaults stay: DirectSound true,
    // DelayTime 500, UseWMP false.
    LoadGameSettings(LoadGameIni(GameIniPath(executable_folder)), settings);
    return settings;
}

class TWindowRun {
  public:
    // Only references to the options and the path are kept, so the caller's objects must outlive
    // the run, as they do in RunPlayer.
    TWindowRun(const TPlayerOptions& options, const std::string& executable_path,
               TKisoLibrary& library, platform::ITraceSink* trace)
        : options_(options),
          executable_path_(executable_path),
          folder_(platform::FolderOf(executable_path)),
          library_(library),
          trace_(trace) {}

    int RunConfig() {
        // The settings dialog always uses desktop full screen and ignores mode_change.
        platform::TSdlWindow window("", platform::TSdlWindow::TFullScreenKind::Desktop);
        const auto font = platform::OpenUiFont(kUiFontPixels);
        TFormConfig dialog({&window, &window, &dialogs_, font.get()}, GameIniPath(folder_));
        dialog.Run();
        return kExitOk;
    }

    int RunGame() {
        platform::TSdlWindow window("", options_.mode_change
                                            ? platform::TSdlWindow::TFullScreenKind::ModeChange
                                            : platform::TSdlWindow::TFullScreenKind::Desktop);
        const auto font = platform::OpenUiFont(kUiFontPixels);
        platform::TSteadyClock clock;
        platform::TSystemWallClock wall_clock;
        const std::unique_ptr<platform::IFontBackend> fonts = platform::OpenFreeTypeFonts();
        const auto midi_ports = platform::OpenMidiPorts(platform::kGeneralMidiSoundFont, true);
        TFormView form({&window, &clock, &dialogs_, font.get(), trace_, &library_});
        // The game run starts with no kisoplay.log from an earlier run in the executable's folder.
        platform::RemoveFile(folder_ + "kisoplay.log");
        // This is set before FormCreate, so the shutdown hook is in place for any engine the form
        // makes.
        form.SetBeforeShutdown([this](TEngine& engine) { DumpVariables(engine); });
        // The factory captures clock, fonts, midi_ports and form by reference. They are declared
        // before form, so they are destroyed after it.
        form.FormCreate([&](IMainWindow& main_window) {
            TEngineEnvironment environment;
            environment.pc_clock = &clock;
            environment.wall_clock = &wall_clock;
            environment.trace = trace_;
            environment.media_roots = std::make_unique<platform::MountedMediaRoots>();
            environment.executable_path = executable_path_;
            environment.paths = options_.paths;
            // game.ini is read again each time an engine is built, so settings written by the
            // dialog take effect at the next start.
            environment.settings = LoadSettings(folder_);
            environment.display = &window;
            environment.media_library = &library_;
            environment.fonts = fonts.get();
            environment.main_window = &main_window;
            environment.audio_output = platform::OpenSdlAudio();
            environment.midi_ports = midi_ports.get();
            environment.http = platform::OpenCurlHttp();
            environment.cd_drive = [](std::string_view registry_key) {
                return CdDriveSetting(registry_key);
            };
            environment.seed = options_.seed;
            environment.show_message = [&form](std::string_view text, std::string_view caption,
                                               TMsgIcon icon, TMsgButtons buttons) {
                return form.ShowMessage(text, caption, icon, buttons);
            };
            environment.save_file_path = [this](std::string_view title) {
                return SaveFilePath(title);
            };
            return std::make_unique<TEngine>(std::move(environment));
        });
        // A form already closing after creation never enters the loop and ends with status 1.
        if (form.Closing()) return kExitStartFailed;
        if (options_.screen == TScreenChoice::FullScreen) form.SetFullScreen(true);
        form.Run();
        return kExitOk;
    }

  private:
    // --save-dir, else the base folder when a file can be made there, else the per-user folder
    // named after the title.
    std::string SaveFilePath(std::string_view title) {
        if (!options_.save_dir.empty()) {
            const std::string& dir = options_.save_dir;
            // "/tmp/s" and "/tmp/s/" both give "/tmp/s/save.dat".
            return dir.ends_with('/') ? dir + "save.dat" : dir + "/save.dat";
        }
        std::string folder = folder_;
        if (!options_.paths.empty()) {
            const std::string& first = options_.paths.front();
            // An existing file gives its folder. Anything else is taken as a folder, so "games/x"
            // becomes "games/x/".
            folder = platform::FileExists(first) ? platform::FolderOf(first)
                     : first.ends_with('/')      ? first
                                                 : first + '/';
        }
        return SaveDataPath(folder, title, platform::UserDataHome());
    }

    void DumpVariables(TEngine& engine) {
        if (options_.dump_vars_path.empty()) return;
        // The file is written atomically, and only when a dump path was given.
        platform::WriteFileAtomic(options_.dump_vars_path, VariablesJson(engine.ParamMan()));
    }

    const TPlayerOptions& options_;
    const std::string& executable_path_;
    std::string folder_;
    TKisoLibrary& library_;
    platform::ITraceSink* trace_;
    platform::TSdlDialogs dialogs_;
};

}  // namespace

int RunPlayer(const TPlayerOptions& options, const std::string& executable_path) {
    const std::string folder = platform::FolderOf(executable_path);
    // The trace starts with the binding of the media library, before anything else is done.
    std::unique_ptr<platform::ITraceSink> trace;
    std::unique_ptr<TKisoLibrary> library;
    try {
        // The trace is opened inside the try, so a failure to open it is reported the same way as
        // a library failure.
        trace = platform::OpenTraceSink(options.trace_path);
        if (trace) trace->Trace("InitDll");
        library = TKisoLibrary::Load(folder);
    } catch (const EKisoError& e) {
        ReportStartFailure(e.what(), "Error");
        return kExitStartFailed;
    }
    // The disc check comes after the library load, so a missing library is reported even on a
    // disc, while a disc start itself exits with 4 and no message.
    if (platform::IsOnOpticalDisc(executable_path)) return kExitOnDisc;
    // InstanceName works on Shift-JIS, so the UTF-8 source is converted there and back.
    const std::string instance =
        Cp932ToUtf8(InstanceName(Utf8ToCp932(InstanceSource(options, folder))));
    // The lock lives until RunPlayer returns, which covers the whole dialog or game.
    const auto lock = platform::TInstanceLock::Acquire(instance);
    if (!lock) return kExitAlreadyRunning;
    try {
        // SDL video is brought up before any window and torn down after the run's window. Only
        // EKisoError is turned into status 1.
        platform::TSdlVideo video;
        TWindowRun run(options, executable_path, *library, trace.get());
        return options.config ? run.RunConfig() : run.RunGame();
    } catch (const EKisoError& e) {
        ReportStartFailure(e.what(), "KisoPlayer");
        return kExitStartFailed;
    }
}

}  // namespace kiso
