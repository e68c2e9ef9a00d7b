#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "medialib/ffinput.h"
#include "medialib/gain.h"
#include "medialib/kisolib.h"

struct SwrContext;
struct SwsContext;

namespace kiso::media {

// One video (with its sound track, when it has one) decoded by FFmpeg. Its time is the sound
// output's: the frames the output has pulled while it plays, so a headless run shows the same
// frame at the same tick every time. The sound track is decoded on the output's thread, the
// pictures on the caller's (NeedPaint), both from one demuxer under one lock.
class TVideoPlayer {
  public:
    // nullptr when the bytes hold no video FFmpeg can decode.
    static std::unique_ptr<TVideoPlayer> Open(std::unique_ptr<TByteSource> source);
    ~TVideoPlayer();
    TVideoPlayer(const TVideoPlayer&) = delete;
    TVideoPlayer& operator=(const TVideoPlayer&) = delete;

    // The sound output's pull: the sound track's frames, or silence that still counts as time.
    int32_t Fill(int16_t* frames, int32_t count);

    void Play();
    void Pause();
    bool IsPlaying();
    bool IsPaused();
    bool IsEnd();
    int32_t Length();
    int32_t Position();
    void SetPosition(int32_t ms);
    bool AutoRepeat();
    void SetAutoRepeat(bool repeat);
    int32_t Volume();
    void SetVolume(int32_t volume);
    int32_t Pan();
    void SetPan(int32_t pan);
    int32_t Width();
    int32_t Height();
    bool Visible();
    void SetVisible(bool visible);
    // Decodes up to the picture due now; true when it is one the host has not taken yet.
    bool NeedPaint();
    // The current picture, B,G,R,X rows from the top; nullptr before the first.
    const KisoVideoFrame* Frame();

  private:
    TVideoPlayer() = default;
    bool Init(std::unique_ptr<TByteSource> source);
    // Reads packets until one of `stream` is queued; false at the end of the file.
    bool ReadPacketFor(int stream);
    bool DecodePicture();
    int32_t DecodeSound(int16_t* frames, int32_t count);
    void Restart(int64_t ms);
    int64_t ClockMs() const;
    void ShowPicture(const AVFrame& picture);

    std::mutex lock_;
    std::unique_ptr<TFfmpegInput> input_;
    int video_index_ = -1;
    int audio_index_ = -1;
    TCodecContext video_codec_;
    TCodecContext audio_codec_;
    SwsContext* scaler_ = nullptr;
    SwrContext* resampler_ = nullptr;
    std::deque<TPacket> video_packets_;
    std::deque<TPacket> audio_packets_;
    bool demuxed_all_ = false;
    bool video_flushed_ = false;
    bool video_done_ = false;
    bool audio_flushed_ = false;
    bool audio_done_ = false;
    TFrame decoded_;
    TFrame sound_frame_;
    std::vector<uint8_t> pixels_;
    KisoVideoFrame frame_{};
    bool frame_new_ = false;
    std::vector<int16_t> sound_;
    size_t sound_taken_ = 0;

    int64_t length_ms_ = 0;
    int64_t base_ms_ = 0;
    int64_t pulled_frames_ = 0;
    bool playing_ = false;
    bool paused_ = false;
    bool ended_ = false;
    bool repeat_ = false;
    bool visible_ = true;
    TStereoGain gain_;
};

}  // namespace kiso::media
