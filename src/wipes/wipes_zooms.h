#pragma once

#include "wipes/wipes.h"

namespace kiso {

// 22: the old picture shrinks to the centre and fades, turning by up to p0 (256 a turn) with it.
class TWipeSmall : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;

  protected:
    void Compose() override;
};

// 23: the new picture grows from the centre and becomes opaque, turning into place.
class TWipeBig : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;

  protected:
    void Compose() override;
};

// 30: zoom into the old picture towards the point (p0, p1) until one pixel fills the frame at
// half time, then out of the new one from that point.
//
// The crop's left is round((p0 - w / 2) * k2) + w div 2 - cw div 2 with w / 2 taken as a real,
// as everything in that product is.
class TWipeZoomin : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;

  protected:
    void Compose() override;
};

}  // namespace kiso
