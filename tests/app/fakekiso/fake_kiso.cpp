// Stand-ins for a media library that is not the one the player speaks: one of another version,
// and one of the right version that lacks its entry points.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t kisoVersion(void) {
    return FAKE_KISO_VERSION;
}
