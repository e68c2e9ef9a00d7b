#pragma once

#include <cstdint>

#include "app/inputstate.h"
#include "display/baselist.h"
#include "render/screenman.h"

namespace kiso {

// The window's input as the base list takes it: pointer and held buttons in both bases, presses
// and wheel notches latched in the active one, keys in the key state.
class TBasesInput final : public IInputTarget {
  public:
    explicit TBasesInput(TKisoBaseList& bases) : bases_(bases) {}

    void SetMousePos(int32_t x, int32_t y) override { bases_.MouseMoveTo(x, y); }
    void SetHeld(bool left, bool right) override;
    void SetPressed(bool left, bool right) override;
    void MarkWheel(bool down) override { bases_.Wheel(down); }
    void SetKeyState(int32_t key, bool down) override { bases_.SetKeyState(key, down); }
    void MarkKeyClick(int32_t key) override { bases_.SetKeyPushed(key); }
    void ClearKeyState() override { bases_.ClearKeys(); }

  private:
    TKisoBaseList& bases_;
};

// What the screen manager shows of the base list: the dirty rectangles of the active base, or
// what a running transition composed.
class TBasesPresentSource final : public IPresentSource {
  public:
    explicit TBasesPresentSource(TKisoBaseList& bases) : bases_(bases) {}

    int32_t Width() override { return bases_.Width(); }
    int32_t Height() override { return bases_.Height(); }
    int32_t DisplayZoom() override { return 100; }
    // What a running transition composed.
    TRect FullRedrawRect() override { return bases_.PresentRect(); }
    const TClipList& DirtyRects() override { return bases_.ActiveBase().Dirty(); }
    void ClearDirtyRects() override { bases_.ClearDirty(); }

  private:
    TKisoBaseList& bases_;
};

}  // namespace kiso
