#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "medialib/kisolib.h"

namespace kiso::media {

// The bytes of one media file as the decoders read them: a player stream through the host's
// callbacks, or a file the player handed over in memory. A failed read reads as the end.
class TByteSource {
  public:
    virtual ~TByteSource() = default;
    virtual int64_t Size() const = 0;
    virtual int64_t Position() const = 0;
    // Clamped into 0 ... Size(); returns the new position.
    virtual int64_t Seek(int64_t position) = 0;
    virtual size_t Read(void* buffer, size_t count) = 0;
};

// The host's stream callbacks, as kisoInit gave them.
struct TStreamCallbacks {
    KisoReadStream read = nullptr;
    KisoGetStreamPos get_pos = nullptr;
    KisoSetStreamPos set_pos = nullptr;
};

// A player stream; the player frees it after the item that reads it is deleted.
std::unique_ptr<TByteSource> HostStreamSource(const TStreamCallbacks& callbacks, void* stream);
// A copy of `size` bytes at `memory`.
std::unique_ptr<TByteSource> MemorySource(const void* memory, size_t size);
std::unique_ptr<TByteSource> MemorySource(std::string bytes);

}  // namespace kiso::media
