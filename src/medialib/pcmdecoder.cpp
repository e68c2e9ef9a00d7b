/*
 * Base of the PCM decoders. SetFormat fixes the block layout and the byte size. Read and Seek keep
 * position_ block-aligned inside 0 ... size_ and pass the actual work to a subclass's ReadBlocks
 * and SeekTo. OpenPcmDecoder picks the subclass from the first four bytes and then rejects
 * excessive rates.
 */
#include "medialib/pcmdecoder.h"

#include <algorithm>
#include <cstring>

namespace kiso::media {

int32_t TPcmDecoder::LengthMs() const {
    // Bytes per second. A zero block size or rate gives 0 ms instead of dividing by zero.
    const int64_t per_second = int64_t{format_.block_align} * format_.samples_per_second;
    if (per_second <= 0) return 0;
    // For example, 1,764,000 bytes of 16-bit stereo at 44,100 Hz (176,400 bytes a second) gives
    // 10,000 ms.
    return static_cast<int32_t>(std::min<int64_t>(size_ * 1000 / per_second, INT32_MAX));
}

void TPcmDecoder::SetFormat(int32_t channels, int32_t rate, int32_t bits, int64_t frames) {
    format_.format_tag = 1;
    format_.channels = static_cast<uint16_t>(channels);
    format_.samples_per_second = static_cast<uint32_t>(rate);
    format_.bits_per_sample = static_cast<uint16_t>(bits);
    // A block is one frame: 16-bit stereo gives 4 bytes and 8-bit mono gives 1.
    format_.block_align = static_cast<uint16_t>(channels * bits / 8);
    format_.average_bytes_per_second = format_.block_align * format_.samples_per_second;
    // A negative frame count gives size 0.
    size_ = std::max<int64_t>(0, frames) * format_.block_align;
}

size_t TPcmDecoder::Read(void* buffer, size_t count) {
    const auto block = static_cast<size_t>(BlockAlign());
    if (block == 0) return 0;
    // Limited to the bytes left and rounded down to whole blocks. With block 4, asking 10 with 100
    // left gives 8, and asking 10 with 6 left gives 4.
    count = std::min<int64_t>(count, size_ - position_) / block * block;
    if (count == 0) return 0;
    // A partial block from the subclass is not counted, so position_ stays aligned.
    const size_t got = ReadBlocks(static_cast<uint8_t*>(buffer), count) / block * block;
    position_ += static_cast<int64_t>(got);
    return got;
}

int64_t TPcmDecoder::Seek(int64_t position) {
    const int64_t block = BlockAlign();
    if (block == 0) return 0;
    // With block 4, position 10 becomes 8 and -5 becomes 0. Anything past the size becomes the
    // size rounded down.
    position = std::clamp<int64_t>(position, 0, size_) / block * block;
    // SeekTo is skipped when already there. On failure the old position stays and is returned.
    if (position != position_ && SeekTo(position)) position_ = position;
    return position_;
}

namespace {

// Rates above any real sound's would make every output frame pass over thousands of samples.
constexpr uint32_t kMaxRate = 384000;

std::unique_ptr<TPcmDecoder> OpenByMagic(std::unique_ptr<TByteSource> source) {
    char magic[4] = {};
    // The peek starts at 0 and rewinds afterwards, so the chosen decoder reads from the start.
    source->Seek(0);
    const size_t got = source->Read(magic, sizeof magic);
    source->Seek(0);
    if (got == 4 && std::memcmp(magic, "OggS", 4) == 0) return OpenOggDecoder(std::move(source));
    if (got == 4 && std::memcmp(magic, "RIFF", 4) == 0) return OpenWavDecoder(std::move(source));
    // Anything else goes to FFmpeg, including files shorter than four bytes.
    return OpenFfmpegDecoder(std::move(source));
}

}  // namespace

std::unique_ptr<TPcmDecoder> OpenPcmDecoder(std::unique_ptr<TByteSource> source) {
    if (!source) return nullptr;
    std::unique_ptr<TPcmDecoder> decoder = OpenByMagic(std::move(source));
    // A decoder claiming too high a rate is destroyed here, and the caller sees the same nullptr
    // as an unreadable file.
    if (decoder && decoder->Format().samples_per_second > kMaxRate) return nullptr;
    return decoder;
}

}  // namespace kiso::media
