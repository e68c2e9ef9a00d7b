extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

#include "medialib/ffinput.h"
#include "medialib/pcmdecoder.h"

namespace kiso::media {
namespace {

struct TResamplerFree {
    // swr_free takes the pointer's address, so this deleter lets a unique_ptr own the resampler.
    void operator()(SwrContext* context) const { swr_free(&context); }
};

// Windows Media audio and whatever else FFmpeg decodes: 16-bit samples at the file's rate, mono
// stays mono and everything wider becomes stereo.
class TFfmpegDecoder final : public TPcmDecoder {
  public:
    static std::unique_ptr<TFfmpegDecoder> Open(std::unique_ptr<TByteSource> source) {
        // The constructor is private, so Open is the only way to make a decoder. It returns
        // nullptr when the input cannot be opened or no usable audio stream is found.
        auto decoder = std::unique_ptr<TFfmpegDecoder>(new TFfmpegDecoder());
        decoder->input_ = TFfmpegInput::Open(std::move(source));
        return decoder->input_ && decoder->Init() ? std::move(decoder) : nullptr;
    }

  protected:
    size_t ReadBlocks(uint8_t* buffer, size_t count) override {
        size_t done = 0;
        while (done < count) {
            // Once the decoded bytes are all handed out, the next frame is decoded. At the end of
            // the stream or on a failure the read stops short.
            if (taken_ == pending_.size() && !DecodeMore()) break;
            const size_t n = std::min(count - done, pending_.size() - taken_);
            std::memcpy(buffer + done, pending_.data() + taken_, n);
            taken_ += n;
            done += n;
        }
        return done;
    }

    bool SeekTo(int64_t position) override {
        // The byte position becomes a frame index and then a time stamp in the stream's time base:
        // frame 44,100 at 44,100 Hz in a 1/1000 time base is 1000.
        const int64_t frame = position / BlockAlign();
        const int64_t stamp = av_rescale_q(frame, AVRational{1, rate_}, stream_->time_base);
        // A backward seek lands at or before the target, and Convert drops the frames before it
        // through align_to_.
        if (av_seek_frame(input_->Format(), stream_->index, stamp, AVSEEK_FLAG_BACKWARD) < 0) {
            return false;
        }
        // Flushing drops output decoded before the seek. Resetting flushed_ lets decoding continue
        // after a seek made at the end.
        avcodec_flush_buffers(codec_.get());
        pending_.clear();
        taken_ = 0;
        flushed_ = false;
        align_to_ = frame;
        return true;
    }

  private:
    bool Init() {
        AVFormatContext* format = input_->Format();
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index < 0) return false;
        stream_ = format->streams[index];
        codec_ = OpenStreamDecoder(*stream_);
        if (!codec_ || codec_->sample_rate <= 0 || codec_->ch_layout.nb_channels <= 0) {
            return false;
        }
        rate_ = codec_->sample_rate;
        // Sources with more than two channels are downmixed to stereo by the resampler; only the
        // layout and sample format change, not the rate.
        const int channels = codec_->ch_layout.nb_channels >= 2 ? 2 : 1;
        AVChannelLayout out_layout;
        av_channel_layout_default(&out_layout, channels);
        SwrContext* resampler = nullptr;
        if (swr_alloc_set_opts2(&resampler, &out_layout, AV_SAMPLE_FMT_S16, rate_,
                                &codec_->ch_layout, codec_->sample_fmt, rate_, 0, nullptr) < 0) {
            return false;
        }
        resampler_.reset(resampler);
        // The context is owned before swr_init, so it is freed on failure too.
        if (swr_init(resampler) < 0) return false;
        const int64_t frames = Frames(*format);
        // A stream with no known duration is refused, since the decoder's size is set in frames.
        if (frames <= 0) return false;
        SetFormat(channels, rate_, 16, frames);
        return true;
    }

    int64_t Frames(const AVFormatContext& format) const {
        if (stream_->duration > 0) {
            // The stream duration is in the stream's time base, and the format duration is in
            // AV_TIME_BASE microseconds: 2,500,000 at 22,050 Hz gives 55,125 frames.
            return av_rescale_q(stream_->duration, stream_->time_base, AVRational{1, rate_});
        }
        if (format.duration > 0) return av_rescale(format.duration, rate_, AV_TIME_BASE);
        return 0;
    }

    // Decodes the next frame of the stream into pending_; false at the end or on a failure.
    bool DecodeMore() {
        pending_.clear();
        taken_ = 0;
        while (true) {
            // Frames the decoder already holds are taken first; EAGAIN means it needs another
            // packet.
            const int received = avcodec_receive_frame(codec_.get(), frame_.get());
            if (received == 0) {
                Convert();
                av_frame_unref(frame_.get());
                // A frame that converts to nothing, such as one dropped entirely after a seek, is
                // skipped and decoding continues.
                if (!pending_.empty()) return true;
                continue;
            }
            // Once flushed, EAGAIN cannot be answered with more input; that and any other error
            // end the stream.
            if (received != AVERROR(EAGAIN) || flushed_) return false;
            if (!SendNextPacket()) return false;
        }
    }

    bool SendNextPacket() {
        while (av_read_frame(input_->Format(), packet_.get()) >= 0) {
            const bool ours = packet_->stream_index == stream_->index;
            // Packets of other streams are read and discarded.
            const int sent = ours ? avcodec_send_packet(codec_.get(), packet_.get()) : 0;
            av_packet_unref(packet_.get());
            // A damaged packet (AVERROR_INVALIDDATA) does not end the stream; the decoder is
            // simply asked again.
            if (ours) return sent == 0 || sent == AVERROR_INVALIDDATA;
        }
        // At the end of the file a null packet drains the decoder of the frames it still holds,
        // and flushed_ stops any further sends.
        flushed_ = true;
        return avcodec_send_packet(codec_.get(), nullptr) == 0;
    }

    void Convert() {
        // This is the most output frames this input can produce, including samples still buffered
        // in the resampler.
        const int capacity = swr_get_out_samples(resampler_.get(), frame_->nb_samples);
        if (capacity <= 0) return;
        std::vector<uint8_t> out(static_cast<size_t>(capacity) * static_cast<size_t>(BlockAlign()));
        // Packed S16 output has a single plane.
        uint8_t* planes[1] = {out.data()};
        const int got =
            swr_convert(resampler_.get(), planes, capacity,
                        const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
        if (got <= 0) return;
        out.resize(static_cast<size_t>(got) * static_cast<size_t>(BlockAlign()));
        size_t skip = 0;
        if (align_to_ >= 0) {
            // After a seek the decoder starts at a packet before the target: drop up to it.
            const int64_t stamp = frame_->best_effort_timestamp;
            // A frame with no time stamp is taken to start at the target, so nothing is dropped
            // from it.
            const int64_t first = stamp == AV_NOPTS_VALUE
                                      ? align_to_
                                      : av_rescale_q(stamp, stream_->time_base, {1, rate_});
            // Example: target 1000, frame starting at 800, got 512 gives before 200, so 800 bytes
            // of 16-bit stereo are dropped and alignment ends. A frame wholly before the target is
            // dropped whole, and align_to_ is kept.
            const int64_t before = std::clamp<int64_t>(align_to_ - first, 0, got);
            skip = static_cast<size_t>(before) * static_cast<size_t>(BlockAlign());
            if (before < got) align_to_ = -1;
        }
        pending_.insert(pending_.end(), out.begin() + static_cast<ptrdiff_t>(skip), out.end());
    }

    TFfmpegDecoder() : frame_(av_frame_alloc()), packet_(av_packet_alloc()) {}

    std::unique_ptr<TFfmpegInput> input_;
    AVStream* stream_ = nullptr;
    TCodecContext codec_;
    std::unique_ptr<SwrContext, TResamplerFree> resampler_;
    TFrame frame_;
    TPacket packet_;
    int rate_ = 0;
    bool flushed_ = false;
    // Holds the frame a seek aimed at until output reaches it; otherwise it is -1.
    int64_t align_to_ = -1;
    std::vector<uint8_t> pending_;  // decoded, handed out up to taken_
    size_t taken_ = 0;
};

}  // namespace

std::unique_ptr<TPcmDecoder> OpenFfmpegDecoder(std::unique_ptr<TByteSource> source) {
    return TFfmpegDecoder::Open(std::move(source));
}

}  // namespace kiso::media
