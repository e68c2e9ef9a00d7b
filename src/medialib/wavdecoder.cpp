/*
 * Opens a WAV file as a PCM decoder. OpenWavDecoder parses the RIFF header first. Plain 8- or
 * 16-bit PCM with one or two channels is served as raw bytes straight from the data chunk. Every
 * other layout is rewound and handed to libsndfile, which reads the same byte source through a
 * shared virtual I/O table and delivers 16-bit samples. Both decoders own their byte source and
 * implement ReadBlocks and SeekTo in bytes, after SetFormat has given the base class the channels,
 * rate, bit depth and frame count.
 */
#include <sndfile.h>

#include "medialib/pcmdecoder.h"
#include "medialib/wavheader.h"

namespace kiso::media {
namespace {

// 8- or 16-bit PCM straight from the data chunk.
class TPlainWavDecoder final : public TPcmDecoder {
  public:
    TPlainWavDecoder(std::unique_ptr<TByteSource> source, const TWavHeader& header)
        : source_(std::move(source)), data_offset_(header.data_offset) {
        // The frame count is data bytes over block size, which divides evenly because
        // ReadWavHeader cut data_size to whole blocks and rejected a zero block_align; 4000 bytes
        // of 16-bit stereo (block 4) give 1000 frames.
        SetFormat(header.channels, static_cast<int32_t>(header.samples_per_second),
                  header.bits_per_sample, header.data_size / header.block_align);
        // ReadBlocks reads from wherever the source stands, so it must start at the first sample
        // byte.
        source_->Seek(data_offset_);
    }

  protected:
    // count and the result are byte counts, passed through to the source unchanged.
    size_t ReadBlocks(uint8_t* buffer, size_t count) override {
        return source_->Read(buffer, count);
    }
    bool SeekTo(int64_t position) override {
        // position is a byte offset inside the data chunk; the seek counts only if the source
        // lands exactly on data_offset_ + position.
        return source_->Seek(data_offset_ + position) == data_offset_ + position;
    }

  private:
    std::unique_ptr<TByteSource> source_;
    int64_t data_offset_;
};

// Everything else libsndfile reads (24/32-bit and float PCM, ADPCM, ...), as 16-bit samples.
class TSndfileDecoder final : public TPcmDecoder {
  public:
    // The decoder is allocated before sf_open_virtual so that source_ has its final address when
    // it is passed as libsndfile's user pointer. Returns nullptr when libsndfile cannot open the
    // file, or when it reports a channel count outside 1..2 or a non-positive rate. The destructor
    // then closes any handle that was opened.
    static std::unique_ptr<TSndfileDecoder> Open(std::unique_ptr<TByteSource> source) {
        auto decoder = std::unique_ptr<TSndfileDecoder>(new TSndfileDecoder(std::move(source)));
        SF_INFO info{};
        decoder->file_ = sf_open_virtual(&Io(), SFM_READ, &info, decoder->source_.get());
        if (!decoder->file_ || info.channels < 1 || info.channels > 2 || info.samplerate <= 0) {
            return nullptr;
        }
        // The bit depth is 16 because ReadBlocks always decodes through sf_readf_short, whatever
        // the file stores.
        decoder->SetFormat(info.channels, info.samplerate, 16, info.frames);
        return decoder;
    }
    ~TSndfileDecoder() override {
        if (file_) sf_close(file_);
    }

  protected:
    size_t ReadBlocks(uint8_t* buffer, size_t count) override {
        // Bytes become whole frames; a remainder smaller than one block is not read. For 16-bit
        // stereo (4-byte blocks), 4098 bytes ask for 1024 frames.
        const auto frames = static_cast<sf_count_t>(count / static_cast<size_t>(BlockAlign()));
        const sf_count_t got = sf_readf_short(file_, reinterpret_cast<short*>(buffer), frames);
        // A zero or negative frame count from libsndfile reads as 0 bytes; otherwise frames are
        // turned back into bytes.
        return got > 0 ? static_cast<size_t>(got) * static_cast<size_t>(BlockAlign()) : 0;
    }
    bool SeekTo(int64_t position) override {
        // The byte position becomes a frame index; sf_seek returns a negative value on failure.
        return sf_seek(file_, position / BlockAlign(), SEEK_SET) >= 0;
    }

  private:
    explicit TSndfileDecoder(std::unique_ptr<TByteSource> source) : source_(std::move(source)) {}

    // user is the TByteSource pointer given to sf_open_virtual in Open.
    static TByteSource& From(void* user) { return *static_cast<TByteSource*>(user); }
    // One static table serves every decoder. Per-file state travels only through the user pointer.
    // The entries are length, seek, read, write and tell; the write entry reports 0 bytes.
    static SF_VIRTUAL_IO& Io() {
        static SF_VIRTUAL_IO io{[](void* user) -> sf_count_t { return From(user).Size(); },
                                [](sf_count_t offset, int whence, void* user) -> sf_count_t {
                                    TByteSource& s = From(user);
                                    // libsndfile's whence is turned into an absolute offset before
                                    // it is passed to the source.
                                    const int64_t base = whence == SEEK_CUR   ? s.Position()
                                                         : whence == SEEK_END ? s.Size()
                                                                              : 0;
                                    return s.Seek(base + offset);
                                },
                                [](void* buffer, sf_count_t count, void* user) -> sf_count_t {
                                    return count <= 0 ? 0
                                                      : static_cast<sf_count_t>(From(user).Read(
                                                            buffer, static_cast<size_t>(count)));
                                },
                                [](const void*, sf_count_t, void*) -> sf_count_t { return 0; },
                                [](void* user) -> sf_count_t { return From(user).Position(); }};
        return io;
    }

    std::unique_ptr<TByteSource> source_;
    SNDFILE* file_ = nullptr;
};

}  // namespace

std::unique_ptr<TPcmDecoder> OpenWavDecoder(std::unique_ptr<TByteSource> source) {
    const std::optional<TWavHeader> header = ReadWavHeader(*source);
    if (!header) return nullptr;
    if (IsPlainPcm(*header)) return std::make_unique<TPlainWavDecoder>(std::move(source), *header);
    // ReadWavHeader left the source somewhere among the chunks; libsndfile parses the header
    // itself, so it needs the stream at 0.
    source->Seek(0);
    return TSndfileDecoder::Open(std::move(source));
}

}  // namespace kiso::media
