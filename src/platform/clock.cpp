/*
 * Reads the steady clock in milliseconds and keeps its low 32 bits, so the value wraps.
 */
#include "platform/clock.h"

#include <chrono>

namespace kiso::platform {

uint32_t TSteadyClock::NowMs() {
    const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

}  // namespace kiso::platform
