#pragma once

#include <string>

namespace kiso::platform {

// The per-user data folder: $XDG_DATA_HOME, else ~/.local/share; native, ending in '/'. Empty when
// neither that variable nor $HOME is set.
std::string UserDataHome();

// The per-user settings folder: $XDG_CONFIG_HOME, else ~/.config; native, ending in '/'. Empty
// when neither that variable nor $HOME is set.
std::string UserConfigHome();

// Whether the user reads Japanese: the language of messages ($LC_ALL, $LC_MESSAGES, $LANG, the
// first one set) begins with "ja".
bool UserLanguageIsJapanese();

}  // namespace kiso::platform
