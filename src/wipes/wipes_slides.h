#pragma once

#include "wipes/wipes.h"

namespace kiso {

// The kinds that move or stretch whole pictures along one axis: across (H) or down (V). The V
// classes say so and the rest is shared.
class TWipeAxis : public TCustomWipe {
  public:
    using TCustomWipe::TCustomWipe;

  protected:
    virtual bool Vertical() const { return false; }
    // The frame's length along the axis.
    int Length() const { return Vertical() ? Height() : Width(); }
    // The band from..to (exclusive) along the axis, across the whole frame.
    TRect Band(int from, int to) const;
    // The sweep's edge (2 * length - 1 positions over the time) and the picture it works on: the
    // old one while the edge goes out, then the new one as it comes back.
    const TCustomDIBX* Sweep(int& edge) const;
    // Draws the band from..to of the picture at the same place.
    void DrawInPlace(const TCustomDIBX& picture, int from, int to);
    void Stretch(const TCustomDIBX& picture, int source_from, int source_to, int from, int to);
};

// 6: the new picture pushes the old one across.
class TWipeScrollH : public TWipeAxis {
  public:
    using TWipeAxis::TWipeAxis;

  protected:
    void Compose() override;
};

// 7: down.
class TWipeScrollV : public TWipeScrollH {
  public:
    using TWipeScrollH::TWipeScrollH;

  protected:
    bool Vertical() const override { return true; }
};

// 16: bamboo blind: one column of the picture stretched over a growing band.
class TWipeSudareH : public TWipeAxis {
  public:
    using TWipeAxis::TWipeAxis;

  protected:
    void Compose() override;
};

// 17: with rows.
class TWipeSudareV : public TWipeSudareH {
  public:
    using TWipeSudareH::TWipeSudareH;

  protected:
    bool Vertical() const override { return true; }
};

// 32: rubber: a slice of the picture stretched over a growing band, the slice narrowing to a
// column at half time and widening again.
class TWipeRubberH : public TWipeAxis {
  public:
    using TWipeAxis::TWipeAxis;

  protected:
    void Compose() override;
};

// 33: with rows.
class TWipeRubberV : public TWipeRubberH {
  public:
    using TWipeRubberH::TWipeRubberH;

  protected:
    bool Vertical() const override { return true; }
};

}  // namespace kiso
