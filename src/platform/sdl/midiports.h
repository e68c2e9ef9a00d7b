#pragma once

#include <memory>
#include <string>

#include "platform/midiout.h"

namespace kiso::platform {

// Where Debian's timgm6mb-soundfont puts its General MIDI SoundFont.
inline constexpr const char* kGeneralMidiSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The mapper is a FluidSynth synthesiser with `sound_font` (mixed into the player's output); with
// `alsa_ports` the ports of the ALSA sequencer that take MIDI follow it. A headless run leaves
// them out, so that its port list does not depend on the machine.
std::unique_ptr<IMidiPorts> OpenMidiPorts(const std::string& sound_font, bool alsa_ports);

// A FluidSynth synthesiser on its own; nullptr when the SoundFont cannot be loaded.
std::unique_ptr<IMidiOut> OpenFluidSynth(const std::string& sound_font);

}  // namespace kiso::platform
