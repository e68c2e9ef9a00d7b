#pragma once

#include <cstdint>

namespace kiso {

// The callbacks through which the media library reads the player's streams (TRangeStream) from
// its own threads. Nothing is thrown across them: a stream that fails reads as ended.
int32_t FreeMediaObject(void* object);
int32_t ReadMediaStream(void* stream, void* buffer, int32_t count);
int64_t GetMediaStreamPos(void* stream);
int64_t SetMediaStreamPos(void* stream, int64_t position);
// Every thread keeps its own floating-point control word here, so there is nothing to save.
void KeepFpuState();

}  // namespace kiso
