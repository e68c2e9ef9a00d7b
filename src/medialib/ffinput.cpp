/*
 * Opens a TByteSource as an FFmpeg input through a custom AVIO context whose read and seek
 * callbacks forward to the source, and opens decoders for its streams. Open builds the IO and
 * format contexts, opens the input and probes the stream info, returning nullptr on any failure.
 * The destructor frees whatever was created, closing the format before freeing the IO context.
 * OpenStreamDecoder creates a single-threaded codec context from a stream's parameters.
 */
#include "medialib/ffinput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace kiso::media {
namespace {

constexpr int kIoBufferBytes = 32 * 1024;
// Enough to find the streams of any real file; garbage is given up on after this much.
constexpr int64_t kProbeBytes = 1 << 20;
// This is in AV_TIME_BASE units, so it is two seconds.
constexpr int64_t kAnalyzeMicroseconds = 2'000'000;

}  // namespace

std::unique_ptr<TFfmpegInput> TFfmpegInput::Open(std::unique_ptr<TByteSource> source) {
    if (!source) return nullptr;
    // FFmpeg's own complaints about damaged files are of no use to a player's user.
    av_log_set_level(AV_LOG_QUIET);
    auto input = std::unique_ptr<TFfmpegInput>(new TFfmpegInput(std::move(source)));
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    if (!buffer) return nullptr;
    input->io_ =
        avio_alloc_context(buffer, kIoBufferBytes, 0, input->source_.get(), &Read, nullptr, &Seek);
    if (!input->io_) {
        av_free(buffer);
        return nullptr;
    }
    input->format_ = avformat_alloc_context();
    // On this and later failures, destroying input frees io_ and its buffer.
    if (!input->format_) return nullptr;
    input->format_->pb = input->io_;
    // With custom IO, avformat_close_input leaves pb alone, so the destructor frees io_ itself.
    input->format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    input->format_->probesize = kProbeBytes;
    input->format_->max_analyze_duration = kAnalyzeMicroseconds;
    if (avformat_open_input(&input->format_, nullptr, nullptr, nullptr) < 0) {
        input->format_ = nullptr;  // freed by the failed open
        return nullptr;
    }
    if (avformat_find_stream_info(input->format_, nullptr) < 0) return nullptr;
    return input;
}

TFfmpegInput::~TFfmpegInput() {
    if (format_) avformat_close_input(&format_);
    if (io_) {
        // The buffer is freed through io_->buffer rather than the original pointer, since FFmpeg
        // may replace it.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

int TFfmpegInput::Read(void* user, uint8_t* buffer, int size) {
    if (size <= 0) return 0;
    const size_t got = static_cast<TByteSource*>(user)->Read(buffer, static_cast<size_t>(size));
    // An empty read is reported as AVERROR_EOF, because FFmpeg does not accept 0 as the end.
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

int64_t TFfmpegInput::Seek(void* user, int64_t offset, int whence) {
    auto* source = static_cast<TByteSource*>(user);
    // AVSEEK_FORCE is masked off, and AVSEEK_SIZE asks for the size without moving.
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return source->Size();
        case SEEK_SET:
            return source->Seek(offset);
        case SEEK_CUR:
            return source->Seek(source->Position() + offset);
        case SEEK_END:
            return source->Seek(source->Size() + offset);
        default:
            // Any other whence fails with -1.
            return -1;
    }
}

TCodecContext OpenStreamDecoder(const AVStream& stream) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec) return nullptr;
    TCodecContext context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream.codecpar) < 0) {
        return nullptr;
    }
    // Decoding uses a single thread.
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
    return context;
}

}  // namespace kiso::media
