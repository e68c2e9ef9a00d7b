/*
 * Derives per-user folders and the message language from environment variables, treating
 * set-but-empty variables as unset; each folder is returned with a trailing slash, or empty when
 * nothing applies.
 */
#include "platform/userdirs.h"

#include <cstdlib>
#include <string_view>

namespace kiso::platform {
namespace {

// An empty folder stays empty rather than becoming the root "/".
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

const char* NonEmptyVariable(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

}  // namespace

std::string UserDataHome() {
    if (const char* data = NonEmptyVariable("XDG_DATA_HOME")) return WithSlash(data);
    if (const char* home = NonEmptyVariable("HOME")) return WithSlash(home) + ".local/share/";
    return {};
}

std::string UserConfigHome() {
    if (const char* config = NonEmptyVariable("XDG_CONFIG_HOME")) return WithSlash(config);
    if (const char* home = NonEmptyVariable("HOME")) return WithSlash(home) + ".config/";
    return {};
}

bool UserLanguageIsJapanese() {
    // The first non-empty variable decides: LC_ALL=C with LANG=ja_JP gives false.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = NonEmptyVariable(name)) {
            return std::string_view(value).starts_with("ja");
        }
    }
    return false;
}

}  // namespace kiso::platform
