#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "media/mediaitems.h"
#include "media/mediaservices.h"
#include "media/midiplayv.h"

namespace kiso {

class TMidiManager;

// A MIDI file, played by the manager's one sequencer; the current item is the one loaded in it.
class TMidiItem final : public TDMediaItem {
  public:
    TMidiItem(TMidiManager& manager, std::string_view name);
    ~TMidiItem() override;

    bool GetAutoRepeat() override { return repeat_; }
    void SetAutoRepeat(bool repeat) override;
    int32_t GetVolume() override { return volume_; }
    void SetVolume(int32_t volume) override;
    int32_t GetPosition() override;
    void SetPosition(int32_t ms) override;
    int32_t GetLength() override;
    bool IsEnd() override;
    bool IsPlaying() override;
    void Play() override;
    void Pause() override;

  protected:
    bool AtEnd() override;

  private:
    TMidiManager& MidiManager() const;
    bool Current() const;
    void ApplyVolume();

    std::string name_;
    bool repeat_ = false;
    int32_t volume_ = 0;
    int32_t position_ = 0;  // where Play starts
    int32_t length_ = -1;   // learnt once
};

// MidiMan: the MIDI items, the sequencer they share and the list of MIDI outputs: index 0 is the
// mapper ("MIDIマッパー", the synthesiser mixed into the player's output), then the further ports.
class TMidiManager final : public TMediaManager {
  public:
    explicit TMidiManager(const TMediaServices& services);
    ~TMidiManager() override;

    // nullptr without a MIDI output.
    TDMediaItem* Add(std::string_view name);

    // Names (Shift-JIS) in list order.
    const std::vector<std::string>& DeviceNames() const { return device_names_; }
    int32_t DeviceIndex() const { return device_index_; }
    // Clamped into the list; a playing sequence goes on at the same position on the new output.
    void SelectDevice(int32_t index);

    TMidiPlayV& Sequencer() { return *sequencer_; }
    const TMediaServices& Services() const { return services_; }
    const TMidiItem* CurrentItem() const { return current_; }
    void SetCurrentItem(const TMidiItem* item) { current_ = item; }
    bool MayPlayItem(TDMediaItem& item) { return MayPlay(item); }
    // Opens the selected output unless one is open; false when it cannot be.
    bool EnsureDevice();
    // Pumped: one step of the sequencer's timer.
    void Pump() {
        if (sequencer_) sequencer_->Pump();
    }

  private:
    TMediaServices services_;
    std::vector<std::string> device_names_;
    int32_t device_index_ = 0;
    std::unique_ptr<TMidiPlayV> sequencer_;
    const TMidiItem* current_ = nullptr;
};

}  // namespace kiso
