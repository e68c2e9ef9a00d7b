#include "wipes/wipes_rules.h"

#include <algorithm>

#include "wipes/rulemap.h"

namespace kiso {

// TWipeShadow

void TWipeShadow::PrepareMask() {
    rule_ = LoadRuleMap(environment_, RuleName(), Width(), Height(), Reverse());
}

// With the index t * 512 / T + 255, the mask of rule value v is index + v - 255 - 256, clamped.
bool TWipeShadow::UpdateMask() {
    const int64_t index = Scaled(512) + 255;
    if (!NewLevel(index)) return false;
    const auto offset = static_cast<int>(index - 511);
    const size_t w = static_cast<size_t>(Width());
    for (int y = 0; y < Height(); ++y) {
        uint8_t* row = MaskRow(y);
        const uint8_t* rule = rule_.data() + static_cast<size_t>(y) * w;
        for (size_t x = 0; x < w; ++x)
            row[x] = static_cast<uint8_t>(std::clamp(rule[x] + offset, 0, 255));
    }
    return true;
}

// TWipeShadowWhite

void TWipeShadowWhite::OnPrepare() {
    rule_ = LoadRuleMap(environment_, RuleName(), Width(), Height(), Reverse());
}

namespace {

// One row's choice and light from s0 = t * 768 / T. Separate restrict pointers and plain integer
// arithmetic, so that the loop vectorizes.
void ShadowLightRow(const uint8_t* __restrict rule, int32_t s0, uint8_t* __restrict pick,
                    uint8_t* __restrict light, size_t w) {
    for (size_t x = 0; x < w; ++x) {
        const int32_t s = s0 + rule[x] - 256;
        const int32_t level = std::max(0, std::min(s, 511));
        const int32_t folded = level < 256 ? level : 511 - level;
        pick[x] = level > 255 ? 255 : 0;
        light[x] = static_cast<uint8_t>(folded);
    }
}

}  // namespace

// With s = t * 768 / T + v, the level L of rule value v is 0 up to s = 256, then s - 256, and 511
// from s = 767: up to 255 the old pixel lightened by L, above it the new one by 511 - L.
void TWipeShadowWhite::Compose() {
    const auto s0 = static_cast<int32_t>(Scaled(768));
    const size_t w = static_cast<size_t>(Width());
    rows_.Resize(Width());
    wiperows::ForEachRow(Height(), [&](int y) {
        ShadowLightRow(rule_.data() + static_cast<size_t>(y) * w, s0, rows_.Pick(), rows_.Light(),
                       w);
        rows_.ComposeRow(frame_, old_, new_, y, Light());
    });
}

}  // namespace kiso
