#pragma once

#include <string>
#include <string_view>

namespace kiso {

// Raises EKisoError with a message written here in UTF-8 and shown to scripts in Shift-JIS.
[[noreturn]] void Raise(std::string_view utf8_message);
// The same with Shift-JIS text (a variable name, a value) spliced between two UTF-8 parts.
[[noreturn]] void Raise(std::string_view utf8_before, std::string_view sjis,
                        std::string_view utf8_after);

}  // namespace kiso
