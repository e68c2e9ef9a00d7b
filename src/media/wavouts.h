#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "media/mediatimer.h"
#include "media/mixer.h"
#include "media/pcmstream.h"
#include "platform/clock.h"

namespace kiso {

class TWavOut;

// One sound of the wave output: a PCM stream, its read position, loop and gain. Every operation
// is under the wave output's lock.
class TWavBuffer {
  public:
    void Play();
    void Stop();
    int64_t Position();
    void SetPosition(int64_t bytes);
    void SetGain(int32_t gain);
    bool Loop();
    void SetLoop(bool loop);
    int64_t LoopStart();
    void SetLoopStart(int64_t bytes);
    bool IsStarted();
    bool IsPaused();
    bool IsFinished();
    const KisoWaveFormat& Format() const { return format_; }
    int64_t Size();

  private:
    friend class TWavOut;
    TWavBuffer(TWavOut& out, std::unique_ptr<IPcmStream> stream);

    // Mixes one block's worth into `block`; false when it contributed nothing.
    bool MixInto(int16_t* block, size_t frames, uint32_t now);
    int64_t BytesOfMs(int64_t ms) const;
    bool Active() const { return played_ && !paused_ && !at_end_; }

    TWavOut& out_;
    KisoWaveFormat format_;
    std::unique_ptr<IPcmStream> stream_;
    int64_t read_position_ = 0;
    bool loop_ = false;
    int64_t loop_start_ = 0;
    int32_t gain_ = 256;
    bool played_ = false;
    bool paused_ = false;
    bool at_end_ = false;
    uint32_t last_mix_ = 0;
    std::vector<uint8_t> raw_;
    std::vector<int16_t> mix_;
};

// The player's own wave output: mixes its buffers into blocks of `DelayTime` ms (44,100 Hz 16-bit
// stereo) every DelayTime / 4 ms, keeping at most two blocks queued, and plays the queue through
// the mixer.
class TWavOut {
  public:
    TWavOut(platform::IClock& clock, TAudioMixer& mixer, int32_t delay_ms, TMediaDrive drive);
    ~TWavOut();
    TWavOut(const TWavOut&) = delete;
    TWavOut& operator=(const TWavOut&) = delete;

    // Starts mixing; false when started already.
    bool Start();
    // Stops mixing and frees every buffer and queued block.
    void Shutdown();

    TWavBuffer* AddBuffer(std::unique_ptr<IPcmStream> stream);
    void RemoveBuffer(TWavBuffer* buffer);

    size_t BlockFrames() const { return block_frames_; }

    // Pumped: one step of the mixing thread.
    void Pump() { timer_.Pump(); }

  private:
    friend class TWavBuffer;
    struct TBlock {
        std::vector<int16_t> samples;
        size_t consumed = 0;  // frames the output has taken
    };
    static constexpr size_t kQueuedBlocks = 2;
    static constexpr size_t kPoolBlocks = 4;

    void Step();
    bool MixBlock(TBlock& block);
    static int32_t Fill(void* source, int16_t* frames, int32_t count);
    int32_t FillFromQueue(int16_t* frames, int32_t count);
    std::mutex& Lock() { return timer_.Lock(); }

    platform::IClock& clock_;
    TAudioMixer& mixer_;
    int32_t delay_ms_;
    size_t block_frames_;
    uint32_t channel_ = 0;
    std::vector<std::unique_ptr<TWavBuffer>> buffers_;
    std::deque<std::unique_ptr<TBlock>> queue_;
    std::vector<std::unique_ptr<TBlock>> pool_;
    TMediaTimer timer_;
};

}  // namespace kiso
