#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/cliplist.h"
#include "display/kitems.h"
#include "display/timerlist.h"
#include "render/dibx.h"
#include "wipes/wipes.h"

namespace kiso {

struct TImageContext;

// One of the two layer roots. Its rectangle is the screen; its colour, when not negative, fills
// the background; it keeps the dirty region of its layer and the pointer state the window feeds.
class TKisoBase : public TKisoControl {
  public:
    TKisoBase(TKisoBaseList* owner, int index);

    bool IsBase() const override { return true; }
    int Index() const { return index_; }

    // Clamped to the screen; merged into the dirty list.
    void AddDirtyRect(const TRect& rect);
    void InvalidateAll();
    TClipList& Dirty() { return dirty_; }
    const TClipList& Dirty() const { return dirty_; }
    // The surface this layer draws into: the frame while it is the main list's active base and
    // no transition runs, else its own.
    TCustomDIBX* GetSurface();
    TDIBX& OwnSurface() { return own_surface_; }
    void SetScreenSize(int32_t width, int32_t height, int bits);

    // The pointer state, in screen coordinates.
    int32_t mouse_x = 0, mouse_y = 0;
    bool left_press_latch = false, left_pressed = false;
    bool right_press_latch = false, right_pressed = false;
    bool left_down = false, right_down = false;
    bool moved = false;
    // kCaptureLeft, kCaptureRight.
    uint8_t captured = 0;
    int32_t hot = 0;
    bool wheel_down_latch = false, wheel_down = false;
    bool wheel_up_latch = false, wheel_up = false;

    static constexpr uint8_t kCaptureLeft = 4;
    static constexpr uint8_t kCaptureRight = 8;

  private:
    int index_;
    TClipList dirty_;
    TDIBX own_surface_;
};

// A container that keeps components aside: never visible, draws nothing; what it holds is not
// updated.
class TKisoCabinet : public TKisoControl {
  public:
    using TKisoControl::TKisoControl;
    uint8_t Kind() const override { return LT_CABINET; }
    bool IsCabinet() const override { return true; }
    bool Visible() const override { return false; }
};

// The registry of every component, the two bases, the per-frame input, update and draw, the
// keyboard focus and the event queue.
class TKisoBaseList {
  public:
    // The initial repeat delay and the repeat interval of held keys, ms.
    static constexpr int32_t kRepeatDelay = 300;
    static constexpr int32_t kRepeatInterval = 50;
    // The largest screen a save may ask for.
    static constexpr int64_t kMaxScreenPixels = int64_t{4096} * 4096;

    TKisoBaseList();
    ~TKisoBaseList();
    TKisoBaseList(const TKisoBaseList&) = delete;
    TKisoBaseList& operator=(const TKisoBaseList&) = delete;

    // Registry.
    // Registers a component made elsewhere (a kind's own parts); its handle.
    int32_t RegisterObject(std::unique_ptr<TKisoObject> object);
    // A new, registered, automatically named component of the kind (low seven bits), or
    // nullptr for a kind without a class.
    TKisoObject* CreateComponent(uint8_t kind_byte);
    // The live component or base behind a handle, or nullptr.
    TKisoObject* Resolve(int32_t handle) const;
    TKisoControl* ResolveControl(int32_t handle) const;
    bool IsRegistered(const TKisoObject* object) const;
    // Empty or 0x01 "BASE0": the active base; 0x01 or 0x01 "BASE1": the other one; otherwise the
    // first component of that name in creation order.
    TKisoObject* FindComponent(std::string_view name) const;
    // Empty: the active base; 0x01: the other one; 0x01 "BASE0" / "BASE1": that base; otherwise
    // the first visual component of that name.
    TKisoControl* FindContainer(std::string_view name) const;
    // Registered components in creation order.
    int32_t GetObjectCount() const { return static_cast<int32_t>(objects_.size()); }
    std::vector<TKisoObject*> Objects() const;
    std::vector<int32_t> Handles() const;
    // The release happens at the end of the current update; the name is cleared at once.
    void ScheduleRelease(TKisoObject& object);
    bool IsReleasePending(const TKisoObject& object) const;
    // Removes from the parent, unregisters and destroys now.
    void Release(TKisoObject& object);
    // The naming rule: the holder of the name is released (non-visual newcomer) or renamed
    // name_N (visual newcomer).
    void Rename(TKisoObject& object, std::string_view name);
    // Stores a name without the rule (loading).
    void AssignName(TKisoObject& object, std::string name);

    // Bases.
    TKisoBase& Base(int index) { return *bases_[static_cast<size_t>(index & 1)]; }
    const TKisoBase& Base(int index) const { return *bases_[static_cast<size_t>(index & 1)]; }
    int32_t Active() const { return active_; }
    TKisoBase& ActiveBase() { return Base(active_); }
    const TKisoBase& ActiveBase() const { return Base(active_); }
    TKisoBase& BackBase() { return Base(active_ ^ 1); }
    // Makes base `index` the active one. With reset, or with a kind while no transition runs:
    // frees the running transition, marks both bases dirty and, for a kind 1..38, starts that
    // transition from the active base's current picture (copied from the frame into its own
    // surface) to the back base's picture, over the frame. Then, when a transition runs, sets its
    // elapsed time. Returns the transition it started, or none. Without a frame surface there
    // is nothing to compose into and no transition starts.
    TCustomWipe* SetActiveBase(int32_t index, int kind = 0, bool reverse = false, bool reset = true,
                               int32_t elapsed = 0, int32_t duration = 0);
    // The running transition's duration; 0 without one.
    int32_t GetTransitionDuration() const;
    void SetTransitionElapsed(int32_t ms);
    TCustomWipe* Transition() const { return transition_.get(); }
    // The area the running transition composed in the last draw; empty when none runs.
    const TRect& PresentRect() const { return present_rect_; }
    // What transitions take from the engine: the game's files for rule images, the scripts'
    // generator.
    TWipeEnvironment wipe_environment;
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // The screen size, and the depth of the bases' own surfaces.
    void SetSize(int32_t width, int32_t height);
    void SetBitCount(int bits);
    int BitCount() const { return bits_; }
    // The surface the active base draws straight into (the screen manager's frame), or null.
    // A running transition ends when the frame, the size or the depth changes under it.
    void SetFrameSurface(TCustomDIBX* frame);
    TCustomDIBX* FrameSurface() const { return frame_surface_; }

    // The frame.
    void ProcessInput(int32_t elapsed_ms);
    void Update();
    void Draw();
    void ClearDirty();

    // What the window feeds (only while it is active). Buttons: 0 left, 1 right.
    void MouseDown(int button);
    void MouseUp();
    void MouseMoveTo(int32_t x, int32_t y);
    void Wheel(bool down);
    void SetKeyState(int32_t key, bool down);
    void SetKeyPushed(int32_t key);
    void ClearKeys();
    bool IsKeyDown(int32_t key) const;
    bool WasKeyPushed(int32_t key) const;
    bool WasKeyRepeated(int32_t key) const;

    // Focus.
    TKisoControl* Focused() const { return ResolveControl(focused_); }
    void SetFocus(TKisoControl* control);
    void RequestRefocus() { refocus_ = true; }
    bool RefocusRequested() const { return refocus_; }
    void ClearFocus() { focused_ = 0; }

    TTimerList& Events() { return events_; }
    const TTimerList& Events() const { return events_; }

    // What picture kinds need from the engine (the image cache, the frame time, expressions);
    // without it they show nothing and never advance. Not owned.
    void SetImageContext(TImageContext* context) { image_context_ = context; }
    TImageContext* ImageContext() const { return image_context_; }

    // The pointer's cursor file: the control's own, else the default one; empty shows the arrow.
    std::function<std::string()> default_cursor;
    std::function<void(const std::string&)> show_cursor;
    const std::string& CursorName() const { return cursor_name_; }
    // Where selection components (menus, selection images) put what was chosen before they
    // queue their event: the scripts' @SelStr and @SelIndex.
    std::function<void(std::string_view text, int32_t index)> select;

    // Destroys every component, queued event and the focus, and makes both bases anew (the
    // reset command, and the first step of loading).
    void Reset();

    void SaveToStream(TByteWriter& out) const;
    // The whole block is checked as it is read; a fault leaves the list reset and raises.
    void LoadFromStream(TByteReader& in, int32_t version);

  private:
    void Unregister(TKisoObject& object);
    // Frees every registered component at once, bases aside.
    void DestroyAll();
    // Two empty bases with handles of their own.
    void MakeBases();
    void IndexName(TKisoObject& object, bool add);
    std::string FreeSuffixName(const std::string& name) const;
    void UpdateOne(TKisoObject& object);
    void MouseStep(TKisoBase& base);
    bool ScrapOnRightClick(TKisoBase& base);
    void Route(TKisoBase& base, TKisoControl* target);
    void SetCursorFor(TKisoControl& target);
    void DrawBase(TKisoBase& base);
    void StartTransition(int kind, bool reverse, int32_t duration);
    void DestroyTree(TKisoObject& object);
    void SaveComponentBlock(TByteWriter& out, const TKisoObject& object) const;

    std::array<std::unique_ptr<TKisoBase>, 2> bases_;
    int32_t width_ = 0, height_ = 0;
    int bits_ = 32;
    TCustomDIBX* frame_surface_ = nullptr;
    std::unique_ptr<TCustomWipe> transition_;
    TRect present_rect_;
    int32_t active_ = 0;
    TTimerList events_;
    // Creation order is handle order.
    std::map<int32_t, std::unique_ptr<TKisoObject>> objects_;
    // Looked up by string_view: scripts address components by name every frame.
    struct TNameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    // The components of each name by handle; kept exactly in step with the registry.
    std::unordered_map<std::string, std::map<int32_t, TKisoObject*>, TNameHash, std::equal_to<>>
        names_;
    int32_t next_handle_ = 1;
    std::vector<int32_t> pending_release_;
    std::array<uint8_t, 256> key_down_{}, key_pushed_{}, key_pushed_prev_{}, key_repeated_{},
        key_repeated_prev_{};
    std::array<int32_t, 256> repeat_countdown_{};
    int32_t focused_ = 0;
    bool refocus_ = false;
    bool key_down_flag_ = false, key_up_flag_ = false, key_repeat_flag_ = false;
    TArrayString keys_down_, keys_up_, keys_repeated_;
    std::string cursor_name_;
    TImageContext* image_context_ = nullptr;
};

}  // namespace kiso
