#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "display/fader.h"
#include "display/kitems.h"

namespace kiso {

class TDMediaItem;
struct TImageContext;

// Kind 17: one sound, piece of music or CD track, played through a media item of the manager its
// name routes to. It starts when its play state is set (the sound command does that right after
// the creation list), fades in and out through a fader, reports its end once, and goes away at
// the end of a fade-out, at its end with auto-scrap, or when it is stopped.
class TKisoSound : public TKisoComponent {
  public:
    using TKisoComponent::TKisoComponent;
    // Silences the item and gives it back to its manager.
    ~TKisoSound() override;
    uint8_t Kind() const override { return LT_SOUND; }

    int32_t GetPlayState() const override { return play_state_; }
    void SetPlayState(int32_t state) override;
    void RestartMedia() override;
    bool Update() override;

    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

    // The item playing now, or nullptr.
    TDMediaItem* Item() const { return item_; }

  private:
    static constexpr uint8_t kPlaying = 0;
    static constexpr uint8_t kFadingIn = 1;
    static constexpr uint8_t kStopped = 2;
    static constexpr uint8_t kFadingOut = 3;

    TImageContext* Context() const;
    uint32_t Now() const;
    bool IsMidi() const;
    int32_t MappedVolume() const;
    // The project's file check of the source.
    bool FileAvailable() const;
    TDMediaItem* NewItem() const;
    // Gives the item back to its manager, the fader that drives it first.
    void RemoveItem();
    void ReleaseSelf();
    // Makes the item when there is none; false when the sound stays silent.
    bool Prepare();
    void StartFadeIn();
    // What writing PR_PAUSED or PR_ANIPAUSED does to the item.
    void ApplyPause();
    // The item's length, or that of a stand-in item made once for it.
    int32_t Length() const;

    std::string source_;
    uint8_t play_state_ = kStopped;
    TDMediaItem* item_ = nullptr;  // owned by its manager
    bool repeat_ = false;
    int32_t repeat_pos_ = 0;
    bool paused_ = false;
    int32_t volume_ = 1000;
    int32_t balance_ = 0;
    std::unique_ptr<TKisoMixer> fader_;
    int32_t fade_time_ = 0;
    int32_t start_position_ = 0;
    bool auto_scrap_ = false;
    std::string on_play_end_;
    bool ani_paused_ = false;
    bool finished_ = false;
    bool rewind_on_load_ = false;
    bool mute_on_load_ = false;
    // The source's length as a stand-in item gave it: reading PR_COUNT must not open the file
    // every time.
    mutable std::optional<int32_t> length_;
};

}  // namespace kiso
