#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/errors.h"
#include "script/page.h"
#include "script/pagelisting.h"
#include "script/projectlisting.h"

// Listings written by people: any text either builds or raises EKisoError. A page that builds
// reads back from its bytes to the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kiso;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        TProjectSetting setting;
        BuildProjectFromListing(text, setting);
    } catch (const EKisoError&) {
    }
    TPage page("fuzz.ksb");
    try {
        BuildPageFromListing(text, page);
    } catch (const EKisoError&) {
        return 0;
    }
    std::string bytes;
    TByteWriter out(bytes);
    page.Save(out);
    TPage reread("fuzz.ksb");
    TByteReader in(bytes, "fuzz.ksb");
    reread.Load(in);
    std::string again;
    TByteWriter out2(again);
    reread.Save(out2);
    if (again != bytes) std::abort();
    return 0;
}
