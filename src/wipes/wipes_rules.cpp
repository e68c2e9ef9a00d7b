#include "wipes/wipes_rules.h"

#include <algorithm>
#include <array>

#include "wipes/rulemap.h"
#include "wipes/wipepixels.h"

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

void TWipeShadowWhite::Compose() {
    wipepixels::ForPixelType(frame_, [&]<class P>() { ComposeAs<P>(); });
}

// With s = t * 768 / T + v, the level L of rule value v is 0 up to s = 255, then s - 256, and 511
// from s = 768: up to 255 the old pixel lightened by L, above it the new one by 511 - L.
template <class P>
void TWipeShadowWhite::ComposeAs() {
    const int64_t s0 = Scaled(768);
    // Per rule value: the picture (0 old, 1 new) and the grey level.
    std::array<uint8_t, 256> use_new{}, level{};
    for (int v = 0; v < 256; ++v) {
        const int64_t s = s0 + v;
        const int64_t l = s <= 255 ? 0 : s <= 767 ? s - 256 : 511;
        use_new[static_cast<size_t>(v)] = l > 255;
        level[static_cast<size_t>(v)] = static_cast<uint8_t>(l > 255 ? 511 - l : l);
    }
    const wipepixels::TGreyLight<P> light(frame_);
    const bool darkens = Darkens();
    const size_t w = static_cast<size_t>(Width());
    for (int y = 0; y < Height(); ++y) {
        P* to = wipepixels::Row<P>(frame_, y);
        const P* from[2] = {wipepixels::Row<P>(old_, y), wipepixels::Row<P>(new_, y)};
        const uint8_t* rule = rule_.data() + static_cast<size_t>(y) * w;
        for (size_t x = 0; x < w; ++x) {
            const P pixel = from[use_new[rule[x]]][x];
            to[x] = darkens ? light.Darken(pixel, level[rule[x]])
                            : light.Lighten(pixel, level[rule[x]]);
        }
    }
}

}  // namespace kiso
