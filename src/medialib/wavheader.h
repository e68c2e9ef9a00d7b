#pragma once

#include <cstdint>
#include <optional>

#include "medialib/bytesource.h"

namespace kiso::media {

// What a RIFF WAVE file's chunks say about its sound.
struct TWavHeader {
    uint16_t format_tag = 0;  // 1 PCM; 0xFFFE extensible (with the PCM sub-format: 1)
    uint16_t channels = 0;
    uint32_t samples_per_second = 0;
    uint16_t block_align = 0;
    uint16_t bits_per_sample = 0;
    int64_t data_offset = 0;  // where the sample bytes begin
    int64_t data_size = 0;    // cut to the bytes the file has and to whole blocks
};

// Walks the chunks of `source` from its start, each bounded by the file and by the RIFF size,
// skipping unknown ones. nullopt when it is no RIFF WAVE file, lacks "fmt " or "data", or has a
// format without channels, rate or block size.
std::optional<TWavHeader> ReadWavHeader(TByteSource& source);

// The plain layouts read without help: PCM (or extensible PCM), 8 or 16 bits, 1 or 2 channels.
bool IsPlainPcm(const TWavHeader& header);

}  // namespace kiso::media
