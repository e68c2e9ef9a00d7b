#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "media/mediaitems.h"
#include "media/mediaservices.h"

namespace kiso {

class TVideoManager;

// A video played by the media library. The library draws the picture into the frame the host
// asks for (GetDC) and says when a new one is due (NeedPaint).
class TVideoItem : public TDMediaItem {
  public:
    ~TVideoItem() override;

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

    int32_t GetSourceHeight();
    int32_t GetSourceWidth();
    bool GetVisible();
    void SetVisible(bool visible);
    virtual bool NeedPaint();
    void SetRect(const KisoRect& source, const KisoRect& destination);
    // The current frame; nullptr when there is none.
    const KisoVideoFrame* GetDC();
    // The frame GetDC gave has been drawn.
    virtual void FrameConsumed() {}

    // What the library is given: the name it knows the video by and a stream of its bytes.
    struct TSource {
        std::string library_name;
        std::unique_ptr<TRangeStream> stream;
    };

  protected:
    // EKisoError when the library cannot play it.
    TVideoItem(TVideoManager& manager, TSource source, bool render_to_surface);
    bool AtEnd() override;

    const TKisoEntries& library_;
    KisoHandle handle_ = 0;

  private:
    std::unique_ptr<TRangeStream> stream_;
};

// Played by the media library from the game's file (the UseWMP setting off): a path as given, a
// ".wmv" or ".asf" game file through its local copy, any other game file as the base folder and
// its name, read through its range.
class TDsVideoItem final : public TVideoItem {
  public:
    TDsVideoItem(TVideoManager& manager, std::string_view name, bool render_to_surface);
};

// The media-player path (the UseWMP setting on): the file's local copy, and with rendering to a
// surface a new frame is announced once until it is consumed.
class TWmVideoItem final : public TVideoItem {
  public:
    TWmVideoItem(TVideoManager& manager, std::string_view name, bool render_to_surface);

    bool NeedPaint() override;
    void FrameConsumed() override { frame_pending_ = false; }

  private:
    bool render_to_surface_;
    bool frame_pending_ = false;
};

// VideoMan: no sound switch of its own, but it pauses and resumes its videos with the focus.
class TVideoManager final : public TMediaManager {
  public:
    explicit TVideoManager(const TMediaServices& services) : services_(services) {}
    ~TVideoManager() override { Clear(); }

    // nullptr when the video cannot be played (or there is no media library).
    TVideoItem* Add(std::string_view name, bool render_to_surface);

    const TMediaServices& Services() const { return services_; }

  private:
    TMediaServices services_;
};

}  // namespace kiso
