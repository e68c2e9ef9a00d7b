#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/cmdline.h"
#include "render/dibx.h"
#include "render/rgbaimage.h"

namespace kiso {

class TEngine;

// The frame as a picture: every pixel's colour, opaque.
TRgbaImage FrameImage(const TCustomDIBX& frame);

// The --shot requests of a headless run: after tick N (0 is before the first tick) the frame
// surface is written as PNG.
class TFrameShots {
  public:
    explicit TFrameShots(std::vector<TShotRequest> requests) : requests_(std::move(requests)) {}

    // Writes the shots of this tick. A game without a screen has no frame to write: EKisoError.
    void Write(int32_t tick, TEngine& engine) const;

  private:
    std::vector<TShotRequest> requests_;
};

}  // namespace kiso
