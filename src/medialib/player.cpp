/*
 * Converts a PCM decoder's frames into 44,100 Hz 16-bit stereo for Fill. Refill decodes up to
 * 4,096 source frames at a time into source_, widening 8-bit and mono data, and when repeating it
 * continues at the repeat position as soon as the decoder runs dry. The constructor picks one of
 * three output paths from the source rate: a straight copy at 44,100 Hz, repeated frames for rates
 * dividing 44,100, or linear interpolation stepped by a 32.32 phase in Step. Restart resets the
 * buffer and the priming so the next Fill reads from the new place.
 */
#include "medialib/player.h"

#include <algorithm>
#include <cstring>

namespace kiso::media {
namespace {

constexpr int32_t kOutputRate = 44100;
constexpr size_t kDecodeFrames = 4096;
// One source frame in the 32.32 phase: the high 32 bits count whole frames, the low 32 the
// fraction between current_ and next_.
constexpr uint64_t kUnit = uint64_t{1} << 32;
}  // namespace

TPlayer::TPlayer(std::unique_ptr<TPcmDecoder> decoder)
    : decoder_(std::move(decoder)),
      rate_(static_cast<int32_t>(decoder_->Format().samples_per_second)) {
    // Example: 22,050 Hz gives 2 copies, 11,025 gives 4 and 44,100 gives 1; 48,000 leaves a
    // remainder and gives 0, which selects interpolation.
    copies_ = kOutputRate % rate_ == 0 ? kOutputRate / rate_ : 0;
    // Source frames per output frame in 32.32: 48,000 Hz gives about 1.088 units, so most output
    // frames advance one source frame and about every eleventh advances two.
    step_ = (static_cast<uint64_t>(rate_) << 32) / kOutputRate;
}

int64_t TPlayer::FrameOfMs(int64_t ms) const {
    return std::max<int64_t>(0, ms) * rate_ / 1000;
}

int32_t TPlayer::MsOfFrame(int64_t frame) const {
    return static_cast<int32_t>(std::min<int64_t>(frame * 1000 / rate_, INT32_MAX));
}

void TPlayer::Restart(int64_t frame) {
    const int64_t block = decoder_->BlockAlign();
    decoder_->Seek(frame * block);
    // The index comes from where the decoder actually ended up, not from the request, so Position
    // agrees with what will be heard.
    current_index_ = decoder_->Position() / block;
    // Emptying the buffer and clearing primed_ makes the next Fill refill here and reload current_
    // and next_; clearing ended_ lets Fill produce sound again.
    source_count_ = 0;
    cursor_ = 0;
    primed_ = false;
    last_ = false;
    copy_ = 0;
    phase_ = 0;
    ended_ = false;
}

bool TPlayer::Refill() {
    const KisoWaveFormat& format = decoder_->Format();
    const auto block = static_cast<size_t>(format.block_align);
    // 16-bit stereo is the frames' own layout: it is decoded straight into them.
    const bool stereo16 = format.bits_per_sample == 16 && format.channels == 2;
    source_.resize(kDecodeFrames);
    raw_.resize(stereo16 ? 0 : kDecodeFrames * block);
    void* into = stereo16 ? static_cast<void*>(source_.data()) : raw_.data();
    const size_t bytes = kDecodeFrames * block;
    size_t got = decoder_->Read(into, bytes);
    if (got == 0 && repeat_) {
        // The loop seam: the repeat position's frames follow the last frame in the same fill.
        decoder_->Seek(repeat_frame_ * static_cast<int64_t>(block));
        got = decoder_->Read(into, bytes);
    }
    const size_t frames = got / block;
    // Counting back from the decoder's position gives the number of source_[0], even after the
    // seek at the loop seam.
    source_first_ =
        decoder_->Position() / static_cast<int64_t>(block) - static_cast<int64_t>(frames);
    cursor_ = 0;
    source_count_ = frames;
    if (stereo16) return frames > 0;
    for (size_t i = 0; i < frames; ++i) {
        const uint8_t* at = raw_.data() + i * block;
        int16_t samples[2] = {0, 0};
        for (size_t c = 0; c < format.channels; ++c) {
            // 8-bit samples are unsigned: 0 maps to -32,768, 128 to 0 and 255 to 32,512; 16-bit
            // samples are assembled little-endian from two bytes.
            samples[c] = format.bits_per_sample == 8
                             ? static_cast<int16_t>((at[c] - 128) * 256)
                             : static_cast<int16_t>(at[2 * c] | at[2 * c + 1] << 8);
        }
        source_[i] = {samples[0], format.channels == 2 ? samples[1] : samples[0]};
    }
    return frames > 0;
}

bool TPlayer::ReadFrame(TFrame& frame, int64_t& index) {
    if (cursor_ == source_count_ && !Refill()) return false;
    index = source_first_ + static_cast<int64_t>(cursor_);
    frame = source_[cursor_++];
    return true;
}

// 44,100 Hz sound goes out frame for frame, a run of decoded frames at a time.
int32_t TPlayer::CopyFrames(int16_t* frames, int32_t count) {
    int32_t out = 0;
    while (out < count) {
        if (cursor_ == source_count_ && !Refill()) {
            ended_ = true;
            current_index_ = decoder_->Size() / decoder_->BlockAlign();
            break;
        }
        const size_t n = std::min(static_cast<size_t>(count - out), source_count_ - cursor_);
        std::memcpy(frames + 2 * out, source_.data() + cursor_, n * sizeof(TFrame));
        cursor_ += n;
        out += static_cast<int32_t>(n);
        current_index_ = source_first_ + static_cast<int64_t>(cursor_);
    }
    return out;
}

bool TPlayer::Step() {
    if (copies_ > 0) {
        // With 2 copies, the first call after a frame returns true so it goes out again, and the
        // second reads the next frame.
        if (++copy_ < copies_) return true;
        copy_ = 0;
        return ReadFrame(current_, current_index_);
    }
    phase_ += step_;
    // Each whole unit moves one source frame on; a step of more than one unit can advance twice in
    // one call.
    while (phase_ >= kUnit) {
        phase_ -= kUnit;
        // current_ was already the last frame, so crossing past it ends the sound.
        if (last_) return false;
        current_ = next_;
        current_index_ = next_index_;
        if (!ReadFrame(next_, next_index_)) last_ = true;
    }
    return true;
}

int32_t TPlayer::Fill(int16_t* frames, int32_t count) {
    std::lock_guard guard(lock_);
    if (!playing_ || paused_ || ended_) return 0;
    if (copies_ == 1) {
        const int32_t out = CopyFrames(frames, count);
        gain_.Apply(frames, out);
        return out;
    }
    // The first Fill after Play or Restart loads current_, and next_ too when interpolating, which
    // needs two frames.
    if (!primed_) {
        if (!ReadFrame(current_, current_index_)) {
            ended_ = true;
            return 0;
        }
        if (copies_ == 0 && !ReadFrame(next_, next_index_)) last_ = true;
        primed_ = true;
    }
    int32_t out = 0;
    while (out < count) {
        TFrame frame = current_;
        if (copies_ == 0 && !last_) {
            // phase_ is below one unit here, so its top 16 fractional bits give a weight from 0 to
            // 65,535.
            const auto weight = static_cast<int64_t>(phase_ >> 16);
            // Example: current 1,000, next 2,000 and a phase of half a unit give weight 32,768 and
            // the value 1,500.
            frame.left =
                static_cast<int16_t>(current_.left + ((next_.left - current_.left) * weight >> 16));
            frame.right = static_cast<int16_t>(current_.right +
                                               ((next_.right - current_.right) * weight >> 16));
        }
        frames[2 * out] = frame.left;
        frames[2 * out + 1] = frame.right;
        ++out;
        if (!Step()) {
            ended_ = true;
            current_index_ = decoder_->Size() / decoder_->BlockAlign();
            break;
        }
    }
    gain_.Apply(frames, out);
    return out;
}

void TPlayer::Play() {
    std::lock_guard guard(lock_);
    // An ended sound restarts at 0, not at the repeat position.
    if (ended_) Restart(0);
    playing_ = true;
    paused_ = false;
}

void TPlayer::Pause() {
    std::lock_guard guard(lock_);
    paused_ = true;
}

bool TPlayer::IsPlaying() {
    std::lock_guard guard(lock_);
    return playing_ && !ended_;
}

bool TPlayer::IsPaused() {
    std::lock_guard guard(lock_);
    return paused_;
}

bool TPlayer::IsEnd() {
    std::lock_guard guard(lock_);
    return ended_;
}

int32_t TPlayer::Length() {
    std::lock_guard guard(lock_);
    return decoder_->LengthMs();
}

int32_t TPlayer::Position() {
    std::lock_guard guard(lock_);
    return MsOfFrame(current_index_);
}

void TPlayer::SetPosition(int32_t ms) {
    std::lock_guard guard(lock_);
    Restart(FrameOfMs(ms));
}

bool TPlayer::AutoRepeat() {
    std::lock_guard guard(lock_);
    return repeat_;
}

void TPlayer::SetAutoRepeat(bool repeat) {
    std::lock_guard guard(lock_);
    repeat_ = repeat;
}

int32_t TPlayer::RepeatPos() {
    std::lock_guard guard(lock_);
    return MsOfFrame(repeat_frame_);
}

void TPlayer::SetRepeatPos(int32_t ms) {
    std::lock_guard guard(lock_);
    // A repeat position at or past the end would loop on nothing: it repeats from the start.
    const int64_t frame = FrameOfMs(ms);
    repeat_frame_ = frame < decoder_->Size() / decoder_->BlockAlign() ? frame : 0;
}

int32_t TPlayer::Volume() {
    std::lock_guard guard(lock_);
    return gain_.Volume();
}

void TPlayer::SetVolume(int32_t volume) {
    std::lock_guard guard(lock_);
    gain_.Set(volume, gain_.Pan());
}

int32_t TPlayer::Pan() {
    std::lock_guard guard(lock_);
    return gain_.Pan();
}

void TPlayer::SetPan(int32_t pan) {
    std::lock_guard guard(lock_);
    gain_.Set(gain_.Volume(), pan);
}

}  // namespace kiso::media
