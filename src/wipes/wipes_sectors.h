#pragma once

#include <vector>

#include "wipes/wipes.h"

namespace kiso {

// The angular masks (31, 34, 35): sectors about the frame centre (width div 2, height div 2) are
// 255, the rest 0. Angles grow clockwise on the screen; parameter 0 is the start in degrees, 0
// straight up, and is kept as given (the mask kinds' lower bound of 2 would tilt the default).
//
// A pixel belongs to a sector when its centre (x + 0.5, y + 0.5) lies within the sector's angle,
// both edges included, whatever its distance from the centre: the sectors are pies whose radius
// reaches every pixel. Every row of a sector is worked out as spans from the exact edge test.
class TWipeSector : public TWipeMask {
  public:
    using TWipeMask::TWipeMask;

    void SetParam(int index, int32_t value) override;

  protected:
    struct TSweep {
        double start;  // radians
        double angle;  // radians swept clockwise from start
    };
    bool UpdateMask() override;
    // The start angle of parameter 0.
    double StartAngle() const;
    virtual std::vector<TSweep> Sweeps() const = 0;
};

// 31: a clock hand sweeps the full turn (anticlockwise with reverse).
class TWipeClockhand : public TWipeSector {
  public:
    using TWipeSector::TWipeSector;

  protected:
    std::vector<TSweep> Sweeps() const override;
};

// 34: a fan opens both ways from the start angle.
class TWipeFan : public TWipeSector {
  public:
    using TWipeSector::TWipeSector;

  protected:
    std::vector<TSweep> Sweeps() const override;
};

// 35: two fans opposite each other, each opening to half a turn.
class TWipeWFan : public TWipeSector {
  public:
    using TWipeSector::TWipeSector;

  protected:
    std::vector<TSweep> Sweeps() const override;
};

// 36: a circle about the frame centre opens (with reverse: closes over the old picture).
//
// A pixel is inside when its centre lies strictly closer to the frame centre (width / 2,
// height / 2, reals) than the radius.
class TWipeCircle : public TWipeMask {
  public:
    using TWipeMask::TWipeMask;

  protected:
    bool UpdateMask() override;
};

}  // namespace kiso
