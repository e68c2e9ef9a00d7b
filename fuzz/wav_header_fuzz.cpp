#include <cstdint>
#include <cstdlib>

#include "medialib/bytesource.h"
#include "medialib/wavheader.h"

// WAV files come with games: any bytes give a header whose sample data lies inside the file in
// whole blocks, or none.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kiso::media;
    const auto source = MemorySource(data, size);
    const auto header = ReadWavHeader(*source);
    if (!header) return 0;
    if (header->block_align == 0 || header->channels == 0 || header->samples_per_second == 0) {
        std::abort();
    }
    if (header->data_offset < 12 || header->data_size < 0 ||
        header->data_offset + header->data_size > static_cast<int64_t>(size) ||
        header->data_size % header->block_align != 0) {
        std::abort();
    }
    return 0;
}
