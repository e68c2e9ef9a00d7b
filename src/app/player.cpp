#include "app/player.h"

#include <cstdio>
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
#include "platform/files.h"
#include "platform/instance_lock.h"
#include "platform/media_roots.h"
#include "platform/native_file.h"
#include "platform/optical.h"
#include "platform/sdl/ftuifont.h"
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
    const std::string text = Cp932ToUtf8(message_sjis);
    // One line on the terminal: the box's line breaks become spaces.
    std::string line;
    for (char c : text) {
        if (c != '\r') line += c == '\n' ? ' ' : c;
    }
    std::fprintf(stderr, "kisoplayer: %s\n", line.c_str());
    platform::TSdlDialogs dialogs;
    dialogs.Show(text, caption, platform::TDialogIcon::Warning, platform::TDialogButtons::Ok,
                 nullptr);
}

// The first argument as the single-instance rule sees it: "/config", the first game path, or
// the executable's folder.
std::string InstanceSource(const TPlayerOptions& options, const std::string& executable_folder) {
    if (options.config) return "/config";
    if (!options.paths.empty()) return options.paths.front();
    return executable_folder;
}

TGameSettings LoadSettings(const std::string& executable_folder) {
    TGameSettings settings;
    LoadGameSettings(LoadGameIni(GameIniPath(executable_folder)), settings);
    return settings;
}

class TWindowRun {
  public:
    TWindowRun(const TPlayerOptions& options, const std::string& executable_path,
               TKisoLibrary& library)
        : options_(options),
          executable_path_(executable_path),
          folder_(platform::FolderOf(executable_path)),
          library_(library) {}

    int RunConfig() {
        platform::TSdlWindow window("", platform::TSdlWindow::TFullScreenKind::Desktop);
        const auto font = platform::OpenUiFont(kUiFontPixels);
        TFormConfig dialog({&window, &window, &dialogs_, font.get()}, GameIniPath(folder_));
        dialog.Run();
        return kExitOk;
    }

    int RunGame() {
        const auto trace = platform::OpenTraceSink(options_.trace_path);
        platform::TSdlWindow window("", options_.mode_change
                                            ? platform::TSdlWindow::TFullScreenKind::ModeChange
                                            : platform::TSdlWindow::TFullScreenKind::Desktop);
        const auto font = platform::OpenUiFont(kUiFontPixels);
        platform::TSteadyClock clock;
        platform::TSystemWallClock wall_clock;
        TFormView form({&window, &clock, &dialogs_, font.get(), trace.get(), &library_});
        platform::RemoveFile(folder_ + "kisoplay.log");
        form.SetBeforeShutdown([this](TEngine& engine) { DumpVariables(engine); });
        form.FormCreate([&](IMainWindow& main_window) {
            TEngineEnvironment environment;
            environment.pc_clock = &clock;
            environment.wall_clock = &wall_clock;
            environment.trace = trace.get();
            environment.media_roots = std::make_unique<platform::MountedMediaRoots>();
            environment.executable_path = executable_path_;
            environment.paths = options_.paths;
            environment.settings = LoadSettings(folder_);
            environment.display = &window;
            environment.media_library = &library_;
            environment.main_window = &main_window;
            environment.seed = options_.seed;
            environment.show_message = [this](std::string_view text, std::string_view caption,
                                              TMsgIcon icon, TMsgButtons buttons) {
                return AskUser(text, caption, icon, buttons);
            };
            environment.save_file_path = [this](std::string_view title) {
                return SaveFilePath(title);
            };
            return std::make_unique<TEngine>(std::move(environment));
        });
        if (form.Closing()) return kExitStartFailed;
        if (options_.screen == TScreenChoice::FullScreen) form.SetFullScreen(true);
        form.Run();
        return kExitOk;
    }

  private:
    // The game's message boxes; without a display the box cannot be shown and counts as
    // cancelled (the text still reaches stderr).
    TMsgAnswer AskUser(std::string_view text, std::string_view caption, TMsgIcon icon,
                       TMsgButtons buttons) {
        const std::string text_utf8 = Cp932ToUtf8(text);
        const auto answer =
            dialogs_.Show(text_utf8, Cp932ToUtf8(caption),
                          icon == TMsgIcon::Warning ? platform::TDialogIcon::Warning
                                                    : platform::TDialogIcon::Information,
                          buttons == TMsgButtons::Ok ? platform::TDialogButtons::Ok
                                                     : platform::TDialogButtons::OkCancel,
                          nullptr);
        if (!answer) std::fprintf(stderr, "kisoplayer: %s\n", text_utf8.c_str());
        return answer == platform::TDialogAnswer::Ok ? TMsgAnswer::Ok : TMsgAnswer::Cancel;
    }

    // --save-dir, else the base folder when a file can be made there, else the per-user folder
    // named after the title.
    std::string SaveFilePath(std::string_view title) {
        if (!options_.save_dir.empty()) {
            const std::string& dir = options_.save_dir;
            return dir.ends_with('/') ? dir + "save.dat" : dir + "/save.dat";
        }
        std::string folder = folder_;
        if (!options_.paths.empty()) {
            const std::string& first = options_.paths.front();
            folder = platform::FileExists(first) ? platform::FolderOf(first)
                     : first.ends_with('/')      ? first
                                                 : first + '/';
        }
        return SaveDataPath(folder, title, platform::UserDataHome());
    }

    void DumpVariables(TEngine& engine) {
        if (options_.dump_vars_path.empty()) return;
        platform::WriteFileAtomic(options_.dump_vars_path, VariablesJson(engine.ParamMan()));
    }

    const TPlayerOptions& options_;
    const std::string& executable_path_;
    std::string folder_;
    TKisoLibrary& library_;
    platform::TSdlDialogs dialogs_;
};

}  // namespace

int RunPlayer(const TPlayerOptions& options, const std::string& executable_path) {
    const std::string folder = platform::FolderOf(executable_path);
    std::unique_ptr<TKisoLibrary> library;
    try {
        library = TKisoLibrary::Load(folder);
    } catch (const EKisoError& e) {
        ReportStartFailure(e.what(), "Error");
        return kExitStartFailed;
    }
    if (platform::IsOnOpticalDisc(executable_path)) return kExitOnDisc;
    const std::string instance =
        Cp932ToUtf8(InstanceName(Utf8ToCp932(InstanceSource(options, folder))));
    const auto lock = platform::TInstanceLock::Acquire(instance);
    if (!lock) return kExitAlreadyRunning;
    try {
        platform::TSdlVideo video;
        TWindowRun run(options, executable_path, *library);
        return options.config ? run.RunConfig() : run.RunGame();
    } catch (const EKisoError& e) {
        ReportStartFailure(e.what(), "KisoPlayer");
        return kExitStartFailed;
    }
}

}  // namespace kiso
