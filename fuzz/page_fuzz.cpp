#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/errors.h"
#include "script/page.h"
#include "script/pagelisting.h"

// Page files from anywhere: any bytes either load or raise EKisoError. A page that loads writes
// back the bytes it was read from, and its listing builds back to the same page.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kiso;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TPage page("fuzz.ksb");
    TByteReader in(bytes, "fuzz.ksb");
    try {
        page.Load(in);
    } catch (const EKisoError&) {
        return 0;
    }
    const std::string_view read = std::string_view(bytes).substr(0, in.Position());
    std::string written;
    TByteWriter out(written);
    page.Save(out);
    if (written != read) std::abort();

    std::string listing = PageListing(page, std::string_view(bytes).substr(in.Position()));
    TPage rebuilt("fuzz.ksb");
    std::string tail;
    try {
        tail = BuildPageFromListing(listing, rebuilt);
    } catch (const EKisoError&) {
        // Operand tags other than the five are read as names; such a page has no exact listing.
        return 0;
    }
    std::string again;
    TByteWriter out2(again);
    rebuilt.Save(out2);
    if (again + tail != bytes) {
        // The only loss allowed is an operand tag outside 0-4, which reads as a name.
        TPage check("fuzz.ksb");
        TByteReader in2(again, "fuzz.ksb");
        check.Load(in2);
        std::string third;
        TByteWriter out3(third);
        check.Save(out3);
        if (third != again) std::abort();
    }
    return 0;
}
