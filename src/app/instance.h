#pragma once

#include <string>
#include <string_view>

namespace kiso {

// The name of the single-instance lock, from the first argument or the executable's folder
// (Shift-JIS): upper-cased, ended by a path delimiter, and every delimiter ('\' or '/', never the
// second byte of a double-byte character) turned into '-'. "/home/me/abc" gives "-HOME-ME-ABC-".
std::string InstanceName(std::string_view source);

}  // namespace kiso
