/*
 * This is the player's own wave output. Each TWavBuffer wraps a PCM stream with its play state.
 * TWavOut mixes every active buffer into fixed-size 16-bit stereo blocks on its timer, queues
 * them, and the audio mixer pulls them through the Fill callback. The timer's mutex is the one
 * lock, taken by buffer accessors, Start, Shutdown and the fill, so the mixer never sees a buffer
 * half changed. Blocks move between pool_ and queue_: Step recycles fully consumed blocks and
 * mixes new ones while fewer than two are queued, and FillFromQueue drains them frame by frame.
 */
#include "media/wavouts.h"

#include <algorithm>
#include <cstring>

#include "media/wavconvert.h"
#include "platform/audio.h"

namespace kiso {
namespace {

using TLock = std::lock_guard<std::mutex>;

// Output bytes per second are the platform rate × 2 channels × 2 bytes per sample.
constexpr int64_t kOutputBytesPerSecond = int64_t{platform::kAudioRate} * 4;

}  // namespace

// Buffers.

TWavBuffer::TWavBuffer(TWavOut& out, std::unique_ptr<IPcmStream> stream)
    : out_(out), format_(stream->Format()), stream_(std::move(stream)) {}

void TWavBuffer::Play() {
    TLock lock(out_.Lock());
    played_ = true;
    paused_ = false;
    // Clearing at_end_ makes Active() true again, so the next mix reads on from the current read
    // position.
    at_end_ = false;
}

void TWavBuffer::Stop() {
    TLock lock(out_.Lock());
    // Stop only pauses; the read position is kept, so Play continues from it.
    paused_ = true;
}

int64_t TWavBuffer::Size() {
    TLock lock(out_.Lock());
    return stream_->Size();
}

// What the listener hears: the read position less what is still queued, estimated from the time
// of the last mix. Whole frames, never before the start or past the end.
int64_t TWavBuffer::Position() {
    TLock lock(out_.Lock());
    // The milliseconds since the last mix are taken in unsigned 32-bit arithmetic, so a clock wrap
    // still gives the small difference.
    const int64_t since = static_cast<uint32_t>(out_.clock_.NowMs() - last_mix_);
    // After two delays without a mix the queue has played out, so what was read is what has been
    // heard.
    if (since >= int64_t{out_.delay_ms_} * 2) return read_position_;
    // Example: with a 100 ms delay and 16-bit stereo at 44,100 Hz, the delay is 17,640 bytes and
    // 30 ms since the mix is 5,292 bytes. A read position of 100,000 then gives 100,000 − 17,640 +
    // 5,292 = 87,652.
    const int64_t estimate = read_position_ - BytesOfMs(out_.delay_ms_) + BytesOfMs(since);
    return std::clamp<int64_t>(estimate, 0, stream_->Size());
}

void TWavBuffer::SetPosition(int64_t bytes) {
    TLock lock(out_.Lock());
    const int64_t block = std::max<int64_t>(1, format_.block_align);
    // The value is clamped into the stream, then rounded down to a whole frame: with block_align
    // 4, 1,003 becomes 1,000. A block_align of 0 counts as 1.
    read_position_ = std::clamp<int64_t>(bytes, 0, stream_->Size()) / block * block;
    // Moving the position makes an ended sound active again if it is played and not paused.
    at_end_ = false;
}

void TWavBuffer::SetGain(int32_t gain) {
    TLock lock(out_.Lock());
    // The range is 0 to 256, where 256 leaves samples unchanged in ApplyWaveGain.
    gain_ = std::clamp(gain, 0, 256);
}

bool TWavBuffer::Loop() {
    TLock lock(out_.Lock());
    return loop_;
}

void TWavBuffer::SetLoop(bool loop) {
    TLock lock(out_.Lock());
    loop_ = loop;
}

int64_t TWavBuffer::LoopStart() {
    TLock lock(out_.Lock());
    return loop_start_;
}

void TWavBuffer::SetLoopStart(int64_t bytes) {
    TLock lock(out_.Lock());
    const int64_t block = std::max<int64_t>(1, format_.block_align);
    // This rounds down to a whole frame like SetPosition, but it is not clamped to the size.
    loop_start_ = std::max<int64_t>(0, bytes) / block * block;
}

bool TWavBuffer::IsStarted() {
    TLock lock(out_.Lock());
    return played_;
}

bool TWavBuffer::IsPaused() {
    TLock lock(out_.Lock());
    return paused_;
}

bool TWavBuffer::IsFinished() {
    TLock lock(out_.Lock());
    const uint32_t since = out_.clock_.NowMs() - last_mix_;
    // The end is reported only after the mix that reached it has had time to play: two delays plus
    // 10 ms after that mix.
    return at_end_ && since > static_cast<uint32_t>(out_.delay_ms_ * 2 + 10);
}

int64_t TWavBuffer::BytesOfMs(int64_t ms) const {
    // Bytes are bits × ms × channels × rate / 8000 (8 bits and 1000 ms), rounded to nearest, then
    // rounded down to a whole frame.
    const int64_t bytes =
        (int64_t{format_.bits_per_sample} * ms * format_.channels * format_.samples_per_second +
         4000) /
        8000;
    const int64_t block = std::max<int64_t>(1, format_.block_align);
    return bytes / block * block;
}

bool TWavBuffer::MixInto(int16_t* block, size_t frames, uint32_t now) {
    // copies 0 marks a layout the converter cannot play, and such a buffer never mixes.
    const int32_t copies = OutputFramesPerSourceFrame(format_);
    const int64_t size = stream_->Size();
    if (!Active() || copies == 0 || size == 0) return false;
    const size_t align = format_.block_align;
    // These are the source bytes for one block. At 22,050 Hz a 4,410-frame block needs 2,205
    // source frames × block_align.
    const size_t want = frames / static_cast<size_t>(copies) * align;
    raw_.resize(want);
    size_t got = 0;
    bool failed = false;
    // The stream is repositioned from read_position_ on every mix, so SetPosition between mixes
    // takes effect here.
    stream_->SetPosition(read_position_);
    while (got < want) {
        const size_t n = stream_->Read(raw_.data() + got, want - got);
        got += n;
        read_position_ += static_cast<int64_t>(n);
        // A short read before the end loops to ask for the rest.
        if (read_position_ < size) {
            // A stream that cannot be read ends the sound there.
            failed = n == 0;
            if (failed) break;
            continue;
        }
        // The end: a loop goes on from its start in the same block; a loop start at or past the
        // end would loop on nothing and ends the sound instead.
        if (!loop_ || loop_start_ >= size) break;
        read_position_ = loop_start_;
        stream_->SetPosition(read_position_);
    }
    // Only whole frames are converted; a trailing partial frame is left out.
    got = got / align * align;
    const size_t source_frames = got / align;
    // The buffer holds two samples per output frame, sized to what was actually read, which can be
    // short of the block at the end of the sound.
    mix_.assign(source_frames * static_cast<size_t>(copies) * 2, 0);
    ConvertToOutput(format_, raw_.data(), source_frames, mix_.data());
    ApplyWaveGain(mix_.data(), mix_.size(), gain_);
    MixSaturated(block, mix_.data(), mix_.size());
    // A read failure counts as the end, so IsFinished reports it once the tail has played.
    at_end_ = failed || read_position_ >= size;
    last_mix_ = now;
    return true;
}

// The output.

TWavOut::TWavOut(platform::IClock& clock, TAudioMixer& mixer, int32_t delay_ms, TMediaDrive drive)
    : clock_(clock),
      mixer_(mixer),
      delay_ms_(delay_ms),
      block_frames_(static_cast<size_t>(int64_t{delay_ms} * kOutputBytesPerSecond / 1000 / 4)),
      timer_(drive, static_cast<uint32_t>(std::max(1, delay_ms / 4)), [this] { Step(); }) {}

TWavOut::~TWavOut() {
    // Shutdown detaches from the mixer before the members that Fill reads are destroyed.
    Shutdown();
}

bool TWavOut::Start() {
    {
        TLock lock(Lock());
        // An enabled timer marks a started output, so a second Start neither attaches again nor
        // returns true.
        if (timer_.Enabled()) return false;
        // Blocks are allocated in advance so the first steps do not allocate.
        while (pool_.size() < kPoolBlocks)
            pool_.push_back(std::make_unique<TBlock>());
        timer_.SetEnabled(true);
    }
    // Attaching happens after the lock is released, since Fill takes the same lock on the mixer's
    // side.
    channel_ = mixer_.Attach(&TWavOut::Fill, this);
    return true;
}

void TWavOut::Shutdown() {
    // Detached first: once this returns the output reads no block again.
    if (channel_ != 0) mixer_.Detach(channel_);
    channel_ = 0;
    TLock lock(Lock());
    timer_.SetEnabled(false);
    // Clearing buffers_ destroys every TWavBuffer, so pointers returned by AddBuffer are no longer
    // valid.
    buffers_.clear();
    queue_.clear();
}

TWavBuffer* TWavOut::AddBuffer(std::unique_ptr<IPcmStream> stream) {
    TLock lock(Lock());
    // make_unique cannot reach the private constructor, so plain new is used under the friend
    // declaration.
    buffers_.push_back(std::unique_ptr<TWavBuffer>(new TWavBuffer(*this, std::move(stream))));
    return buffers_.back().get();
}

void TWavOut::RemoveBuffer(TWavBuffer* buffer) {
    TLock lock(Lock());
    // This destroys the buffer; a pointer this output does not hold matches nothing and is
    // ignored.
    std::erase_if(buffers_, [buffer](const auto& b) { return b.get() == buffer; });
}

void TWavOut::Step() {
    // Only blocks the output has fully taken go back to the pool. A partly consumed front block
    // stays queued so its remaining frames still play.
    while (!queue_.empty() && queue_.front()->consumed == block_frames_) {
        pool_.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
    // A step mixes at most two blocks and never queues more than kQueuedBlocks.
    for (int round = 0; round < 2 && queue_.size() < kQueuedBlocks; ++round) {
        if (std::none_of(buffers_.begin(), buffers_.end(),
                         [](const auto& b) { return b->Active(); })) {
            // With nothing active no block is mixed, and the output falls to silence once the
            // queue runs out.
            return;
        }
        std::unique_ptr<TBlock> block;
        if (pool_.empty()) {
            block = std::make_unique<TBlock>();
        } else {
            block = std::move(pool_.back());
            pool_.pop_back();
        }
        // A block that no buffer wrote into goes back to the pool instead of queuing silence.
        if (MixBlock(*block)) {
            queue_.push_back(std::move(block));
        } else {
            pool_.push_back(std::move(block));
        }
    }
}

bool TWavOut::MixBlock(TBlock& block) {
    // The block is zeroed because each buffer adds into it.
    block.samples.assign(block_frames_ * 2, 0);
    block.consumed = 0;
    const uint32_t now = clock_.NowMs();
    bool contributed = false;
    for (const auto& buffer : buffers_)
        contributed = buffer->MixInto(block.samples.data(), block_frames_, now) || contributed;
    return contributed;
}

int32_t TWavOut::Fill(void* source, int16_t* frames, int32_t count) {
    // The mixer calls back with the pointer that Start gave to Attach.
    return static_cast<TWavOut*>(source)->FillFromQueue(frames, count);
}

// The queued blocks in order; once they run out the rest is silence.
int32_t TWavOut::FillFromQueue(int16_t* frames, int32_t count) {
    TLock lock(Lock());
    size_t done = 0;
    // Blocks are walked front to back; fully consumed ones add nothing because their n is 0.
    for (const auto& block : queue_) {
        if (done == static_cast<size_t>(count)) break;
        const size_t n =
            std::min(static_cast<size_t>(count) - done, block_frames_ - block->consumed);
        // Each stereo 16-bit frame is 4 bytes.
        std::memcpy(frames + done * 2, block->samples.data() + block->consumed * 2, n * 4);
        block->consumed += n;
        done += n;
    }
    // Any shortfall is zero-filled, so the full count is always returned.
    std::memset(frames + done * 2, 0, (static_cast<size_t>(count) - done) * 4);
    return count;
}

}  // namespace kiso
