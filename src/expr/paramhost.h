#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kiso {

class TCustomParam;

// The local date and time the clock system variables read.
struct TLocalTime {
    int32_t year = 0, month = 0, day = 0;
    int32_t week = 0;  // 1 = Sunday ... 7 = Saturday
    int32_t hour = 0, min = 0, sec = 0;
};

// What the variable store needs from the rest of the engine: the state behind the system
// variables, read and written on every access, and the old history layout some saves carry.
// Every answer here is the default of an engine part that is not there; the engine object
// overrides what it has.
class TParamHost {
  public:
    virtual ~TParamHost() = default;

    // The current call frame's result value (@Result); nullptr without a frame.
    virtual TCustomParam* ResultValue() { return nullptr; }

    // Input on the current base.
    virtual bool LClick() { return false; }
    virtual void SetLClick(bool) {}
    virtual bool RClick() { return false; }
    virtual void SetRClick(bool) {}
    virtual bool LPush() { return false; }
    virtual bool RPush() { return false; }
    virtual int32_t MouseX() { return 0; }
    virtual void SetMouseX(int32_t) {}  // moves the system cursor
    virtual int32_t MouseY() { return 0; }
    virtual void SetMouseY(int32_t) {}
    virtual bool WheelDown() { return false; }
    virtual bool WheelUp() { return false; }
    // Windows virtual-key numbers 0-255.
    virtual bool KeyPush(int32_t) { return false; }
    virtual bool KeyClick(int32_t) { return false; }
    virtual bool KeyRepeat(int32_t) { return false; }
    // The component holding the keyboard focus.
    virtual std::string ActiveCompo() { return {}; }
    virtual void SetActiveCompo(const std::string&) {}

    // The running call.
    virtual int32_t ParamCount() { return 0; }
    virtual std::string ParamStr(int32_t) { return {}; }  // empty out of range
    virtual std::string Sender() { return {}; }

    // Project and screen.
    virtual int32_t ScrWidth() { return 0; }
    virtual int32_t ScrHeight() { return 0; }
    virtual std::string Title() { return {}; }
    virtual bool FullScr() { return false; }
    virtual void SetFullScr(bool) {}
    virtual int32_t DisplayModeCount() { return 0; }
    virtual int32_t DisplayModeIndex() { return 0; }
    virtual void SetDisplayModeIndex(int32_t) {}
    virtual bool CGDither() { return false; }
    virtual void SetCGDither(bool) {}
    virtual std::string Fonts() { return {}; }
    virtual std::string FixedFonts() { return {}; }

    // Clocks.
    virtual int32_t TickCount() { return 0; }
    virtual int32_t PCTickCount() { return 0; }
    virtual int32_t UpdateCount() { return 0; }
    virtual TLocalTime LocalTime() { return {}; }

    // Message history.
    virtual int32_t HistoryCount() { return 0; }
    virtual int32_t HistoryMaxCount() { return 0; }
    virtual void SetHistoryMaxCount(int32_t) {}
    // The six layout fields of the first history format, found in saves of versions 113-134.
    virtual void SetHistoryLayout(const std::array<int32_t, 6>&) {}

    // Sound and MIDI.
    virtual bool SoundON() { return true; }
    virtual void SetSoundON(bool) {}
    virtual std::string MidiPort() { return {}; }
    virtual void SetMidiPort(const std::string&) {}
    virtual int32_t MidiPortCount() { return 0; }
    virtual std::string MidiPortName(int32_t) { return {}; }
};

}  // namespace kiso
