/*
 * Reads the /proc/self/exe link; readlink adds no terminator, and a result that fills the buffer
 * may be cut short, so it gives empty.
 */
#include "platform/process.h"

#include <unistd.h>

#include <climits>

namespace kiso::platform {

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return {};
    return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace kiso::platform
