#pragma once

#include <cstddef>
#include <cstdint>

#include "medialib/kisolib.h"

namespace kiso {

// A seekable stream of PCM bytes in the layout of its format record: what a wave buffer plays.
class IPcmStream {
  public:
    virtual ~IPcmStream() = default;
    virtual const KisoWaveFormat& Format() const = 0;
    virtual int64_t Size() = 0;
    // Clamped into 0 ... Size().
    virtual void SetPosition(int64_t position) = 0;
    virtual size_t Read(void* buffer, size_t count) = 0;
};

}  // namespace kiso
