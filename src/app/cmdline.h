#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kiso {

// After tick `tick` (the first tick is 1; 0 is the picture before the first tick), write the frame
// to `path` as PNG.
struct TShotRequest {
    int32_t tick;
    std::string path;
};

enum class TScreenChoice { Default, FullScreen, Window };

// kisoplayer's command line.
struct TPlayerOptions {
    bool help = false;
    bool version = false;
    bool config = false;  // "/config" as the first argument, or --config: the settings dialog
    bool headless = false;
    std::optional<int32_t> ticks;  // headless: stop after this many ticks, else when the game ends
    int32_t tick_ms = 15;
    std::string input_path;
    std::vector<TShotRequest> shots;
    std::string dump_vars_path;
    std::string trace_path;
    std::optional<uint32_t> seed;
    std::string save_dir;
    std::string audio_capture_path;  // headless: the run's sound as a WAV file
    TScreenChoice screen = TScreenChoice::Default;
    bool mode_change = false;        // full screen switches the display mode instead of scaling
    std::vector<std::string> paths;  // game folders or archives, as given (UTF-8)
};

struct TParsedCommandLine {
    TPlayerOptions options;
    std::string error;  // empty when the command line was understood
};

// Options may be written "--name VALUE" or "--name=VALUE".
TParsedCommandLine ParsePlayerCommandLine(const std::vector<std::string>& args);

// The text of --help.
const char* PlayerUsage();

}  // namespace kiso
