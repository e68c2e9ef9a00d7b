/*
 * Plays a MIDI file on a manual clock into recording ports and prints each message the sequencer
 * sends, with its time in milliseconds. Load must succeed before the listener is set, the device
 * opened and play started from 0. The clock is then stepped a second at a time, and the sequencer
 * pumped after each step until it reports the end, so no real time passes.
 */
#include <cstdio>
#include <optional>

#include "command.h"
#include "media/midiplayv.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/midi_recorder.h"

namespace kiso::tool {
namespace {

int Run(const Args& args);

const Command kMidiDump{"midi-dump", "FILE.mid",
                        "print the sequencer's schedule: time in ms, TAB, the bytes sent", &Run};
KISOTOOL_COMMAND(kMidiDump);

// Reads of the file are capped at 64 MiB (64 << 20 bytes).
constexpr size_t kMaxMidiBytes = 64u << 20;
// The sequencer moves at most a second per step; the schedule does not depend on the step.
constexpr uint32_t kStepMs = 1000;

int Run(const Args& args) {
    if (args.size() != 1) return UsageError(kMidiDump, "expected one MIDI file");
    const std::optional<std::string> bytes = platform::ReadWholeFile(args[0], kMaxMidiBytes);
    if (!bytes) return Fail(args[0] + ": cannot be read");
    platform::TManualClock clock;
    platform::TMidiRecording recording;
    platform::TRecordingMidiPorts ports(clock, recording, {});
    TMidiPlayV sequencer(clock, ports, nullptr, TMediaDrive::Pumped);
    if (!sequencer.Load(*bytes)) return Fail(args[0] + ": not a Standard MIDI File");
    sequencer.SetListener([](int32_t time, std::span<const uint8_t> message) {
        std::printf("%d\t", time);
        for (size_t i = 0; i < message.size(); ++i)
            std::printf(i == 0 ? "%02X" : " %02X", message[i]);
        std::printf("\n");
    });
    sequencer.OpenDevice(-1);
    sequencer.PlayFrom(0);
    while (!sequencer.IsAtEnd()) {
        clock.Advance(kStepMs);
        sequencer.Pump();
    }
    return 0;
}

}  // namespace
}  // namespace kiso::tool
