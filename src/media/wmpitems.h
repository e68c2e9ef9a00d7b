#pragma once

#include <string_view>

#include "media/mediaitems.h"
#include "media/mediaservices.h"

namespace kiso {

class TWmpManager;

// A Windows Media sound (".wma", ".asf", ".wmv" played as sound), read whole into memory and
// played by the media library.
class TWmpItem final : public TDMediaItem {
  public:
    // EKisoError when the file cannot be read or decoded.
    TWmpItem(TWmpManager& manager, std::string_view name);
    ~TWmpItem() override;

    bool GetAutoRepeat() override;
    void SetAutoRepeat(bool repeat) override;
    int32_t GetPan() override;
    int32_t GetVolume() override;
    void SetPan(int32_t pan) override;
    void SetVolume(int32_t volume) override;
    int32_t GetPosition() override;
    void SetPosition(int32_t ms) override;
    int32_t GetLength() override;
    bool IsEnd() override;
    bool IsPlaying() override;
    bool IsPaused() override;
    void Play() override;
    void Pause() override;

  protected:
    bool AtEnd() override;

  private:
    TWmpManager& WmpManager() const;

    const TKisoEntries& library_;
    KisoHandle handle_ = 0;
};

// WmpMan.
class TWmpManager final : public TMediaManager {
  public:
    explicit TWmpManager(const TMediaServices& services) : services_(services) {}
    ~TWmpManager() override { Clear(); }

    // nullptr when the file cannot be read or decoded, or there is no media library.
    TDMediaItem* Add(std::string_view name);
    const TMediaServices& Services() const { return services_; }
    bool MayPlayItem(TDMediaItem& item) { return MayPlay(item); }

  private:
    TMediaServices services_;
};

}  // namespace kiso
