#pragma once

namespace kiso {

// Version of this player and its tool, from the build.
inline constexpr const char* kPlayerVersion = KISO_VERSION;

}  // namespace kiso
