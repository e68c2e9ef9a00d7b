// A transition set up from bytes as a script and a game could set it up: the kind, the depth and
// size of the frame, reverse, the parameters, the duration and the elapsed times come from the
// first 24 bytes; the rest is the rule image. Every kind must step through any of it without a
// fault, and every step that is not done must have composed the whole frame.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/rands.h"
#include "render/dibx.h"
#include "wipes/wipes.h"

namespace {

int32_t Int32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kHeader = 24;
    if (size < kHeader) return 0;
    const int kind = data[0] % 40;
    const int bits = data[1] % 2 ? 16 : 32;
    const int w = data[2] % 65, h = data[3] % 65;
    const bool reverse = data[4] & 1;
    const int32_t p0 = Int32(data + 8), p1 = Int32(data + 12);
    const int32_t duration = Int32(data + 16), elapsed = Int32(data + 20);
    const std::string rule(reinterpret_cast<const char*>(data + kHeader), size - kHeader);

    kiso::TDIBX frame(w, h, bits), old_picture(w, h, bits), new_picture(w, h, bits);
    old_picture.Fill(old_picture.ColorToPixel(0x336699));
    new_picture.Fill(new_picture.ColorToPixel(0x996633));
    kiso::TScriptRandom random;
    kiso::TWipeEnvironment environment;
    environment.read_file = [&rule](std::string_view) { return rule; };
    environment.random = &random;
    const auto wipe = kiso::CreateWipe(kind, frame, old_picture, new_picture, environment);
    if (!wipe) return 0;
    wipe->SetDuration(duration);
    wipe->SetReverse(reverse);
    if (data[5] & 1) wipe->SetParam(0, p0);
    if (data[5] & 2) wipe->SetParam(1, p1);
    wipe->SetRuleName("rule.brm");
    wipe->Prepare();
    for (const int32_t t : {elapsed / 4, elapsed / 2, elapsed, elapsed / 3}) {
        wipe->SetElapsed(t);
        if (!wipe->Step() && !(wipe->LastRect() == kiso::TRect{0, 0, w, h})) std::abort();
    }
    return 0;
}
