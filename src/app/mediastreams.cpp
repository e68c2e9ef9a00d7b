/*
 * Provides the C callbacks that Init passes to the media library. Each one treats its opaque
 * pointer as a TRangeStream, and null or failing input gives 0 instead of an exception.
 */
#include "app/mediastreams.h"

#include "base/errors.h"
#include "vfs/rangestreams.h"

namespace kiso {

// The object is always deleted as a TRangeStream, and the result is always 0.
int32_t FreeMediaObject(void* object) {
    delete static_cast<TRangeStream*>(object);
    return 0;
}

int32_t ReadMediaStream(void* stream, void* buffer, int32_t count) {
    if (!stream || !buffer || count <= 0) return 0;
    // An EKisoError from Read becomes 0 bytes, which the library sees as the end of the stream.
    try {
        return static_cast<int32_t>(
            static_cast<TRangeStream*>(stream)->Read(buffer, static_cast<size_t>(count)));
    } catch (const EKisoError&) {
        return 0;
    }
}

int64_t GetMediaStreamPos(void* stream) {
    return stream ? static_cast<TRangeStream*>(stream)->Position() : 0;
}

// A negative target is clamped to 0 before an absolute seek, and the position Seek returns is
// passed back.
int64_t SetMediaStreamPos(void* stream, int64_t position) {
    if (!stream) return 0;
    return static_cast<TRangeStream*>(stream)->Seek(position < 0 ? 0 : position,
                                                    TSeekOrigin::Beginning);
}

void KeepFpuState() {}

}  // namespace kiso
