#include <type_traits>

#include "medialib/exports.h"

// Video is not decoded yet: every Add answers that no item could be made (handle 0), so the
// video manager makes no item, and every call on a handle finds none and answers 0.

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
KISO_NO_ITEM(KisoHandle, kisoVidmanAdd,
             (const char* name, void* stream, KisoBool render_to_surface))
KISO_NO_ITEM(void, kisoVidmanDel, (KisoHandle handle))
KISO_NO_ITEM(void, kisoVidmanProcessEvent, (const KisoMessage* message))
KISO_NO_ITEM(void, kisoVidmanSuspend, (void))
KISO_NO_ITEM(void, kisoVidmanResume, (void))
KISO_NO_ITEM(void, kisoVideoPlay, (KisoHandle handle))
KISO_NO_ITEM(void, kisoVideoPause, (KisoHandle handle))
KISO_NO_ITEM(KisoBool, kisoVideoIsPlaying, (KisoHandle handle))
KISO_NO_ITEM(KisoBool, kisoVideoIsPaused, (KisoHandle handle))
KISO_NO_ITEM(KisoBool, kisoVideoIsEnd, (KisoHandle handle))
KISO_NO_ITEM(int32_t, kisoVideoGetLen, (KisoHandle handle))
KISO_NO_ITEM(int32_t, kisoVideoGetPosition, (KisoHandle handle))
KISO_NO_ITEM(void, kisoVideoSetPosition, (KisoHandle handle, int32_t position))
KISO_NO_ITEM(KisoBool, kisoVideoGetAutoRepeat, (KisoHandle handle))
KISO_NO_ITEM(void, kisoVideoSetAutoRepeat, (KisoHandle handle, KisoBool repeat))
KISO_NO_ITEM(int32_t, kisoVideoGetVol, (KisoHandle handle))
KISO_NO_ITEM(void, kisoVideoSetVol, (KisoHandle handle, int32_t volume))
KISO_NO_ITEM(int32_t, kisoVideoGetPan, (KisoHandle handle))
KISO_NO_ITEM(void, kisoVideoSetPan, (KisoHandle handle, int32_t pan))
KISO_NO_ITEM(int32_t, kisoVideoGetSourceWidth, (KisoHandle handle))
KISO_NO_ITEM(int32_t, kisoVideoGetSourceHeight, (KisoHandle handle))
KISO_NO_ITEM(KisoBool, kisoVideoGetVisible, (KisoHandle handle))
KISO_NO_ITEM(void, kisoVideoSetVisible, (KisoHandle handle, KisoBool visible))
KISO_NO_ITEM(void, kisoVideoSetRect,
             (KisoHandle handle, const KisoRect* source, const KisoRect* dest))
KISO_NO_ITEM(KisoBool, kisoVideoNeedPaint, (KisoHandle handle))
KISO_NO_ITEM(const KisoVideoFrame*, kisoVideoGetDC, (KisoHandle handle))
#undef KISO_NO_ITEM
