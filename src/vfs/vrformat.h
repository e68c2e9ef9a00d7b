#pragma once

#include <cstdint>
#include <string>

#include "vfs/bigstreams.h"

// The archive layout shared by the directory reader and the writer:
//   "vf", int32 version (both absent: version 0), int32 N, N names (int32 length and bytes),
//   N + 1 offsets (int64 from version 101, else int32; the last is the end of the data),
//   from 101: N stored flags (byte), N times (int32), N CRCs (int32); from 102: N CRC-source
//   flags (byte); then the data. From version 100 names and offsets are scrambled.
namespace kiso::vrformat {

inline constexpr int32_t kScrambleIncrement = 1583462804;

inline bool HasWideOffsets(int32_t version) {
    return version >= 101;
}
inline bool IsScrambled(int32_t version) {
    return version >= 100;
}
inline bool HasFlags(int32_t version) {
    return version >= 101;
}
inline bool HasCrcSource(int32_t version) {
    return version >= 102;
}
inline int64_t OffsetSize(int32_t version) {
    return HasWideOffsets(version) ? 8 : 4;
}
// Bytes of the arrays after the names for n entries.
inline int64_t ArraysSize(int64_t n, int32_t version) {
    return (n + 1) * OffsetSize(version) + (HasFlags(version) ? n * 9 : 0) +
           (HasCrcSource(version) ? n : 0);
}
// An offset's scramble: the low half XORed with r, the high half with r's sign.
inline int64_t ScrambleOffset(int64_t offset, int32_t r) {
    return offset ^ static_cast<int64_t>(r);
}

}  // namespace kiso::vrformat

namespace kiso {

class TVrFileCollection;

// Reads the directory starting at `start` of `directory` into `into`, then the end marker.
// Entry offsets are moved by start and checked against archive_size, the size of the stream
// the data is in: a damaged directory raises EReadError naming the directory stream.
void ReadArchiveDirectory(TKsBigStream& directory, int64_t start, int64_t archive_size,
                          TVrFileCollection& into);

}  // namespace kiso
