#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/errors.h"
#include "script/projectlisting.h"
#include "script/projectsetting.h"

// Project files from anywhere: any bytes either read or raise EReadError; what reads writes back
// the same bytes, and its listing builds back to them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kiso;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TProjectSetting setting;
    TByteReader in(bytes, "kiso.kpb");
    try {
        setting.Read(in);
    } catch (const EReadError&) {
        return 0;
    }
    std::string written;
    TByteWriter out(written);
    setting.Write(out);
    if (written != std::string_view(bytes).substr(0, in.Position())) std::abort();
    const std::string listing =
        ProjectListing(setting, std::string_view(bytes).substr(in.Position()));
    TProjectSetting rebuilt;
    const std::string tail = BuildProjectFromListing(listing, rebuilt);
    std::string again;
    TByteWriter out2(again);
    rebuilt.Write(out2);
    if (again + tail != bytes) std::abort();
    return 0;
}
