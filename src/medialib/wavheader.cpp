/*
 * Parses the chunk list of a RIFF WAVE file into a TWavHeader. ReadWavHeader steps from chunk to
 * chunk by their declared sizes, decodes the format chunk through ReadFormat and stops at the data
 * chunk, which must come after the format. The data range is clamped to the file and to whole
 * blocks. IsPlainPcm then decides whether the sample bytes can be used as they are.
 */
#include "medialib/wavheader.h"

#include <algorithm>
#include <cstring>

namespace kiso::media {
namespace {

constexpr uint16_t kPcm = 1;
constexpr uint16_t kExtensible = 0xFFFE;
// A format chunk is 16 bytes, 18 with its extension size, 40 when extensible; more is ignored.
constexpr uint32_t kFormatBytesRead = 40;

// Little-endian: bytes 10 00 00 00 give 16.
uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Reads at most the first 40 bytes of the format chunk, at offsets 0 (tag), 2 (channels), 4
// (rate), 12 (block align) and 14 (bits); the average byte rate at offset 8 is not kept. Any
// unread tail is harmless because the caller seeks to each chunk by offset.
bool ReadFormat(TByteSource& source, uint32_t size, TWavHeader& header) {
    if (size < 16) return false;
    uint8_t f[kFormatBytesRead] = {};
    // want never exceeds the buffer size, so a 16- or 18-byte chunk reads only what it has and the
    // rest of f stays zero.
    const size_t want = std::min(size, kFormatBytesRead);
    if (source.Read(f, want) != want) return false;
    header.format_tag = Le16(f);
    header.channels = Le16(f + 2);
    header.samples_per_second = Le32(f + 4);
    header.block_align = Le16(f + 12);
    header.bits_per_sample = Le16(f + 14);
    // Extensible: the sub-format GUID's first two bytes are the plain format tag.
    if (header.format_tag == kExtensible && want >= 26)
        header.format_tag = Le16(f + 24) == kPcm ? kExtensible : 0;
    return true;
}

}  // namespace

std::optional<TWavHeader> ReadWavHeader(TByteSource& source) {
    uint8_t riff[12];
    source.Seek(0);
    // Only "RIFF" at byte 0 and "WAVE" at byte 8 are checked; the RIFF size in bytes 4..7 is not
    // used.
    if (source.Read(riff, sizeof riff) != sizeof riff || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    // Files whose RIFF size is wrong are common: the end is the file's end.
    const int64_t end = source.Size();
    TWavHeader header;
    bool have_format = false;
    int64_t at = 12;
    // A chunk is looked at only when its whole 8-byte header fits before the file's end.
    while (at + 8 <= end) {
        uint8_t chunk[8];
        // Each chunk is reached by an explicit seek, because ReadFormat may stop partway through
        // its chunk.
        if (source.Seek(at) != at || source.Read(chunk, 8) != 8) break;
        const uint32_t size = Le32(chunk + 4);
        const int64_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // A later "fmt " chunk overwrites what an earlier one set.
            if (!ReadFormat(source, size, header)) return std::nullopt;
            have_format = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A data chunk before any format chunk rejects the file.
            if (!have_format) return std::nullopt;
            header.data_offset = body;
            // A declared size larger than the bytes that follow is cut back; a size of 0xFFFFFFFF
            // with 1000 bytes after the body gives 1000.
            header.data_size = std::min<int64_t>(size, end - body);
            break;
        }
        // Chunks are padded to an even size.
        at = body + size + (size & 1);
    }
    // The body of a data chunk starts at offset 20 or later, so a data_offset still 0 means no
    // data chunk was found.
    if (!have_format || header.data_offset == 0 || header.channels == 0 ||
        header.samples_per_second == 0 || header.block_align == 0) {
        return std::nullopt;
    }
    // Rounds down to whole blocks: 1001 bytes with block_align 4 become 1000.
    header.data_size = header.data_size / header.block_align * header.block_align;
    return header;
}

// Extensible files count only when ReadFormat kept the tag, which happens only for a PCM
// sub-format. The block size must match exactly: 2 channels of 16 bits need block_align 4.
bool IsPlainPcm(const TWavHeader& header) {
    const bool pcm = header.format_tag == kPcm || header.format_tag == kExtensible;
    const bool bits = header.bits_per_sample == 8 || header.bits_per_sample == 16;
    return pcm && bits && (header.channels == 1 || header.channels == 2) &&
           header.block_align == header.channels * header.bits_per_sample / 8;
}

}  // namespace kiso::media
