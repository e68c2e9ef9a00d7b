#include <type_traits>

#include "medialib/exports.h"

// Playback is not built yet: every Add answers that no item could be made (handle 0), so the
// managers make no item, and every call on a handle finds none and answers 0 or false.

namespace {

template <typename TResult>
TResult NoItem() {
    if constexpr (!std::is_void_v<TResult>) return TResult{};
}

}  // namespace

#pragma GCC diagnostic ignored "-Wunused-parameter"
#define KISO_NO_ITEM(result, name, parameters) \
    result name parameters {                   \
        return NoItem<result>();               \
    }
KISO_PLAYBACK_ENTRIES(KISO_NO_ITEM)
#undef KISO_NO_ITEM
