#include <cstdint>
#include <cstdlib>

#include "base/errors.h"
#include "render/brims.h"
#include "render/brimwriter.h"

// Any bytes either load or raise EReadError. What loads (layers kept, not converted, so that they
// match their frames) is written again, and the rewrite must load with the same frame sizes.
// A few bytes can declare pictures of hundreds of megabytes, legitimately; the fuzzer allows
// 4 MiB so that its time goes into finding faults rather than filling large pictures. The
// rewrite holds every picture at 32 bits, so it may cost several times that without anything
// being wrong.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kiso::TBrimFrameList list(12345, 0);
    try {
        list.LoadFromBytes({data, size},
                           {.keep_layers = true, .convert = false, .max_picture_bytes = 4 << 20},
                           "fuzz.brm");
    } catch (const kiso::EReadError&) {
        return 0;
    }
    const std::string again = kiso::WriteBrim(list);
    kiso::TBrimFrameList reloaded;
    reloaded.LoadFromBytes({reinterpret_cast<const uint8_t*>(again.data()), again.size()},
                           {.max_picture_bytes = 64 << 20}, "rewritten.brm");
    if (reloaded.Count() != list.Count()) std::abort();
    for (int i = 0; i < list.Count(); ++i) {
        if (reloaded.Frame(i).picture->Width() != list.Frame(i).picture->Width()) std::abort();
    }
    return 0;
}
