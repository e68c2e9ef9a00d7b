// kisotool kmt-frames FILE.kmt [--from F] [--to F]: what every track writes to its component at
// each frame, as JSON lines.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/cp932.h"
#include "base/errors.h"
#include "base/jsontext.h"
#include "command.h"
#include "display/props.h"
#include "listing_files.h"
#include "motion/filmmanager.h"

namespace kiso::tool {
namespace {

int Run(const Args& args);

const Command kCommand = {
    "kmt-frames", "FILE.kmt [--from F] [--to F]",
    "print the property values each track writes at each frame (60 a second), as JSON lines", &Run};
KISOTOOL_COMMAND(kCommand);

// Shortest round-trip text of a double, from to_chars; NaN and infinities, which JSON cannot hold,
// become null.
std::string RealJson(double value) {
    if (!std::isfinite(value)) return "null";
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// Builds one JSON object per line: frame, track index, the track's kind byte, and each property
// keyed by its constant name. Text values are quoted, Float properties go through RealJson, and
// the rest print as integers.
std::string FrameLine(int32_t frame, size_t track, uint8_t kind, const TFrameProps& props) {
    std::string line = "{\"frame\": " + std::to_string(frame) +
                       ", \"track\": " + std::to_string(track) +
                       ", \"kind\": " + std::to_string(kind) + ", \"props\": {";
    bool first = true;
    for (const TFrameProp& p : props.Items()) {
        line += first ? "\"" : ", \"";
        first = false;
        line += std::string(PropInfo(p.id).constant) + "\": ";
        if (p.text)
            AppendJsonString(line, *p.text);
        else if (PropInfo(p.id).type == TPropType::Float)
            line += RealJson(p.f);
        else
            line += std::to_string(p.i);
    }
    return line + "}}\n";
}

int Run(const Args& args) {
    if (args.empty()) return UsageError(kCommand, "a motion file expected");
    int32_t from = 0;
    // -1 holds only until the file is loaded; without --to it is replaced by the last frame,
    // Duration() - 1.
    int32_t to = -1;
    bool have_to = false;
    // Options follow the file in pairs starting at args[1]; an option without a value or with an
    // unknown name is a usage error.
    for (size_t i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return UsageError(kCommand, args[i] + " needs a frame");
        int32_t value = 0;
        if (!ParseNumber(args[i + 1], value))
            return UsageError(kCommand, "not a frame: " + args[i + 1]);
        if (args[i] == "--from") {
            from = value;
        } else if (args[i] == "--to") {
            to = value;
            have_to = true;
        } else {
            return UsageError(kCommand, "unknown option " + args[i]);
        }
    }
    try {
        TFilmManager film;
        film.LoadStream(ReadInputFile(args[0]), GameFileName(args[0]));
        if (!have_to) to = film.Duration() - 1;
        TFrameProps props;
        // Counted in int64_t so that --to 2147483647 still ends the loop instead of overflowing
        // the counter; a from greater than to prints nothing.
        for (int64_t f = from; f <= to; ++f) {
            const auto frame = static_cast<int32_t>(f);
            for (size_t i = 0; i < film.Tracks().size(); ++i) {
                // A track for which TrackFrame returns false at this frame gets no line for it.
                if (!film.TrackFrame(i, frame, props)) continue;
                std::fputs(FrameLine(frame, i, film.Tracks()[i]->KindByte(), props).c_str(),
                           stdout);
            }
        }
        return 0;
    } catch (const EKisoError& e) {
        return Fail(Cp932ToUtf8(e.what()));
    }
}

}  // namespace
}  // namespace kiso::tool
