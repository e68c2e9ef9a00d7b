/*
 * Checks that ParseInputScript turns script text into events sorted by tick, skipping comments,
 * blank lines, tabs and CRLF endings, and that every malformed line raises an EKisoError whose
 * message starts with the file name and line number.
 */
#include "app/inputscript.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace kiso {
namespace {

using Kind = TInputEvent::Kind;

TEST(InputScript, ParsesEveryEventInTickOrder) {
    const std::string text =
        "# a click at the title\n"
        "5 move 320 -4\n"
        "5 down left   # pressed\n"
        "\n"
        "3\tkey 13 down\r\n"
        "6 up right\n"
        "7 wheel down\n"
        "8 activate 0\n"
        "9 key 300 up\n";
    // The text has ticks 5, 5, 3 and they come back as 3, 5, 5, with the two tick-5 events kept in
    // text order; a key's last field is 1 for down and 0 for up.
    const std::vector<TInputEvent> expected = {
        {3, Kind::Key, 13, 1},
        {5, Kind::Move, 320, -4},
        {5, Kind::Down, TInputEvent::kLeft, 0},
        {6, Kind::Up, TInputEvent::kRight, 0},
        {7, Kind::Wheel, TInputEvent::kWheelDown, 0},
        {8, Kind::Activate, 0, 0},
        {9, Kind::Key, 300, 0},
    };
    EXPECT_EQ(ParseInputScript(text, "in.txt"), expected);
}

TEST(InputScript, MalformedLinesNameFileAndLine) {
    const char* bad[] = {
        "x move 1 2",    "-1 move 1 2",  "3",        "3 move 1",         "3 move 1 2 3",
        "3 down middle", "3 wheel left", "3 key 13", "3 key 13 pressed", "3 activate 2",
        "3 jump",
    };
    for (const char* line : bad) {
        try {
            ParseInputScript(std::string("1 move 0 0\n") + line, "in.txt");
            ADD_FAILURE() << "accepted: " << line;
        } catch (const EKisoError& e) {
            // rfind starting at position 0 can only match at the start, so this is a prefix check.
            EXPECT_EQ(std::string(e.what()).rfind("in.txt:2: ", 0), 0u) << e.what();
        }
    }
}

}  // namespace
}  // namespace kiso
