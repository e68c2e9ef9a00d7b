/*
 * Decodes one video file with FFmpeg for two pullers that share one demuxer. The sound output's
 * Fill decodes the sound track, resamples it to 44,100 Hz stereo and advances the clock by every
 * frame it is asked for. NeedPaint decodes pictures up to that clock and converts the one due to
 * BGR0. ReadPacketFor routes each packet it reads into its stream's queue, so whichever side reads
 * ahead leaves the other's packets waiting. Each decoder drains with a null packet at the file's
 * end and then stays done until Restart seeks, flushes and resets the clock.
 */
#include "medialib/videoplayer.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

namespace kiso::media {
namespace {

// ClockMs turns pulled frames into milliseconds at this rate, and the resampler targets it.
constexpr int32_t kOutputRate = 44100;
// Pictures larger than this are refused rather than allocated.
constexpr int kMaxSide = 8192;
// Packets of the stream nobody is reading yet (a video not drawn) are dropped past this.
constexpr size_t kMaxQueued = 1024;

// Dropping the oldest bounds a queue: the 1,025th packet pushes out the first.
void Queue(std::deque<TPacket>& queue, TPacket packet) {
    if (queue.size() >= kMaxQueued) queue.pop_front();
    queue.push_back(std::move(packet));
}

}  // namespace

std::unique_ptr<TVideoPlayer> TVideoPlayer::Open(std::unique_ptr<TByteSource> source) {
    auto player = std::unique_ptr<TVideoPlayer>(new TVideoPlayer());
    return player->Init(std::move(source)) ? std::move(player) : nullptr;
}

TVideoPlayer::~TVideoPlayer() {
    sws_freeContext(scaler_);
    swr_free(&resampler_);
}

bool TVideoPlayer::Init(std::unique_ptr<TByteSource> source) {
    input_ = TFfmpegInput::Open(std::move(source));
    if (!input_) return false;
    AVFormatContext* format = input_->Format();
    video_index_ = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video_index_ < 0) return false;
    video_codec_ = OpenStreamDecoder(*format->streams[video_index_]);
    if (!video_codec_ || video_codec_->width <= 0 || video_codec_->height <= 0 ||
        video_codec_->width > kMaxSide || video_codec_->height > kMaxSide) {
        return false;
    }
    // Passing video_index_ as the related stream asks FFmpeg for the audio that belongs to that
    // video.
    audio_index_ = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, video_index_, nullptr, 0);
    if (audio_index_ >= 0) audio_codec_ = OpenStreamDecoder(*format->streams[audio_index_]);
    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    if (!audio_codec_ || audio_codec_->sample_rate <= 0 ||
        swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, kOutputRate,
                            &audio_codec_->ch_layout, audio_codec_->sample_fmt,
                            audio_codec_->sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler_) < 0) {
        // Any audio failure leaves the player video-only: no audio packets are queued and Fill
        // gives silence.
        audio_index_ = -1;
    }
    // duration is in AV_TIME_BASE units (microseconds); 0 means unknown, which disables the end
    // check in Fill and makes SetPosition clamp every position to 0.
    length_ms_ = format->duration > 0 ? format->duration / 1000 : 0;
    decoded_.reset(av_frame_alloc());
    sound_frame_.reset(av_frame_alloc());
    frame_.width = video_codec_->width;
    frame_.height = video_codec_->height;
    // Four bytes per pixel: a width of 640 gives a 2,560-byte pitch.
    frame_.pitch = video_codec_->width * 4;
    return decoded_ && sound_frame_;
}

bool TVideoPlayer::ReadPacketFor(int stream) {
    while (!demuxed_all_) {
        TPacket packet(av_packet_alloc());
        // A read error counts as the end of the file; demuxed_all_ stays set until Restart.
        if (!packet || av_read_frame(input_->Format(), packet.get()) < 0) {
            demuxed_all_ = true;
            break;
        }
        const int index = packet->stream_index;
        // Packets of streams that are neither the video nor the audio are read and not kept.
        if (index == video_index_) Queue(video_packets_, std::move(packet));
        if (index == audio_index_) Queue(audio_packets_, std::move(packet));
        if (index == stream) return true;
    }
    return false;
}

// The next picture of the stream into decoded_; false when there are no more.
bool TVideoPlayer::DecodePicture() {
    // On EAGAIN the next queued packet is fed, and more are read when the queue is empty; at the
    // file's end a null packet is sent once to drain delayed pictures. Once drained, or on any
    // other error, video_done_ stays set until Restart.
    while (!video_done_) {
        const int received = avcodec_receive_frame(video_codec_.get(), decoded_.get());
        if (received == 0) return true;
        if (received != AVERROR(EAGAIN)) break;
        if (video_packets_.empty() && !ReadPacketFor(video_index_)) {
            if (video_flushed_) break;
            video_flushed_ = true;
            avcodec_send_packet(video_codec_.get(), nullptr);
            continue;
        }
        avcodec_send_packet(video_codec_.get(), video_packets_.front().get());
        video_packets_.pop_front();
    }
    video_done_ = true;
    return false;
}

void TVideoPlayer::ShowPicture(const AVFrame& picture) {
    // Pictures whose size differs from the one Init took from the codec are skipped, since the
    // pitch and buffer were sized for it.
    if (picture.width != frame_.width || picture.height != frame_.height) return;
    // The size in and out is the same with point sampling, so only the pixel format changes, and
    // the cached context is reused while that stays the same.
    scaler_ = sws_getCachedContext(
        scaler_, picture.width, picture.height, static_cast<AVPixelFormat>(picture.format),
        picture.width, picture.height, AV_PIX_FMT_BGR0, SWS_POINT, nullptr, nullptr, nullptr);
    if (!scaler_) return;
    // Example: 640 by 480 gives 2,560 × 480 = 1,228,800 bytes.
    pixels_.resize(static_cast<size_t>(frame_.pitch) * static_cast<size_t>(frame_.height));
    uint8_t* planes[1] = {pixels_.data()};
    const int pitches[1] = {frame_.pitch};
    sws_scale(scaler_, picture.data, picture.linesize, 0, picture.height, planes, pitches);
    // The fourth byte of a pixel is always 0.
    for (size_t i = 3; i < pixels_.size(); i += 4)
        pixels_[i] = 0;
    frame_.pixels = pixels_.data();
    frame_new_ = true;
}

bool TVideoPlayer::NeedPaint() {
    std::lock_guard guard(lock_);
    const AVFormatContext& format = *input_->Format();
    const AVStream& stream = *format.streams[video_index_];
    // Times count from the file's start, the sound's and the pictures' alike.
    const int64_t start = format.start_time == AV_NOPTS_VALUE
                              ? 0
                              : av_rescale_q(format.start_time, AV_TIME_BASE_Q, stream.time_base);
    const int64_t now = ClockMs();
    // The last picture due now is shown; the ones before it are passed over.
    bool due = false;
    TFrame shown(av_frame_alloc());
    while (shown && !video_done_) {
        // An empty decoded_ has format -1; otherwise it still holds the future picture left over
        // from the last call.
        if (decoded_->format < 0 && !DecodePicture()) break;
        const int64_t stamp = decoded_->best_effort_timestamp;
        // A picture without a stamp counts as due now. Example: time base 1/90,000, start 0 and a
        // stamp of 180,000 give 2,000 ms.
        const int64_t ms = stamp == AV_NOPTS_VALUE
                               ? now
                               : av_rescale_q(stamp - start, stream.time_base, AVRational{1, 1000});
        // The very first picture is taken even when early, so something is shown before its time;
        // a later future picture waits in decoded_.
        if (ms > now && (due || frame_.pixels)) break;
        av_frame_unref(shown.get());
        av_frame_move_ref(shown.get(), decoded_.get());
        due = true;
    }
    if (due) ShowPicture(*shown);
    // Stays true until Frame is called, even when no newer picture was shown.
    return frame_new_;
}

const KisoVideoFrame* TVideoPlayer::Frame() {
    std::lock_guard guard(lock_);
    frame_new_ = false;
    // The pointer is to the player's own frame_, whose pixels later pictures overwrite in place.
    return frame_.pixels ? &frame_ : nullptr;
}

int32_t TVideoPlayer::DecodeSound(int16_t* frames, int32_t count) {
    int32_t done = 0;
    while (done < count && !audio_done_) {
        // sound_ holds interleaved left/right samples and sound_taken_ counts samples used, so two
        // samples make one frame of four bytes.
        const size_t available = (sound_.size() - sound_taken_) / 2;
        if (available > 0) {
            const size_t n = std::min<size_t>(available, static_cast<size_t>(count - done));
            std::memcpy(frames + 2 * done, sound_.data() + sound_taken_, n * 4);
            sound_taken_ += 2 * n;
            done += static_cast<int32_t>(n);
            continue;
        }
        const int received = avcodec_receive_frame(audio_codec_.get(), sound_frame_.get());
        if (received == 0) {
            // An upper bound for the output in frames; the buffer holds two samples per frame and
            // is cut back to what swr_convert produced.
            const int capacity = swr_get_out_samples(resampler_, sound_frame_->nb_samples);
            sound_.assign(static_cast<size_t>(std::max(capacity, 0)) * 2, 0);
            uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(sound_.data())};
            const int got = swr_convert(resampler_, planes, capacity,
                                        const_cast<const uint8_t**>(sound_frame_->extended_data),
                                        sound_frame_->nb_samples);
            sound_.resize(static_cast<size_t>(std::max(got, 0)) * 2);
            sound_taken_ = 0;
            av_frame_unref(sound_frame_.get());
            continue;
        }
        if (received != AVERROR(EAGAIN)) break;
        if (audio_packets_.empty() && !ReadPacketFor(audio_index_)) {
            if (audio_flushed_) break;
            audio_flushed_ = true;
            avcodec_send_packet(audio_codec_.get(), nullptr);
            continue;
        }
        avcodec_send_packet(audio_codec_.get(), audio_packets_.front().get());
        audio_packets_.pop_front();
    }
    // Short output means the track is over, and it stays over until Restart.
    if (done < count) audio_done_ = true;
    return done;
}

int32_t TVideoPlayer::Fill(int16_t* frames, int32_t count) {
    std::lock_guard guard(lock_);
    if (!playing_ || paused_ || ended_) return 0;
    const int32_t sound = audio_index_ >= 0 ? DecodeSound(frames, count) : 0;
    // The rest of the request is silence: with 300 of 1,024 frames decoded, 724 frames (2,896
    // bytes) are zeroed.
    std::memset(frames + 2 * sound, 0, static_cast<size_t>(count - sound) * 4);
    gain_.Apply(frames, sound);
    // The whole request advances the clock: a 10,000 ms video ends once 441,000 frames have been
    // pulled since position 0.
    pulled_frames_ += count;
    if (length_ms_ > 0 && ClockMs() >= length_ms_) {
        if (repeat_) {
            Restart(0);
        } else {
            ended_ = true;
        }
    }
    return count;
}

int64_t TVideoPlayer::ClockMs() const {
    // Integer division truncates: 22,050 pulled frames add 500 ms.
    return base_ms_ + pulled_frames_ * 1000 / kOutputRate;
}

void TVideoPlayer::Restart(int64_t ms) {
    // Seeks in AV_TIME_BASE units to the keyframe at or before the target (1,500 ms is 1,500,000);
    // pictures between it and the target are then due at once, and NeedPaint shows only the last
    // of them.
    av_seek_frame(input_->Format(), -1, av_rescale(ms, AV_TIME_BASE, 1000), AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(video_codec_.get());
    if (audio_codec_) avcodec_flush_buffers(audio_codec_.get());
    // Dropping the queued packets and half-used buffers and clearing every done flag lets both
    // decoders start again from the seek.
    video_packets_.clear();
    audio_packets_.clear();
    av_frame_unref(decoded_.get());
    sound_.clear();
    sound_taken_ = 0;
    demuxed_all_ = video_flushed_ = video_done_ = audio_flushed_ = audio_done_ = false;
    // The clock restarts at the target; the last picture stays shown until a new one replaces it.
    base_ms_ = ms;
    pulled_frames_ = 0;
    ended_ = false;
}

void TVideoPlayer::Play() {
    std::lock_guard guard(lock_);
    if (ended_) Restart(0);
    playing_ = true;
    paused_ = false;
}

void TVideoPlayer::Pause() {
    std::lock_guard guard(lock_);
    paused_ = true;
}

bool TVideoPlayer::IsPlaying() {
    std::lock_guard guard(lock_);
    return playing_ && !ended_;
}

bool TVideoPlayer::IsPaused() {
    std::lock_guard guard(lock_);
    return paused_;
}

bool TVideoPlayer::IsEnd() {
    std::lock_guard guard(lock_);
    return ended_;
}

int32_t TVideoPlayer::Length() {
    std::lock_guard guard(lock_);
    return static_cast<int32_t>(std::min<int64_t>(length_ms_, INT32_MAX));
}

int32_t TVideoPlayer::Position() {
    std::lock_guard guard(lock_);
    // Capped at the length, which the clock can pass during the pull that ends the video.
    const int64_t clock = length_ms_ > 0 ? std::min(ClockMs(), length_ms_) : ClockMs();
    return static_cast<int32_t>(std::min<int64_t>(clock, INT32_MAX));
}

void TVideoPlayer::SetPosition(int32_t ms) {
    std::lock_guard guard(lock_);
    // Clamped to 0..length; a position equal to the length ends or repeats at the end of the next
    // Fill.
    Restart(std::clamp<int64_t>(ms, 0, length_ms_));
}

bool TVideoPlayer::AutoRepeat() {
    std::lock_guard guard(lock_);
    return repeat_;
}

void TVideoPlayer::SetAutoRepeat(bool repeat) {
    std::lock_guard guard(lock_);
    repeat_ = repeat;
}

int32_t TVideoPlayer::Volume() {
    std::lock_guard guard(lock_);
    return gain_.Volume();
}

void TVideoPlayer::SetVolume(int32_t volume) {
    std::lock_guard guard(lock_);
    gain_.Set(volume, gain_.Pan());
}

int32_t TVideoPlayer::Pan() {
    std::lock_guard guard(lock_);
    return gain_.Pan();
}

void TVideoPlayer::SetPan(int32_t pan) {
    std::lock_guard guard(lock_);
    gain_.Set(gain_.Volume(), pan);
}

int32_t TVideoPlayer::Width() {
    std::lock_guard guard(lock_);
    return frame_.width;
}

int32_t TVideoPlayer::Height() {
    std::lock_guard guard(lock_);
    return frame_.height;
}

bool TVideoPlayer::Visible() {
    std::lock_guard guard(lock_);
    return visible_;
}

void TVideoPlayer::SetVisible(bool visible) {
    std::lock_guard guard(lock_);
    visible_ = visible;
}

}  // namespace kiso::media
