#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/paths.h"
#include "media/kisoentries.h"
#include "media/mediatimer.h"
#include "media/mixer.h"
#include "platform/clock.h"
#include "platform/midiout.h"
#include "vfs/rangestreams.h"
#include "vfs/vrmanager.h"

namespace kiso {

// What the media managers take from the engine.
struct TMediaServices {
    const TKisoEntries* library = nullptr;  // null: no media library, no library items
    TVrFileManager* files = nullptr;
    platform::IClock* clock = nullptr;
    TAudioMixer* mixer = nullptr;
    platform::IMidiPorts* midi_ports = nullptr;  // null: no MIDI output
    TMediaDrive drive = TMediaDrive::Threads;
    // Puts the mixer in the library's sound cell (the first audio item does).
    std::function<void()> ensure_sound_device;
    // The settings of game.ini.
    bool direct_sound = true;
    int32_t delay_ms = 500;
    bool use_wmp = false;
    // The CDDrive setting: a folder of ripped tracks (native); empty: the game's "CD" folder.
    std::string cd_folder;
};

// A name is a file path when it begins with a path delimiter or has ':' as its second character;
// otherwise a game file for the virtual file manager.
bool IsMediaPath(std::string_view name);
// The native form of such a path.
std::string NativeMediaPath(std::string_view name);
// The bytes of the name as a range stream: the whole file for a path, else the game file's range.
// EKisoError when it cannot be opened.
std::unique_ptr<TRangeStream> OpenMediaStream(TVrFileManager& files, std::string_view name);
// The whole file (bounded); EKisoError when it cannot be read.
std::string ReadMediaFile(TVrFileManager& files, std::string_view name);

}  // namespace kiso
