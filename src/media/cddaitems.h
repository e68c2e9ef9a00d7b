#pragma once

#include <memory>
#include <string_view>

#include "media/cdp.h"
#include "media/mediaitems.h"
#include "media/mediaservices.h"

namespace kiso {

class TCddaManager;

// A CD track ("CD_" and the track number). Only one is current at a time: the one the CD player
// plays.
class TCddaItem final : public TDMediaItem {
  public:
    TCddaItem(TCddaManager& manager, std::string_view name);
    ~TCddaItem() override;

    bool GetAutoRepeat() override { return repeat_; }
    void SetAutoRepeat(bool repeat) override { repeat_ = repeat; }
    int32_t GetVolume() override { return volume_; }
    void SetVolume(int32_t volume) override;
    int32_t GetPosition() override;
    void SetPosition(int32_t ms) override;
    int32_t GetLength() override { return length_; }
    bool IsEnd() override;
    bool IsPlaying() override;
    void Play() override;
    void Pause() override;

  protected:
    bool AtEnd() override;

  private:
    TCddaManager& CddaManager() const;
    bool Current() const;

    int32_t track_ = -1;
    bool repeat_ = false;
    int32_t volume_ = 0;
    int32_t length_ = 0;
    int32_t position_ = 0;  // seconds where Play starts
};

// CddaMan: the CD items and the CD player. The "drive" is the CDDrive setting's folder when it is
// given, else the game's "CD" folder; its level is the player's own, never the system mixer's.
class TCddaManager final : public TMediaManager {
  public:
    explicit TCddaManager(const TMediaServices& services);
    ~TCddaManager() override;

    // nullptr without a media library.
    TDMediaItem* Add(std::string_view name);

    // Opens the drive at the first use; false when it has no track.
    bool EnsureOpen();
    TCDP& Player() { return *player_; }
    const TCddaItem* CurrentItem() const { return current_; }
    void SetCurrentItem(const TCddaItem* item) { current_ = item; }
    bool MayPlayItem(TDMediaItem& item) { return MayPlay(item); }

  private:
    TMediaServices services_;
    std::unique_ptr<TCDP> player_;
    const TCddaItem* current_ = nullptr;
};

}  // namespace kiso
