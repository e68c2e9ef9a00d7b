#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "media/midiplayv.h"
#include "media/midiv.h"
#include "platform/clock.h"
#include "platform/midi_recorder.h"

// MIDI files come with games: any bytes either load or are refused, the events that load are in
// (tick, reading order) with times that never go back and data inside the file's pool, and the
// sequencer's schedule runs through them, seeking back and forth, without reading out of bounds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kiso;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TMidiV midi;
    if (!midi.LoadFromBytes(bytes)) return 0;
    const auto& events = midi.Events();
    for (size_t i = 1; i < events.size(); ++i) {
        const bool ordered =
            events[i - 1].tick < events[i].tick ||
            (events[i - 1].tick == events[i].tick && events[i - 1].sequence < events[i].sequence);
        if (!ordered || events[i - 1].time > events[i].time) std::abort();
    }
    for (const TMidiMsgEvent& event : events)
        if (event.data_size == 0) std::abort();

    platform::TManualClock clock;
    platform::TMidiRecording recording;
    platform::TRecordingMidiPorts ports(clock, recording, {});
    TMidiPlayV sequencer(clock, ports, nullptr, TMediaDrive::Pumped);
    if (!sequencer.Load(bytes) || !sequencer.OpenDevice(-1)) std::abort();
    sequencer.SetRepeat(size % 2 == 1);
    sequencer.PlayFrom(0);
    // A second a step: the schedule, not the step, decides what is sent.
    for (int step = 0; step < 64 && !sequencer.IsAtEnd(); ++step) {
        clock.Advance(1000);
        sequencer.Pump();
        if (step == 8) sequencer.PlayFrom(midi.LengthMs() / 2);
        if (step == 16) sequencer.PlayFrom(0);
    }
    for (const auto& record : recording.Records()) {
        if (record.bytes.size() == 3 && (record.bytes[0] & 0xF0) == 0xB0 && record.bytes[2] > 127) {
            std::abort();
        }
    }
    return 0;
}
