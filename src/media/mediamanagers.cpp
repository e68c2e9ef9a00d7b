/*
 * Owns one mixer, an optional sound output and the five media managers, and routes each sound to a
 * manager by the ending or prefix of its name. Every manager gets a copy of the caller's services
 * whose mixer points at the mixer owned here. Suspend, Resume and SetActive pass straight through
 * to the managers. Pump does work only in the pumped drive: it steps the MIDI timer, then the Ogg
 * wave output, then lets the output pull the frame.
 */
#include "media/mediamanagers.h"

namespace kiso {

// The endings are tried before the prefix, so a name that both ends in a known extension and
// begins with "CD_" goes to that extension's manager.
TMediaRoute RouteMediaName(std::string_view name) {
    for (const char* extension : {".mid", ".sgt"})
        if (HasExtension(name, extension)) return TMediaRoute::Midi;
    for (const char* extension : {".wma", ".asf", ".wmv"})
        if (HasExtension(name, extension)) return TMediaRoute::Wmp;
    for (const char* extension : {".ogg", ".wav"})
        if (HasExtension(name, extension)) return TMediaRoute::Ogg;
    if (name.starts_with("CD_")) return TMediaRoute::Cdda;
    return TMediaRoute::None;
}

TMediaManagers::TMediaManagers(const TMediaServices& services,
                               std::unique_ptr<platform::IAudioDevice> output)
    : mixer_(std::make_unique<TAudioMixer>()), output_(std::move(output)), drive_(services.drive) {
    // The copy's mixer is replaced, so every manager mixes into the mixer owned here, whatever the
    // caller's services held.
    TMediaServices own = services;
    own.mixer = mixer_.get();
    video_ = std::make_unique<TVideoManager>(own);
    wmp_ = std::make_unique<TWmpManager>(own);
    ogg_ = std::make_unique<TOggManager>(own);
    cdda_ = std::make_unique<TCddaManager>(own);
    midi_ = std::make_unique<TMidiManager>(own);
    // A sound output that cannot be opened leaves the player silent, not stopped.
    if (output_ && !output_->Start(*mixer_)) output_.reset();
}

TMediaManagers::~TMediaManagers() {
    // The output is stopped before any manager goes. It and the mixer are members destroyed after
    // this body runs, so both outlive the managers.
    if (output_) output_->Stop();
    video_.reset();
    wmp_.reset();
    ogg_.reset();
    cdda_.reset();
    midi_.reset();
}

TDMediaItem* TMediaManagers::AddSound(std::string_view name) {
    switch (RouteMediaName(name)) {
        case TMediaRoute::Midi:
            return midi_->Add(name);
        case TMediaRoute::Wmp:
            return wmp_->Add(name);
        case TMediaRoute::Ogg:
            return ogg_->Add(name);
        case TMediaRoute::Cdda:
            return cdda_->Add(name);
        case TMediaRoute::None:
            break;
    }
    // An unroutable name gives nullptr, the same answer as a manager that cannot make the item.
    return nullptr;
}

void TMediaManagers::Suspend() {
    video_->Suspend();
    wmp_->Suspend();
    ogg_->Suspend();
    cdda_->Suspend();
    midi_->Suspend();
}

void TMediaManagers::Resume() {
    video_->Resume();
    wmp_->Resume();
    ogg_->Resume();
    cdda_->Resume();
    midi_->Resume();
}

// The video manager takes no part in the sound switch.
void TMediaManagers::SetActive(bool active) {
    wmp_->SetActive(active);
    ogg_->SetActive(active);
    cdda_->SetActive(active);
    midi_->SetActive(active);
}

void TMediaManagers::Pump(uint32_t ms) {
    // With threads the timers run by themselves, so a call here does nothing and `ms` is ignored.
    if (drive_ != TMediaDrive::Pumped) return;
    midi_->Pump();
    ogg_->PumpWaveOutput();
    if (output_) output_->Pump(ms);
}

}  // namespace kiso
