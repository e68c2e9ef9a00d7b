#pragma once

#include <cstdint>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "medialib/bytesource.h"

namespace kiso::media {

// An FFmpeg demuxer reading a TByteSource through an AVIOContext. Opening probes a bounded
// amount of data, so arbitrary bytes fail quickly instead of being searched at length.
class TFfmpegInput {
  public:
    // nullptr when FFmpeg recognises no container in the bytes.
    static std::unique_ptr<TFfmpegInput> Open(std::unique_ptr<TByteSource> source);
    ~TFfmpegInput();
    TFfmpegInput(const TFfmpegInput&) = delete;
    TFfmpegInput& operator=(const TFfmpegInput&) = delete;

    AVFormatContext* Format() const { return format_; }

  private:
    explicit TFfmpegInput(std::unique_ptr<TByteSource> source) : source_(std::move(source)) {}
    static int Read(void* user, uint8_t* buffer, int size);
    static int64_t Seek(void* user, int64_t offset, int whence);

    std::unique_ptr<TByteSource> source_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
};

// A decoder context for one stream, opened; nullptr when FFmpeg has no decoder for it.
struct TCodecContextFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using TCodecContext = std::unique_ptr<AVCodecContext, TCodecContextFree>;
TCodecContext OpenStreamDecoder(const AVStream& stream);

struct TFrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using TFrame = std::unique_ptr<AVFrame, TFrameFree>;
struct TPacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using TPacket = std::unique_ptr<AVPacket, TPacketFree>;

}  // namespace kiso::media
