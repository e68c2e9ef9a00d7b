/*
 * Turns the player's argument list into TPlayerOptions or a single error message.
 * ParsePlayerCommandLine runs a one-shot Parser: Run looks for a leading "/config", then calls
 * Step once per argument until the arguments run out or an error is recorded, and finally
 * CheckHeadlessOnly rejects headless-only options given without --headless. Step sorts each
 * argument into a path, a flag, a screen choice or a valued option. Value takes an option's value
 * from after '=' or from the next argument, advancing the shared cursor next_. Numbers go through
 * ParseNumber, which demands that the whole text be a decimal within range.
 */
#include "app/cmdline.h"

#include <charconv>
#include <limits>

#include "base/sjis.h"

namespace kiso {
namespace {

// Parses all of text as a base-10 T within [min, max]; on any failure out is left untouched and
// false is returned. std::from_chars skips no whitespace and takes no '+', and the end check
// rejects trailing text. So "12" passes while " 12", "+12", "12ms" and an empty text fail; a value
// too large for T comes back as an error code and fails too.
template <typename T>
bool ParseNumber(const std::string& text, T min, T max, T& out) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        return false;
    }
    out = value;
    return true;
}

// Single-use parser holding a reference to the caller's argument vector, so it must not outlive
// it; ParsePlayerCommandLine keeps it a temporary.
class Parser {
  public:
    explicit Parser(const std::vector<std::string>& args) : args_(args) {}

    TParsedCommandLine Run() {
        // The slash form counts only as the very first argument; anywhere else "/config" lacks the
        // "--" prefix and becomes a path.
        if (!args_.empty() && SameText(args_[0], "/config")) {
            result_.options.config = true;
            next_ = 1;
        }
        // The loop stops at the first recorded error, so later arguments are never looked at.
        while (next_ < args_.size() && result_.error.empty())
            Step();
        // The headless check runs only after every argument is seen, so --headless may come after
        // the options that need it.
        if (result_.error.empty()) CheckHeadlessOnly();
        return result_;
    }

  private:
    void Step() {
        const std::string arg = args_[next_++];
        // Anything without the "--" prefix, including "-x" and an empty string, is kept as a game
        // path in command-line order.
        if (!arg.starts_with("--")) {
            result_.options.paths.push_back(arg);
            return;
        }
        std::string name = arg;
        std::optional<std::string> inline_value;
        // Only the first '=' splits: "--input=a=b" gives name "--input" and value "a=b", and
        // "--input=" gives an empty value instead of taking the next argument.
        if (size_t eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            inline_value = arg.substr(eq + 1);
        }
        TPlayerOptions& o = result_.options;
        // IsFlag returns true on a name match even when it recorded an error, so the chain stops
        // at the matching flag either way.
        if (IsFlag(name, inline_value, "--help", o.help) ||
            IsFlag(name, inline_value, "--version", o.version) ||
            IsFlag(name, inline_value, "--config", o.config) ||
            IsFlag(name, inline_value, "--headless", o.headless) ||
            IsFlag(name, inline_value, "--mode-change", o.mode_change)) {
            return;
        }
        // Both screen options write the same field, so the last one given wins.
        if (name == "--fullscreen" || name == "--window") {
            if (inline_value) return Error(name + " takes no value");
            o.screen = name == "--fullscreen" ? TScreenChoice::FullScreen : TScreenChoice::Window;
            return;
        }
        // Value also rejects unknown names, so a null here means an error is already recorded.
        const std::optional<std::string> value = Value(name, inline_value);
        if (!value) return;
        if (name == "--ticks") {
            int32_t ticks;
            if (!ParseNumber(*value, 0, std::numeric_limits<int32_t>::max(), ticks)) {
                return Error("--ticks wants a number of ticks, not '" + *value + "'");
            }
            // ticks is an optional, so even "--ticks 0" counts as given for the headless check.
            o.ticks = ticks;
        } else if (name == "--tick-ms") {
            if (!ParseNumber(*value, 0, std::numeric_limits<int32_t>::max(), o.tick_ms)) {
                return Error("--tick-ms wants milliseconds, not '" + *value + "'");
            }
        } else if (name == "--seed") {
            uint32_t seed;
            if (!ParseNumber(*value, 0u, std::numeric_limits<uint32_t>::max(), seed)) {
                return Error("--seed wants a number from 0 to 4294967295, not '" + *value + "'");
            }
            o.seed = seed;
        } else if (name == "--shot") {
            ParseShot(*value);
        } else if (name == "--input") {
            // Path-valued options keep only their last value when repeated, unlike --shot, which
            // accumulates.
            o.input_path = *value;
        } else if (name == "--dump-vars") {
            o.dump_vars_path = *value;
        } else if (name == "--trace") {
            o.trace_path = *value;
        } else if (name == "--save-dir") {
            o.save_dir = *value;
        } else if (name == "--audio-capture") {
            o.audio_capture_path = *value;
        }
    }

    // Sets target only when the name matches and no inline value came; "--headless=1" records an
    // error and still counts as handled.
    bool IsFlag(const std::string& name, const std::optional<std::string>& inline_value,
                const char* flag, bool& target) {
        if (name != flag) return false;
        if (inline_value) {
            Error(name + " takes no value");
        } else {
            target = true;
        }
        return true;
    }

    // The next argument is taken whatever it looks like, so "--input --headless" reads
    // "--headless" as the input file. Names outside the list and a missing trailing value both
    // record an error and return nullopt.
    std::optional<std::string> Value(const std::string& name,
                                     const std::optional<std::string>& inline_value) {
        static const char* const kWithValue[] = {"--ticks", "--tick-ms",  "--seed",
                                                 "--shot",  "--input",    "--dump-vars",
                                                 "--trace", "--save-dir", "--audio-capture"};
        bool known = false;
        // This list must match the names Step handles after Value returns. Otherwise an accepted
        // option is dropped without effect, or a handled one is reported as unknown.
        for (const char* option : kWithValue)
            known = known || name == option;
        if (!known) {
            Error("unknown option " + name);
            return std::nullopt;
        }
        if (inline_value) return inline_value;
        if (next_ >= args_.size()) {
            Error(name + " needs a value");
            return std::nullopt;
        }
        return args_[next_++];
    }

    // Splits at the first colon only, so the file part may hold colons: "5:C:/shots/a.png" gives
    // tick 5 and path "C:/shots/a.png". A missing colon fails, as does an empty file part ("5:")
    // or a tick that is not a non-negative 32-bit number (":a.png", "x:a.png").
    void ParseShot(const std::string& value) {
        const size_t colon = value.find(':');
        int32_t tick;
        if (colon == std::string::npos || colon + 1 == value.size() ||
            !ParseNumber(value.substr(0, colon), 0, std::numeric_limits<int32_t>::max(), tick)) {
            return Error("--shot wants TICK:FILE.png, not '" + value + "'");
        }
        // Each --shot adds one request, in command-line order.
        result_.options.shots.push_back({tick, value.substr(colon + 1)});
    }

    // Most options are tested only for presence. --tick-ms is compared with its default of 15, so
    // an explicit "--tick-ms 15" without --headless is accepted.
    void CheckHeadlessOnly() {
        const TPlayerOptions& o = result_.options;
        if (o.headless) return;
        // When several options break the rule, the first one in this order is the one reported.
        if (o.ticks) return Error("--ticks needs --headless");
        if (!o.input_path.empty()) return Error("--input needs --headless");
        if (!o.shots.empty()) return Error("--shot needs --headless");
        if (o.tick_ms != 15) return Error("--tick-ms needs --headless");
        if (!o.audio_capture_path.empty()) return Error("--audio-capture needs --headless");
    }

    // Keeps only the first message, so a later failure never replaces the one that stopped
    // parsing.
    void Error(const std::string& message) {
        if (result_.error.empty()) result_.error = message;
    }

    const std::vector<std::string>& args_;
    // Index of the next argument to read; Run, Step and Value all advance it.
    size_t next_ = 0;
    TParsedCommandLine result_;
};

}  // namespace

TParsedCommandLine ParsePlayerCommandLine(const std::vector<std::string>& args) {
    return Parser(args).Run();
}

const char* PlayerUsage() {
    return "Usage: kisoplayer [OPTIONS] [PATH ...]\n"
           "Plays a game. PATHs are game folders or archives; the first one is the base folder\n"
           "and holds the save file. Without PATH the game beside the player is played.\n"
           "\n"
           "  /config, --config     show the settings dialog (game.ini) instead of the game\n"
           "  --fullscreen          start in full screen\n"
           "  --window              start in a window\n"
           "  --mode-change         in full screen, switch the display to the game's mode\n"
           "                        instead of scaling the picture over the desktop\n"
           "  --save-dir DIR        keep save.dat in DIR\n"
           "  --trace FILE          write the interpreter's trace lines to FILE (UTF-8);\n"
           "                        the environment variable KISO_TRACE does the same\n"
           "  --dump-vars FILE      at exit, write the variables to FILE as JSON\n"
           "  --seed N              seed of every random generator (headless default 0)\n"
           "\n"
           "Headless runs (no window, no sound device, a virtual clock; ticks run back to back):\n"
           "  --headless            run without a window\n"
           "  --ticks N             run N ticks, then shut down normally and exit 0\n"
           "  --tick-ms MS          length of every tick (default 15)\n"
           "  --input FILE          scripted input, one event a line: TICK EVENT ARGS\n"
           "  --shot TICK:FILE.png  after tick TICK, write the frame as PNG (repeatable)\n"
           "  --audio-capture FILE.wav\n"
           "                        the run's sound as a WAV file (44,100 Hz, 16-bit, stereo):\n"
           "                        every tick adds exactly the frames of its length\n"
           "\n"
           "  --help                show this text and exit\n"
           "  --version             show the version and exit\n";
}

}  // namespace kiso
