#pragma once

#include <cmath>
#include <cstdint>

// The rounding every kind uses where its algorithm says "rounded": half to even.
namespace kiso::wipemath {

inline int32_t Rounded(double v) {
    return static_cast<int32_t>(std::nearbyint(v));
}

inline int64_t RoundedHypot(double a, double b) {
    return static_cast<int64_t>(std::nearbyint(std::hypot(a, b)));
}

}  // namespace kiso::wipemath
