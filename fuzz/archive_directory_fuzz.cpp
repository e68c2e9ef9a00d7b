#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/errors.h"
#include "vfs/bigstreams.h"
#include "vfs/vrfiles.h"
#include "vfs/vrformat.h"

// Any bytes either read as a directory or raise EReadError; a directory that reads must describe
// entries that lie inside the data, in order.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kiso::TKsBigMemoryStream directory("game.dat",
                                       std::string(reinterpret_cast<const char*>(data), size));
    kiso::TVrFileCollection collection;
    try {
        kiso::ReadArchiveDirectory(directory, 0, directory.Size(), collection);
    } catch (const kiso::EReadError&) {
        return 0;
    }
    if (collection.Count() < 1) std::abort();
    int64_t previous = 0;
    for (int i = 0; i + 1 < collection.Count(); ++i) {
        const kiso::TVrFile& entry = collection.Entry(i);
        if (entry.size < 0 || entry.offset < previous ||
            entry.offset + entry.size > directory.Size())
            std::abort();
        previous = entry.offset;
    }
    return 0;
}
