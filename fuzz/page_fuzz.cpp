#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/errors.h"
#include "script/page.h"
#include "script/pagelisting.h"

// Page files from anywhere: any bytes either load or raise EKisoError. What loads writes back
// the bytes it was read from (operand tags outside the five known ones read, and are written,
// as names), and its listing builds back to the same page.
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
    std::string written;
    TByteWriter out(written);
    page.Save(out);
    if (written.size() != in.Position()) std::abort();
    TPage reread("fuzz.ksb");
    TByteReader in2(written, "fuzz.ksb");
    reread.Load(in2);
    std::string again;
    TByteWriter out2(again);
    reread.Save(out2);
    if (again != written) std::abort();

    const std::string_view tail = std::string_view(bytes).substr(in.Position());
    TPage rebuilt("fuzz.ksb");
    const std::string rebuilt_tail = BuildPageFromListing(PageListing(page, tail), rebuilt);
    std::string listed;
    TByteWriter out3(listed);
    rebuilt.Save(out3);
    if (listed != written || rebuilt_tail != tail) std::abort();
    return 0;
}
