#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "media/mediaitems.h"
#include "media/mediaservices.h"
#include "media/pcmstream.h"
#include "media/wavouts.h"

namespace kiso {

class TOggManager;

// An Ogg or WAV item: the file's stream, read by the media library.
class TCustomOggItem : public TDMediaItem {
  protected:
    TCustomOggItem(TOggManager& manager, std::string_view name);
    TOggManager& OggManager() const;

    std::string name_;
    std::unique_ptr<TRangeStream> stream_;
};

// Played by the media library into the player's mixer (the DirectSound setting on).
class TOggItem final : public TCustomOggItem {
  public:
    // EKisoError when the file cannot be opened or decoded.
    TOggItem(TOggManager& manager, std::string_view name);
    ~TOggItem() override;

    bool GetAutoRepeat() override;
    void SetAutoRepeat(bool repeat) override;
    int32_t GetRepeatPos() override;
    void SetRepeatPos(int32_t ms) override;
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
    const TKisoEntries& library_;
    KisoHandle handle_ = 0;
};

// The library's decoder of a file as a PCM stream (TOggStream): reads give decoded PCM, seeking
// past the end stops at the decoded size, writes do nothing.
class TOggStream final : public IPcmStream {
  public:
    // "サウンドデータが不正です" when the library cannot decode it.
    TOggStream(const TKisoEntries& library, std::unique_ptr<TRangeStream> stream, bool is_ogg);
    ~TOggStream() override;

    const KisoWaveFormat& Format() const override { return format_; }
    int64_t Size() override;
    void SetPosition(int64_t position) override;
    size_t Read(void* buffer, size_t count) override;
    int32_t LengthMs();

  private:
    const TKisoEntries& library_;
    std::unique_ptr<TRangeStream> stream_;
    KisoHandle handle_ = 0;
    KisoWaveFormat format_{};
};

// Played through the player's own wave output (the DirectSound setting off).
class TOggWaveItem final : public TCustomOggItem {
  public:
    TOggWaveItem(TOggManager& manager, std::string_view name);
    ~TOggWaveItem() override;

    bool GetAutoRepeat() override;
    void SetAutoRepeat(bool repeat) override;
    int32_t GetRepeatPos() override;
    void SetRepeatPos(int32_t ms) override;
    int32_t GetVolume() override { return volume_; }
    void SetVolume(int32_t volume) override;
    int32_t GetPosition() override;
    void SetPosition(int32_t ms) override;
    int32_t GetLength() override { return length_ms_; }
    bool IsEnd() override;
    bool IsPlaying() override;
    bool IsPaused() override;
    void Play() override;
    void Pause() override;

  protected:
    bool AtEnd() override;

  private:
    int32_t MsOfBytes(int64_t bytes) const;
    int64_t BytesOfMs(int32_t ms) const;

    TWavBuffer* buffer_ = nullptr;
    int64_t bytes_per_second_ = 0;
    int32_t length_ms_ = 0;
    int32_t volume_ = 0;
};

// OggMan: the Ogg and WAV items, and the wave output they play through when the DirectSound
// setting is off (started at the first such item).
class TOggManager final : public TMediaManager {
  public:
    explicit TOggManager(const TMediaServices& services);
    ~TOggManager() override;

    // A TOggItem or a TOggWaveItem by the DirectSound setting; nullptr when the file cannot be
    // opened or decoded (or there is no media library).
    TDMediaItem* Add(std::string_view name);

    const TMediaServices& Services() const { return services_; }
    TWavOut& WaveOutput();
    // Pumped: one step of the wave output, when it runs.
    void PumpWaveOutput() {
        if (wave_output_) wave_output_->Pump();
    }
    bool MayPlayItem(TDMediaItem& item) { return MayPlay(item); }

  private:
    TMediaServices services_;
    std::unique_ptr<TWavOut> wave_output_;
};

}  // namespace kiso
