/*
 * Decodes Ogg Vorbis from a TByteSource by giving libvorbisfile read, seek and tell callbacks over
 * that source. Open accepts only mono or stereo streams with a positive rate and a known total
 * length, then records a 16-bit layout in the base class. The base class's Read and Seek call
 * ReadBlocks and SeekTo. These turn byte positions into ov_read bytes and ov_pcm_seek frames.
 */
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>

#include "medialib/pcmdecoder.h"

namespace kiso::media {
namespace {

// Ogg Vorbis through libvorbisfile, 16-bit little-endian samples; seeks are exact to the sample
// (ov_pcm_seek), so a loop starts exactly where it should.
class TOggDecoder final : public TPcmDecoder {
  public:
    static std::unique_ptr<TOggDecoder> Open(std::unique_ptr<TByteSource> source) {
        auto decoder = std::unique_ptr<TOggDecoder>(new TOggDecoder(std::move(source)));
        // The close callback is left null because source_ owns the source, so ov_clear does not
        // close it.
        const ov_callbacks callbacks{&ReadCallback, &SeekCallback, nullptr, &TellCallback};
        if (ov_open_callbacks(decoder->source_.get(), &decoder->file_, nullptr, 0, callbacks) !=
            0) {
            return nullptr;
        }
        // This is set as soon as the file is open, so that the early returns below still run
        // ov_clear in the destructor.
        decoder->open_ = true;
        const vorbis_info* info = ov_info(&decoder->file_, -1);
        // The total in frames for the whole chain. It is negative for an unseekable stream or on
        // error, and such streams are rejected.
        const ogg_int64_t frames = ov_pcm_total(&decoder->file_, -1);
        if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0 || frames < 0) {
            return nullptr;
        }
        // Remembers the first section's channel count, which ReadBlocks compares against every
        // later section.
        decoder->channels_ = info->channels;
        decoder->SetFormat(info->channels, static_cast<int32_t>(info->rate), 16, frames);
        return decoder;
    }
    ~TOggDecoder() override {
        if (open_) ov_clear(&file_);
    }

  protected:
    size_t ReadBlocks(uint8_t* buffer, size_t count) override {
        size_t done = 0;
        while (done < count) {
            int section = 0;
            // The arguments are little-endian (0), 2-byte words and signed (1). Each call is
            // capped at 1 MiB because the length parameter is an int. ov_read may return less than
            // asked, hence the loop.
            const long got = ov_read(&file_, reinterpret_cast<char*>(buffer + done),
                                     static_cast<int>(std::min<size_t>(count - done, 1 << 20)), 0,
                                     2, 1, &section);
            // A chained stream whose later part has another layout cannot go on.
            const vorbis_info* info = ov_info(&file_, section);
            // Zero is the end and a negative value is an error such as a hole. Either one ends the
            // data here.
            if (got <= 0 || !info || info->channels != channels_) break;
            done += static_cast<size_t>(got);
        }
        return done;
    }
    bool SeekTo(int64_t position) override {
        // Turns the byte position into frames. For example, byte 8000 with 4-byte blocks is frame
        // 2000.
        return ov_pcm_seek(&file_, position / BlockAlign()) == 0;
    }

  private:
    explicit TOggDecoder(std::unique_ptr<TByteSource> source) : source_(std::move(source)) {}

    static size_t ReadCallback(void* buffer, size_t size, size_t count, void* user) {
        if (size == 0) return 0;
        // Answers in whole elements of `size`: 10 bytes read with size 4 answers 2.
        return static_cast<TByteSource*>(user)->Read(buffer, size * count) / size;
    }
    static int SeekCallback(void* user, ogg_int64_t offset, int whence) {
        auto* source = static_cast<TByteSource*>(user);
        // SEEK_SET counts from 0, SEEK_CUR from the current position and SEEK_END from the size.
        const int64_t base = whence == SEEK_CUR   ? source->Position()
                             : whence == SEEK_END ? source->Size()
                                                  : 0;
        const int64_t target = base + offset;
        // Succeeds only when the source lands exactly on the target. A source that stops short at
        // its end reports failure.
        return source->Seek(target) == target ? 0 : -1;
    }
    static long TellCallback(void* user) {
        return static_cast<long>(static_cast<TByteSource*>(user)->Position());
    }

    std::unique_ptr<TByteSource> source_;
    OggVorbis_File file_{};
    bool open_ = false;
    int channels_ = 0;
};

}  // namespace

std::unique_ptr<TPcmDecoder> OpenOggDecoder(std::unique_ptr<TByteSource> source) {
    return TOggDecoder::Open(std::move(source));
}

}  // namespace kiso::media
