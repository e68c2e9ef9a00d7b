#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "medialib/bytesource.h"
#include "medialib/kisolib.h"

namespace kiso::media {

// Decoded sound as PCM bytes in the file's own layout (8-bit unsigned or 16-bit signed samples,
// 1 or 2 channels, interleaved), addressed by byte position. Positions and reads are whole
// blocks (frames). A stream that fails to read ends there.
class TPcmDecoder {
  public:
    virtual ~TPcmDecoder() = default;

    const KisoWaveFormat& Format() const { return format_; }
    int32_t BlockAlign() const { return format_.block_align; }
    // The decoded size in bytes.
    int64_t Size() const { return size_; }
    int64_t Position() const { return position_; }
    // The decoded length in milliseconds.
    int32_t LengthMs() const;

    // Up to `count` bytes (rounded down to whole blocks); fewer only at the end.
    size_t Read(void* buffer, size_t count);
    // Clamped into 0 ... Size() and aligned down to a block; returns the new position.
    int64_t Seek(int64_t position);

  protected:
    TPcmDecoder() = default;
    void SetFormat(int32_t channels, int32_t rate, int32_t bits, int64_t frames);
    // Whole blocks only; 0 at the end or on a failure.
    virtual size_t ReadBlocks(uint8_t* buffer, size_t count) = 0;
    // A block-aligned position inside the data; false when the source cannot get there.
    virtual bool SeekTo(int64_t position) = 0;

  private:
    KisoWaveFormat format_{};
    int64_t size_ = 0;
    int64_t position_ = 0;
};

// The decoder of a media file by its first bytes: "OggS" Ogg Vorbis, "RIFF" WAVE, anything else
// through FFmpeg's audio decoders. nullptr when the file is none of them, cannot be decoded, or
// claims a rate above 384 kHz.
std::unique_ptr<TPcmDecoder> OpenPcmDecoder(std::unique_ptr<TByteSource> source);

std::unique_ptr<TPcmDecoder> OpenOggDecoder(std::unique_ptr<TByteSource> source);
std::unique_ptr<TPcmDecoder> OpenWavDecoder(std::unique_ptr<TByteSource> source);
std::unique_ptr<TPcmDecoder> OpenFfmpegDecoder(std::unique_ptr<TByteSource> source);

}  // namespace kiso::media
