/*
 * MIDI items share the manager's single sequencer, and only the current item, the one last loaded
 * into it, drives it. Every other item just keeps its repeat, volume and position in fields and
 * applies them when Play makes it current. The manager lists the outputs, with the mapper at 0,
 * and passes its list index minus one to the sequencer. It opens the selected output lazily at
 * Play.
 */
#include "media/midiitems.h"

#include <algorithm>

#include "base/cp932.h"
#include "base/errors.h"

namespace kiso {
namespace {

constexpr uint8_t kVolumeController = 7;

}  // namespace

// TMidiItem

TMidiItem::TMidiItem(TMidiManager& manager, std::string_view name)
    : TDMediaItem(manager), name_(name) {}

// Destroying the current item stops the sequencer and clears the manager's pointer, so the manager
// never keeps a pointer to a freed item.
TMidiItem::~TMidiItem() {
    if (!Current()) return;
    MidiManager().Sequencer().Stop();
    MidiManager().SetCurrentItem(nullptr);
}

TMidiManager& TMidiItem::MidiManager() const {
    return static_cast<TMidiManager&>(Manager());
}

bool TMidiItem::Current() const {
    return MidiManager().CurrentItem() == this;
}

void TMidiItem::SetAutoRepeat(bool repeat) {
    repeat_ = repeat;
    if (Current()) MidiManager().Sequencer().SetRepeat(repeat);
}

// Controller 7 at volume / 100 + 100 percent of the file's value: -10000 is 0, 0 the file's own.
void TMidiItem::ApplyVolume() {
    // Worked values: volume -10000 gives 0 %, -5000 gives 50 % and 0 gives 100 %. Integer division
    // truncates toward zero, so -150 gives 99 %.
    MidiManager().Sequencer().SetPercent(kVolumeController, volume_ / 100 + 100);
}

void TMidiItem::SetVolume(int32_t volume) {
    volume_ = volume;
    if (Current()) ApplyVolume();
}

int32_t TMidiItem::GetPosition() {
    return Current() ? MidiManager().Sequencer().Position() : position_;
}

void TMidiItem::SetPosition(int32_t ms) {
    ClearEndReport();
    // Negative times become 0. A playing current item jumps at once; otherwise the time waits in
    // position_ for the next Play.
    position_ = std::max(ms, 0);
    if (Current() && MidiManager().Sequencer().IsPlaying()) {
        MidiManager().Sequencer().PlayFrom(position_);
    }
}

int32_t TMidiItem::GetLength() {
    // The length comes from a separate parse of the file and is cached. A failed read or parse
    // caches 0, so it is never retried.
    if (length_ < 0) {
        TMidiV sequence;
        try {
            const std::string bytes = ReadMediaFile(*MidiManager().Services().files, name_);
            length_ = sequence.LoadFromBytes(bytes) ? sequence.LengthMs() : 0;
        } catch (const EKisoError&) {
            length_ = 0;
        }
    }
    return length_;
}

bool TMidiItem::AtEnd() {
    return Current() && MidiManager().Sequencer().IsAtEnd();
}

bool TMidiItem::IsEnd() {
    return ReportEnd(AtEnd());
}

bool TMidiItem::IsPlaying() {
    return Current() && MidiManager().Sequencer().IsPlaying();
}

void TMidiItem::Play() {
    TMidiManager& manager = MidiManager();
    if (!manager.MayPlayItem(*this)) return;
    TMidiPlayV& sequencer = manager.Sequencer();
    // An item that is already current keeps the loaded sequence, and Play resumes it at position_.
    if (!Current()) {
        // A file that is missing or no MIDI file leaves the sequencer as it was.
        try {
            if (!sequencer.Load(ReadMediaFile(*manager.Services().files, name_))) return;
        } catch (const EKisoError&) {
            return;
        }
        manager.SetCurrentItem(this);
    }
    // Without an openable output the item stays current but nothing plays.
    if (!manager.EnsureDevice()) return;
    ClearEndReport();
    sequencer.SetRepeat(repeat_);
    sequencer.SendMasterVolume();
    sequencer.PlayFrom(position_);
    // The volume is sent after PlayFrom because SetPercent sends controller messages only while
    // the timer is enabled.
    ApplyVolume();
}

void TMidiItem::Pause() {
    if (!Current()) return;
    // The sequencer's position is saved, so the next Play resumes where this stopped.
    position_ = MidiManager().Sequencer().Position();
    MidiManager().Sequencer().Stop();
}

// TMidiManager

TMidiManager::TMidiManager(const TMediaServices& services) : services_(services) {
    // The mapper entry is listed even with no MIDI ports. Without ports no sequencer is made, so
    // Add returns nullptr and EnsureDevice must not be reached.
    device_names_.push_back(Utf8ToCp932("MIDIマッパー"));
    if (!services_.midi_ports) return;
    for (const std::string& name : services_.midi_ports->Names())
        device_names_.push_back(Utf8ToCp932(name));
    sequencer_ = std::make_unique<TMidiPlayV>(*services_.clock, *services_.midi_ports,
                                              services_.mixer, services_.drive);
}

TMidiManager::~TMidiManager() {
    Clear();
}

TDMediaItem* TMidiManager::Add(std::string_view name) {
    if (!sequencer_ || !services_.files) return nullptr;
    return Adopt(std::make_unique<TMidiItem>(*this, name));
}

bool TMidiManager::EnsureDevice() {
    // List index 0 opens the mapper as -1; list index 2 opens port 1.
    return sequencer_->DeviceOpen() || sequencer_->OpenDevice(device_index_ - 1);
}

void TMidiManager::SelectDevice(int32_t index) {
    // With 3 names, 7 becomes 2 and -1 becomes 0. When no output is open the choice is only
    // recorded, and EnsureDevice opens it at the next Play.
    index = std::clamp(index, 0, static_cast<int32_t>(device_names_.size()) - 1);
    if (index == device_index_) return;
    device_index_ = index;
    if (!sequencer_ || !sequencer_->DeviceOpen()) return;
    const bool playing = sequencer_->IsPlaying();
    const int32_t position = sequencer_->Position();
    sequencer_->Stop();
    sequencer_->CloseDevice();
    // If the new output cannot be opened, playback stays stopped and no output is open.
    if (playing && sequencer_->OpenDevice(device_index_ - 1)) sequencer_->PlayFrom(position);
}

}  // namespace kiso
