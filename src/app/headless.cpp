#include "app/headless.h"

#include <cstdio>
#include <limits>
#include <optional>

#include "app/engine.h"
#include "app/frameshot.h"
#include "app/inputreplay.h"
#include "app/inputscript.h"
#include "app/kisodll.h"
#include "base/cp932.h"
#include "base/errors.h"
#include "expr/varjson.h"
#include "platform/audio.h"
#include "platform/curl/curlhttp.h"
#include "platform/files.h"
#include "platform/headless_display.h"
#include "platform/sdl/ftfontbackend.h"
#include "platform/sdl/midiports.h"

namespace kiso {
namespace {

// A scripted input file is a few lines per tick at most.
constexpr size_t kMaxInputBytes = 64 << 20;

std::vector<TInputEvent> LoadInput(const std::string& path) {
    if (path.empty()) return {};
    const std::optional<std::string> text = platform::ReadWholeFile(path, kMaxInputBytes);
    if (!text) throw EKisoError(Utf8ToCp932(path + ": no such input file"));
    return ParseInputScript(*text, path);
}

class THeadlessRun {
  public:
    THeadlessRun(const TPlayerOptions& options, const std::string& executable_path)
        : options_(options),
          trace_(platform::OpenTraceSink(options.trace_path)),
          input_(LoadInput(options.input_path)),
          shots_(options.shots),
          library_(TKisoLibrary::Load(platform::FolderOf(executable_path))),
          midi_ports_(platform::OpenMidiPorts(platform::kGeneralMidiSoundFont, false)) {
        TEngineEnvironment environment;
        environment.pc_clock = &clock_;
        environment.wall_clock = &wall_clock_;
        environment.trace = trace_.get();
        environment.media_roots = std::make_unique<platform::TFixedMediaRoots>();
        environment.executable_path = executable_path;
        environment.paths = options.paths;
        environment.settings = LoadSettings(executable_path);
        environment.seed = options.seed.value_or(0);
        environment.show_message = [this](std::string_view text, std::string_view caption,
                                          TMsgIcon icon, TMsgButtons buttons) {
            return AnswerMessage(text, caption, icon, buttons);
        };
        environment.save_file_path = [&options, &executable_path](std::string_view) {
            return SaveFilePath(options, executable_path);
        };
        environment.display = &display_;
        // Sound follows the virtual clock: the media's timers and the sound output move with the
        // ticks, so that a capture is the same sample for sample in every run.
        environment.media_library = library_.get();
        environment.audio_output = options.audio_capture_path.empty()
                                       ? platform::OpenNullAudio()
                                       : platform::OpenCaptureAudio(options.audio_capture_path);
        environment.midi_ports = midi_ports_.get();
        environment.media_drive = TMediaDrive::Pumped;
        environment.fonts = fonts_.get();
        environment.http = platform::OpenCurlHttp();
        engine_ = std::make_unique<TEngine>(std::move(environment));
        // The window of a run without one is shown and has the focus from the start.
        engine_->Activate();
    }

    int Run() {
        if (!engine_->StartFailure().empty()) {
            std::fprintf(stderr, "kisoplayer: %s\n", Cp932ToUtf8(engine_->StartFailure()).c_str());
            return 1;
        }
        const int32_t last = options_.ticks.value_or(std::numeric_limits<int32_t>::max());
        shots_.Write(0, *engine_);
        for (int32_t tick = 1; tick <= last && !engine_->CloseRequested(); ++tick) {
            input_.Apply(tick, *engine_);
            const auto delta = static_cast<uint32_t>(options_.tick_ms);
            clock_.Advance(delta);
            // A game that pauses while inactive lets the time pass without frames.
            if (!engine_->Paused()) engine_->Advance(delta);
            engine_->PumpMedia(delta);
            shots_.Write(tick, *engine_);
        }
        // The dump shows what the exit page left, so it is written during the shut-down.
        std::string dump_failure;
        if (!options_.dump_vars_path.empty()) {
            TParamCollection& params = engine_->ParamMan();
            engine_->Project()->OnEnded([this, &params, &dump_failure] {
                try {
                    platform::WriteFileAtomic(options_.dump_vars_path, VariablesJson(params));
                } catch (const EKisoError& e) {
                    dump_failure = e.what();
                }
            });
        }
        engine_.reset();
        if (dump_failure.empty()) return 0;
        std::fprintf(stderr, "kisoplayer: %s\n", Cp932ToUtf8(dump_failure).c_str());
        return 1;
    }

  private:
    // Nobody is there to answer: every box is shown on stderr. Boxes with a choice are answered
    // Cancel and OK in turn, so a prompt for a disc (Cancel) is followed by the question whether
    // to stop (OK) and the run ends instead of asking for ever.
    TMsgAnswer AnswerMessage(std::string_view text, std::string_view caption, TMsgIcon,
                             TMsgButtons buttons) {
        std::fprintf(stderr, "kisoplayer: [%s] %s\n", Cp932ToUtf8(caption).c_str(),
                     Cp932ToUtf8(text).c_str());
        if (buttons == TMsgButtons::Ok) return TMsgAnswer::Ok;
        const TMsgAnswer answer = cancel_next_ ? TMsgAnswer::Cancel : TMsgAnswer::Ok;
        cancel_next_ = !cancel_next_;
        return answer;
    }

    // --save-dir, else the first game folder, else the player's folder.
    static std::string SaveFilePath(const TPlayerOptions& options,
                                    const std::string& executable_path) {
        std::string folder = options.save_dir;
        if (folder.empty() && !options.paths.empty()) {
            folder = platform::FileExists(options.paths.front())
                         ? platform::FolderOf(options.paths.front())
                         : options.paths.front();
        }
        if (folder.empty()) folder = platform::FolderOf(executable_path);
        return folder.ends_with('/') ? folder + "save.dat" : folder + "/save.dat";
    }

    static TGameSettings LoadSettings(const std::string& executable_path) {
        TGameSettings settings;
        LoadGameSettings(LoadGameIni(GameIniPath(platform::FolderOf(executable_path))), settings);
        return settings;
    }

    const TPlayerOptions& options_;
    platform::TManualClock clock_;
    platform::TFixedWallClock wall_clock_;
    std::unique_ptr<platform::ITraceSink> trace_;
    TInputReplay input_;
    TFrameShots shots_;
    std::unique_ptr<TKisoLibrary> library_;
    std::unique_ptr<platform::IMidiPorts> midi_ports_;
    platform::THeadlessDisplay display_;
    // A headless run draws text in the same faces as a window, so its shots show it.
    std::unique_ptr<platform::IFontBackend> fonts_ = platform::OpenFreeTypeFonts();
    bool cancel_next_ = true;
    std::unique_ptr<TEngine> engine_;
};

}  // namespace

int RunHeadless(const TPlayerOptions& options, const std::string& executable_path) {
    try {
        return THeadlessRun(options, executable_path).Run();
    } catch (const EKisoError& e) {
        std::fprintf(stderr, "kisoplayer: %s\n", Cp932ToUtf8(e.what()).c_str());
        return 1;
    }
}

}  // namespace kiso
