#include "app/headless.h"

#include <cstdio>
#include <limits>
#include <optional>

#include "app/engine.h"
#include "app/frameshot.h"
#include "app/inputreplay.h"
#include "app/inputscript.h"
#include "base/cp932.h"
#include "base/errors.h"
#include "expr/varjson.h"
#include "platform/files.h"
#include "platform/headless_display.h"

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
          shots_(options.shots) {
        TEngineEnvironment environment;
        environment.pc_clock = &clock_;
        environment.wall_clock = &wall_clock_;
        environment.trace = trace_.get();
        environment.media_roots = std::make_unique<platform::TFixedMediaRoots>();
        environment.executable_path = executable_path;
        environment.paths = options.paths;
        environment.settings = LoadSettings(executable_path);
        environment.display = &display_;
        engine_ = std::make_unique<TEngine>(std::move(environment));
        engine_->MediaInit(engine_->ScrWidth(), engine_->ScrHeight(), engine_->ScrWidth(),
                           engine_->ScrHeight());
        // The window of a run without one is shown and has the focus from the start.
        engine_->Activate();
    }

    int Run() {
        const int32_t last = options_.ticks.value_or(std::numeric_limits<int32_t>::max());
        shots_.Write(0, *engine_);
        for (int32_t tick = 1; tick <= last && !engine_->Terminating(); ++tick) {
            input_.Apply(tick, *engine_);
            const auto delta = static_cast<uint32_t>(options_.tick_ms);
            clock_.Advance(delta);
            // A game that pauses while inactive lets the time pass without frames.
            if (!engine_->Paused()) engine_->Advance(delta);
            shots_.Write(tick, *engine_);
        }
        if (!options_.dump_vars_path.empty()) {
            platform::WriteFileAtomic(options_.dump_vars_path, VariablesJson(engine_->ParamMan()));
        }
        engine_.reset();
        return 0;
    }

  private:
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
    platform::THeadlessDisplay display_;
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
