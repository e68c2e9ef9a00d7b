#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/errors.h"
#include "display/mapfile.h"
#include "display/mapimage.h"

// Map files come with games: any bytes either read or raise EReadError, both as stored and as
// the selection image's regions (which also refuses areas too large to keep). What reads writes
// back to the bytes it was read from, apart from any bytes after the last area.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kiso;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<TMapFileArea> stored;
    bool stored_ok = true;
    try {
        stored = ParseMapFile(bytes, "fuzz.map");
    } catch (const EReadError&) {
        stored_ok = false;
    }
    try {
        const std::vector<TMapArea> regions = ReadMapFile(bytes, "fuzz.map");
        if (!stored_ok || regions.size() != stored.size()) std::abort();
        for (size_t i = 0; i < stored.size(); ++i) {
            if (stored[i].name != regions[i].name) std::abort();
        }
    } catch (const EReadError&) {
    }
    if (!stored_ok) return 0;
    const std::string again = WriteMapFile(stored);
    if (bytes.substr(0, again.size()) != again) std::abort();
    if (ParseMapFile(again, "again.map") != stored) std::abort();
    return 0;
}
