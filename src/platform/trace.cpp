/*
 * Writes each Shift-JIS trace line to a file as UTF-8. OpenTraceSink picks the path from the
 * command line, then from KISO_TRACE.
 */
#include "platform/trace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/cp932.h"
#include "base/errors.h"

namespace kiso::platform {

TFileTraceSink::TFileTraceSink(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
    if (!file_) {
        // The message is built in UTF-8 from the path and the C library's reason, then handed over
        // as CP932.
        throw EKisoError(
            Utf8ToCp932(path + ": cannot create the trace file: " + std::strerror(errno)));
    }
}

TFileTraceSink::~TFileTraceSink() {
    std::fclose(file_);
}

void TFileTraceSink::Trace(std::string_view line) {
    const std::string text = Cp932ToUtf8(line) + '\n';
    std::fwrite(text.data(), 1, text.size(), file_);
}

std::unique_ptr<ITraceSink> OpenTraceSink(const std::string& command_line_path) {
    std::string path = command_line_path;
    if (path.empty()) {
        const char* from_environment = std::getenv("KISO_TRACE");
        if (from_environment) path = from_environment;
    }
    // An empty KISO_TRACE counts the same as an unset one.
    if (path.empty()) return nullptr;
    return std::make_unique<TFileTraceSink>(path);
}

}  // namespace kiso::platform
