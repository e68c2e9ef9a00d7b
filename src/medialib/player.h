#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "medialib/gain.h"
#include "medialib/pcmdecoder.h"

namespace kiso::media {

// One sound of the Ogg/WAV or the Windows Media manager: its decoder, its state, and the fill
// the sound output pulls (on the output's thread) to get it as 44,100 Hz 16-bit stereo. Every
// operation is under the player's own lock. Volumes are hundredths of a decibel, pan -10000
// (left only) ... 10000 (right only), positions milliseconds.
class TPlayer {
  public:
    explicit TPlayer(std::unique_ptr<TPcmDecoder> decoder);

    // Up to `count` frames of sound; fewer when it ends, none while it does not play.
    int32_t Fill(int16_t* frames, int32_t count);

    // From the start again when it had ended.
    void Play();
    void Pause();
    // Started and not at its end, paused or not.
    bool IsPlaying();
    bool IsPaused();
    // It played to its end without repeating; cleared by Play and SetPosition.
    bool IsEnd();
    int32_t Length();
    int32_t Position();
    // Clamped into the sound.
    void SetPosition(int32_t ms);
    bool AutoRepeat();
    void SetAutoRepeat(bool repeat);
    // Where a repeat continues.
    int32_t RepeatPos();
    void SetRepeatPos(int32_t ms);
    int32_t Volume();
    void SetVolume(int32_t volume);
    int32_t Pan();
    void SetPan(int32_t pan);

  private:
    struct TFrame {
        int16_t left = 0;
        int16_t right = 0;
    };

    int64_t FrameOfMs(int64_t ms) const;
    int32_t MsOfFrame(int64_t frame) const;
    void Restart(int64_t frame);
    // The next source frame in order, continuing at the repeat position at the end when
    // repeating; false at the end.
    bool ReadFrame(TFrame& frame, int64_t& index);
    bool Refill();
    int32_t CopyFrames(int16_t* frames, int32_t count);
    // Moves the output past one frame: the next source frame once its copies are out.
    bool Step();

    std::mutex lock_;
    std::unique_ptr<TPcmDecoder> decoder_;
    int32_t rate_;
    // Rates that divide 44,100 repeat each frame this many times (exactly; 1 copies the frames
    // straight through); others are interpolated with a 32.32 step.
    int32_t copies_;
    uint64_t step_;

    bool playing_ = false;
    bool paused_ = false;
    bool ended_ = false;
    bool repeat_ = false;
    int64_t repeat_frame_ = 0;
    TStereoGain gain_;

    std::vector<uint8_t> raw_;
    std::vector<TFrame> source_;  // decoded frames, the first source_count_ valid
    size_t source_count_ = 0;
    size_t cursor_ = 0;
    int64_t source_first_ = 0;  // the frame number of source_[0]
    bool primed_ = false;       // current_ (and next_) hold frames
    bool last_ = false;         // current_ is the last frame there is
    TFrame current_;
    TFrame next_;
    int64_t current_index_ = 0;
    int64_t next_index_ = 0;
    int32_t copy_ = 0;
    uint64_t phase_ = 0;
};

}  // namespace kiso::media
