#pragma once

#include <string>
#include <string_view>

namespace kiso {

// Appends Shift-JIS text as a JSON string in UTF-8, quoted and escaped.
void AppendJsonString(std::string& out, std::string_view sjis);

}  // namespace kiso
