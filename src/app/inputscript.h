#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiso {

// One line of a headless run's scripted input: "TICK EVENT ARGS", applied before that tick's
// input step (the first tick is 1; events of tick 0 come before the first tick too).
struct TInputEvent {
    enum class Kind { Move, Down, Up, Wheel, Key, Activate };
    enum Button : int32_t { kLeft = 0, kRight = 1 };
    enum Wheel : int32_t { kWheelUp = 0, kWheelDown = 1 };

    int32_t tick = 0;
    Kind kind = Kind::Move;
    int32_t a = 0;  // Move: x; Down/Up: button; Wheel: direction; Key: the Windows key code;
                    // Activate: 1 or 0
    int32_t b = 0;  // Move: y; Key: 1 down, 0 up

    bool operator==(const TInputEvent&) const = default;
};

// The events in tick order (lines of one tick keep their order). "#" starts a comment; blank lines
// are skipped. A malformed line raises EKisoError naming the file and the line.
std::vector<TInputEvent> ParseInputScript(std::string_view text, const std::string& file_name);

}  // namespace kiso
