#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/errors.h"
#include "base/installset.h"

// Any bytes either load or raise EReadError; whatever loads must survive a rewrite unchanged, and
// the rewrite must be a fixed point.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kiso::TKisoInstallSet;
    TKisoInstallSet loaded;
    try {
        loaded = TKisoInstallSet::Load({reinterpret_cast<const char*>(data), size}, "install.dat");
    } catch (const kiso::EReadError&) {
        return 0;
    }
    const std::string saved = loaded.Save();
    const TKisoInstallSet reloaded = TKisoInstallSet::Load(saved, "install.dat");
    if (!(reloaded == loaded) || reloaded.Save() != saved) std::abort();
    return 0;
}
