#pragma once

#include <memory>
#include <string_view>

#include "media/cddaitems.h"
#include "media/midiitems.h"
#include "media/mixer.h"
#include "media/oggitems.h"
#include "media/videoitems.h"
#include "media/wmpitems.h"
#include "platform/audio.h"

namespace kiso {

// The media managers the engine owns (VideoMan, WmpMan, OggMan, CddaMan, MidiMan, made and freed
// in that order) with the mixer every sound goes into and the sound output that pulls it.
class TMediaManagers {
  public:
    // `output` may be null: no sound goes anywhere, and nothing moves on but the MIDI timer.
    TMediaManagers(const TMediaServices& services, std::unique_ptr<platform::IAudioDevice> output);
    ~TMediaManagers();
    TMediaManagers(const TMediaManagers&) = delete;
    TMediaManagers& operator=(const TMediaManagers&) = delete;

    TVideoManager& VideoMan() { return *video_; }
    TWmpManager& WmpMan() { return *wmp_; }
    TOggManager& OggMan() { return *ogg_; }
    TCddaManager& CddaMan() { return *cdda_; }
    TMidiManager& MidiMan() { return *midi_; }
    TAudioMixer& Mixer() { return *mixer_; }

    // The item of the manager a sound's name routes to (".mid"/".sgt" MIDI, ".wma"/".asf"/".wmv"
    // Windows Media, ".ogg"/".wav" Ogg, else "CD_..." a CD track); nullptr when none fits or the
    // item cannot be made.
    TDMediaItem* AddSound(std::string_view name);

    // The window lost or regained the focus.
    void Suspend();
    void Resume();
    // The game's sound switch.
    void SetActive(bool active);

    // A headless frame of `ms`: the timers step once, then the output pulls the frame's sound.
    void Pump(uint32_t ms);

  private:
    std::unique_ptr<TAudioMixer> mixer_;
    std::unique_ptr<platform::IAudioDevice> output_;
    TMediaDrive drive_;
    std::unique_ptr<TVideoManager> video_;
    std::unique_ptr<TWmpManager> wmp_;
    std::unique_ptr<TOggManager> ogg_;
    std::unique_ptr<TCddaManager> cdda_;
    std::unique_ptr<TMidiManager> midi_;
};

// Which manager a sound's name goes to.
enum class TMediaRoute { None, Midi, Wmp, Ogg, Cdda };
TMediaRoute RouteMediaName(std::string_view name);

}  // namespace kiso
