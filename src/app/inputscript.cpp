/*
 * Parses the text of a headless run's input script into events sorted by tick. Each line is cut at
 * '#', split into words and read as a tick, an event name and its arguments. Lines with no words
 * are skipped, and the first bad line throws an EKisoError that names the file and the line
 * number.
 */
#include "app/inputscript.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "base/cp932.h"
#include "base/errors.h"

namespace kiso {
namespace {

// Spaces, tabs and carriage returns all separate words. The views point into the line, so they are
// valid only while the script text lives.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// from_chars must use up the whole word, so "12x" fails. A value outside min to max also fails,
// and out is then left unchanged.
bool ToInt(std::string_view word, int32_t min, int32_t max, int32_t& out) {
    int32_t value;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || value < min || value > max) {
        return false;
    }
    out = value;
    return true;
}

// Index of word among choices, or -1.
int Choice(std::string_view word, std::initializer_list<std::string_view> choices) {
    int i = 0;
    for (std::string_view c : choices) {
        if (word == c) return i;
        ++i;
    }
    return -1;
}

// Fills the event from its words; returns what is wrong, or an empty string.
std::string ParseEvent(const std::vector<std::string_view>& w, TInputEvent& e) {
    using Kind = TInputEvent::Kind;
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // w is never empty here, because the caller skips lines that have no words.
    if (!ToInt(w[0], 0, kMax, e.tick)) return "the tick must be a number from 0 up";
    if (w.size() < 2) return "an event is missing after the tick";
    const std::string_view name = w[1];
    const size_t args = w.size() - 2;
    if (name == "move") {
        e.kind = Kind::Move;
        // args is checked before w[2] and w[3] are read, so a short line never reads past the
        // words.
        if (args != 2 || !ToInt(w[2], kMin, kMax, e.a) || !ToInt(w[3], kMin, kMax, e.b)) {
            return "move wants X Y";
        }
    } else if (name == "down" || name == "up") {
        e.kind = name == "down" ? Kind::Down : Kind::Up;
        // The argument's place in the list is its code: left is 0 and right is 1. A wrong argument
        // count gives -1 and the error.
        e.a = args == 1 ? Choice(w[2], {"left", "right"}) : -1;
        if (e.a < 0) return std::string(name) + " wants left or right";
    } else if (name == "wheel") {
        e.kind = Kind::Wheel;
        e.a = args == 1 ? Choice(w[2], {"up", "down"}) : -1;
        if (e.a < 0) return "wheel wants up or down";
    } else if (name == "key") {
        e.kind = Kind::Key;
        // For "5 key 13 down", a is 13 and b is 1; with "up" instead, b is 0.
        const int updown = args == 2 ? Choice(w[3], {"up", "down"}) : -1;
        if (updown < 0 || !ToInt(w[2], 0, 65535, e.a)) return "key wants a key code and down or up";
        e.b = updown;
    } else if (name == "activate") {
        e.kind = Kind::Activate;
        if (args != 1 || !ToInt(w[2], 0, 1, e.a)) return "activate wants 0 or 1";
    } else {
        return "unknown event '" + std::string(name) + "'";
    }
    return {};
}

}  // namespace

std::vector<TInputEvent> ParseInputScript(std::string_view text, const std::string& file_name) {
    std::vector<TInputEvent> events;
    int line_number = 0;
    while (!text.empty()) {
        ++line_number;
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // A last line with no newline is still read, while a trailing newline just ends the loop
        // with no extra empty line.
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        // A comment may follow an event on the same line. When there is no '#', find returns npos
        // and the whole line is kept.
        line = line.substr(0, line.find('#'));
        const std::vector<std::string_view> words = Words(line);
        if (words.empty()) continue;
        TInputEvent event;
        const std::string problem = ParseEvent(words, event);
        if (!problem.empty()) {
            throw EKisoError(
                Utf8ToCp932(file_name + ":" + std::to_string(line_number) + ": " + problem));
        }
        events.push_back(event);
    }
    // stable_sort keeps events of the same tick in file order, so a down written before its up on
    // tick 5 still comes first.
    std::stable_sort(events.begin(), events.end(),
                     [](const TInputEvent& x, const TInputEvent& y) { return x.tick < y.tick; });
    return events;
}

}  // namespace kiso
