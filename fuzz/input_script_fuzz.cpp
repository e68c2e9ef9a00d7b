// Scripted input of headless runs: any text either parses into events in tick order or is refused
// with EKisoError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/inputscript.h"
#include "base/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const auto events = kiso::ParseInputScript(
            std::string_view(reinterpret_cast<const char*>(data), size), "in");
        for (size_t i = 1; i < events.size(); ++i) {
            if (events[i - 1].tick > events[i].tick) __builtin_trap();
        }
    } catch (const kiso::EKisoError&) {
    }
    return 0;
}
