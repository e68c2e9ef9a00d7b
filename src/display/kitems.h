#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytestream.h"
#include "base/extfloat.h"
#include "base/lists.h"
#include "base/rect.h"
#include "display/props.h"

namespace kiso {

class TCustomDIBX;
class TCustomParam;
class TKisoBase;
class TKisoBaseList;
class TKisoControl;
class TKisoMotion;

// PR_IGNOREMOUSE: normal, transparent to the mouse, hover only, left clicks pass, right clicks
// pass.
inline constexpr uint8_t IM_NONE = 0;
inline constexpr uint8_t IM_ALL = 1;
inline constexpr uint8_t IM_CLICK = 2;
inline constexpr uint8_t IM_LCLICK = 3;
inline constexpr uint8_t IM_RCLICK = 4;

// A property value as scripts read and write it: the field that counts follows the type.
struct TPropValue {
    TPropType type = TPropType::Int;
    int32_t i = 0;  // Int, Bool (0 or 1), ReadOnly, Reserved
    Extended f = 0;
    std::string s;
};

// The values getters hand back.
inline TPropValue PropValue(TPropType type, int32_t i) {
    TPropValue v;
    v.type = type;
    v.i = i;
    return v;
}

inline TPropValue PropText(std::string s) {
    TPropValue v;
    v.type = TPropType::Str;
    v.s = std::move(s);
    return v;
}

// The root of every component: a name in the base list's registry, a priority among siblings
// and a free tag. Components refer to each other by handle (Handle), never by pointer, wherever
// the other one may be gone by the time the reference is used.
class TKisoObject {
  public:
    explicit TKisoObject(TKisoBaseList* owner) : owner_(owner) {}
    virtual ~TKisoObject() = default;
    TKisoObject(const TKisoObject&) = delete;
    TKisoObject& operator=(const TKisoObject&) = delete;

    virtual uint8_t Kind() const { return LT_NONE; }
    virtual TKisoControl* AsControl() { return nullptr; }
    const TKisoControl* AsControl() const { return const_cast<TKisoObject*>(this)->AsControl(); }
    // Particle image sets stay nameless.
    virtual bool WantsAutoName() const { return true; }

    TKisoBaseList* Owner() const { return owner_; }
    int32_t Handle() const { return handle_; }
    void SetHandle(int32_t handle) { handle_ = handle; }
    const std::string& Name() const { return name_; }
    // The renaming rule of the registry applies; assigning the current name does nothing.
    void SetName(std::string_view name);
    // Stores the name as it is (loading, release).
    void StoreName(std::string name) { name_ = std::move(name); }
    // Names starting with the byte 0x01 belong to the player: never saved, drawn below their
    // siblings.
    bool IsSystem() const { return !name_.empty() && name_[0] == '\x01'; }
    int32_t Priority() const { return priority_; }
    int32_t PriorityBump() const { return priority_bump_; }
    virtual void SetPriority(int32_t priority);
    virtual void SetPriorityBump(int32_t bump);
    const std::string& Tag() const { return tag_; }

    // The property served by this class or one of its ancestors: true when it was handled, with
    // value set. The dispatch (GetPropertyById) has already checked that the kind implements it.
    virtual bool GetProp(uint8_t id, TPropValue& value) const;
    virtual bool SetProp(uint8_t id, const TPropValue& value);

    // Per frame: answers true when the component asks to be destroyed.
    virtual bool Update() { return false; }
    // Playing again from the start (the media play command); other kinds ignore it.
    virtual void RestartMedia() {}
    virtual bool IsPaused() const;
    // In a transient state that raises no events (a closing menu).
    virtual bool IsBusy() const { return false; }
    virtual bool IsInCabinet() const { return false; }
    // Media kinds and menus: 0 play or open now, 1 with a fade or an animation, 2 stop or close
    // now, 3 with a fade or an animation. A sound reads back 0 playing, 1 fading in, 2 stopped,
    // 3 fading out; a menu its phase. Other kinds answer 0 and ignore writes.
    virtual int32_t GetPlayState() const { return 0; }
    virtual void SetPlayState(int32_t /*state*/) {}
    // The check marks of items; kinds without items read false and ignore writes.
    virtual bool GetItemChecked(int32_t /*index*/) const { return false; }
    virtual void SetItemChecked(int32_t /*index*/, bool /*checked*/) {}
    // The handler property's text, or "" when the class has no such handler.
    std::string Handler(uint8_t id) const;

    // Queues the event when the handler is set and the component is not busy; once: not while
    // an event of the same identifier from this component is queued or running.
    bool RaiseEvent(uint8_t id, TArrayString arguments = {}, bool once = false,
                    bool needs_unpaused = false);

    virtual void SaveToStream(TByteWriter& out) const;
    virtual void LoadFromStream(TByteReader& in, int32_t version);

  protected:
    // A kind whose own Part has not been built keeps the properties it implements here, so
    // scripts read back what they wrote.
    bool GetStored(uint8_t id, TPropValue& value) const;
    bool SetStored(uint8_t id, const TPropValue& value);

  private:
    TKisoBaseList* owner_;
    int32_t handle_ = 0;
    std::string name_;
    std::string tag_;
    int32_t priority_ = 0;
    int32_t priority_bump_ = 0;
    std::map<uint8_t, TPropValue> stored_;
};

// Anything a script creates; non-visual kinds derive from it directly.
class TKisoComponent : public TKisoObject {
  public:
    using TKisoObject::TKisoObject;
};

// Every visual component: a rectangle placed in its parent, children drawn over it in child
// order, the mouse and key handlers.
class TKisoControl : public TKisoComponent {
  public:
    explicit TKisoControl(TKisoBaseList* owner);
    ~TKisoControl() override;

    TKisoControl* AsControl() override { return this; }
    virtual bool IsBase() const { return false; }
    virtual bool IsCabinet() const { return false; }

    // Tree.
    TKisoControl* Parent() const { return parent_; }
    // Refused for itself, a descendant and the current parent.
    void SetParent(TKisoControl* parent);
    // In drawing order.
    const std::vector<TKisoControl*>& Children() const;
    bool IsAncestorOf(const TKisoControl* other) const;
    // Says the children's drawing order may have changed (a priority or a name did); they are
    // sorted again when next read, so many changes in one update cost one sort.
    void SortChildren();
    // The base that contains the control; a base answers itself.
    TKisoBase* GetBase();
    bool IsInCabinet() const override;
    // Visible, in the active base, and every ancestor visible.
    bool IsShown() const;
    virtual bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    // Geometry.
    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    void SetLeft(int32_t v);
    void SetTop(int32_t v);
    // Both at once, redrawing once where it was and once where it is.
    void MoveTo(int32_t left, int32_t top);
    // Both at once without redrawing: for children whose parent redraws its whole area for
    // them (an emitter's particles, which are drawn only inside it).
    void MoveQuietly(int32_t left, int32_t top);
    virtual void SetWidth(int32_t v);
    virtual void SetHeight(int32_t v);
    void SetOffsetX(int32_t v);
    void SetOffsetY(int32_t v);
    virtual int32_t ZoomX() const;
    virtual int32_t ZoomY() const;
    virtual bool FlipH() const;
    virtual bool FlipV() const;
    virtual int32_t ScrollX() const;
    virtual int32_t ScrollY() const;
    int32_t GetScreenLeft() const;
    int32_t GetScreenTop() const;
    int32_t GetLocalLeft() const;
    int32_t GetLocalTop() const;
    virtual TRect GetScreenRect() const;
    // The pixels of the control's picture, for kinds that keep one.
    virtual const TCustomDIBX* PictureSurface() const { return nullptr; }
    // Empty when the control has no clip of its own.
    TRect OwnClip() const;
    int32_t Color() const { return color_; }
    void SetColor(int32_t color);

    // Adds the control's visible rectangle to its base's dirty region.
    void Invalidate();
    // A descendant's dirty rectangle on its way to the base: ancestors that draw their children
    // displaced widen it, each passing it on to its own parent.
    virtual void InvalidateFromChild(TRect& r) const;
    // Its own picture, then the children.
    virtual void Draw(TCustomDIBX& surface);
    // The topmost control under the point whose mouse mode is in modes, or nullptr.
    TKisoControl* HitTest(int32_t x, int32_t y, std::initializer_list<uint8_t> modes);
    // Whether the control itself takes a point inside its screen rectangle (pictures with a
    // capture mask take only their opaque pixels); its children are asked either way.
    virtual bool HitsPicture(int32_t /*x*/, int32_t /*y*/) const { return true; }
    uint8_t IgnoreMouse() const { return ignore_mouse_; }
    const std::string& Cursor() const { return cursor_; }
    bool HandleKey() const { return handle_key_; }
    bool AniPaused() const;

    // Input, routed by the base list.
    virtual void LButtonDown(int32_t x, int32_t y);
    virtual void RButtonDown(int32_t x, int32_t y);
    virtual void LButtonUp(int32_t x, int32_t y);
    virtual void RButtonUp(int32_t x, int32_t y);
    virtual void MouseMove(int32_t x, int32_t y);
    virtual void MouseIn();
    virtual void MouseOut();
    virtual void AfterMouse() {}
    virtual void KeyDown(const TArrayString& keys);
    virtual void KeyUp(const TArrayString& keys);
    virtual void KeyRepeat(const TArrayString& keys);
    virtual void FocusGained() {}
    // Kinds that close on a right click anywhere (PR_RCLICKSCRAP): whether the setting is on,
    // and the close itself; true when the control took the click.
    virtual bool RightClickScrap() const { return false; }
    virtual bool ConsumeRightClick() { return false; }
    // Kinds placed by their parent's scrolled corner alone: no anchor, zoom or plus offset.
    virtual bool PlacedByCornerOnly() const { return false; }
    // Image kinds work their size out from the picture lazily; the position needs it first.
    virtual void UpdateStaleSize() {}
    TKisoControl* FindFocusable();

    // Motions. The motion playing on the control (a button's: that of its current look), or
    // nullptr; while one is attached it places the control instead of left and top.
    virtual TKisoMotion* GetMotion() const { return motion_.get(); }
    // The motion file becomes the control's own motion, replacing the one it had. Nothing plays
    // without the engine's motion files (tests of the display alone).
    void LoadMotion(std::string_view name);
    // The position and drawing order the motion gave the control are given up with it.
    void FreeMotion();
    // Every motion the control holds, before it is destroyed.
    virtual void FreeMotions() { FreeMotion(); }
    void RestartMotion();
    int32_t MotionX() const { return motion_x_; }
    int32_t MotionY() const { return motion_y_; }
    void SetMotionPosition(int32_t x, int32_t y);
    // The attached motion steps; when it has just finished the control goes (PR_AUTOSCRAP) or
    // raises PR_ONPLAYEND.
    bool Update() override;

    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SetPriority(int32_t priority) override;
    void SetPriorityBump(int32_t bump) override;

    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;
    // Children are created by kind byte and parented here before they read their own blocks.
    void LoadChildren(TByteReader& in, int32_t version);

    // Detaches from the parent without the focus and invalidation rules (destruction).
    void DetachFromParent();
    // A child is about to leave (moved elsewhere, released or destroyed); it is still whole.
    virtual void ChildLeaving(TKisoControl& /*child*/) {}

  protected:
    // The picture of the kind itself, under the children.
    virtual void DrawSelf(TCustomDIBX& /*surface*/, const TRect& /*clip*/) {}
    TArrayString PointArgs(int32_t x, int32_t y) const;
    // A motion of the file for this control, or nullptr without the engine's motion files.
    std::unique_ptr<TKisoMotion> MakeMotion(std::string_view name);
    // One step of a motion; true when the control asks to be destroyed because it finished.
    bool StepMotion(TKisoMotion& motion);
    // Whether the control's PR_REPEAT (for kinds that have it) is on.
    bool RepeatsMotion() const;

  private:
    void SetPlacement(int32_t& field, int32_t value);
    void ButtonDown(int32_t x, int32_t y, uint8_t event, uint8_t mode, uint8_t capture);
    // Stores a value that moves or cuts the picture, redrawing where it was and where it is.
    void SetAndRedraw(int32_t& field, int32_t value);
    // The handler property's field, or nullptr for any other identifier.
    std::string* HandlerField(uint8_t id);
    const std::string* HandlerField(uint8_t id) const {
        return const_cast<TKisoControl*>(this)->HandlerField(id);
    }
    int32_t ScreenCoord(bool x) const;
    int64_t PlainPlacement(bool x) const;
    bool ZoomedInParent(bool x, int64_t& position) const;

    int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    int32_t offset_x_ = 0, offset_y_ = 0;
    bool visible_ = true;
    TKisoControl* parent_ = nullptr;
    int32_t color_ = 0;
    // Sorted lazily: read through Children().
    mutable std::vector<TKisoControl*> children_;
    mutable bool children_sorted_ = true;
    TRect update_rect_{0, 0, 1, 1};
    std::string on_mouse_move_, on_mouse_in_, on_mouse_out_, on_lbtn_down_, on_lbtn_up_,
        on_rbtn_down_, on_rbtn_up_, on_wheel_down_, on_wheel_up_;
    uint8_t ignore_mouse_ = 0;
    std::string cursor_;
    bool pos_zoomed_ = false;
    int32_t clip_left_ = 0, clip_top_ = 0, clip_width_ = 0, clip_height_ = 0;
    int32_t motion_x_ = 0, motion_y_ = 0;
    int32_t plus_x_ = 0, plus_y_ = 0;
    bool ani_paused_ = false;
    bool handle_key_ = false;
    std::string on_key_down_, on_key_up_, on_key_repeat_, on_focus_in_, on_focus_out_;
    std::string on_idle_;
    std::unique_ptr<TKisoMotion> motion_;
};

// The property dispatch of scripts. Reading an identifier above 162 raises "GetPropエラー";
// writing 92, 93 or above 162 raises "SetPropエラー". A kind that does not implement a
// property reads its default and ignores writes.
TPropValue GetPropertyById(const TKisoObject& object, int id);
void SetPropertyById(TKisoObject& object, int id, const TCustomParam& value);
// The value a creation list's expression gives, converted to the property's type; nullptr (the
// expression yielded nothing) gives the property's fallback.
TPropValue ConvertForProperty(uint8_t id, const TCustomParam* value);

// A creation command's property list: for an identifier, std::nullopt when the list has no
// expression for it, else the value its expression gave (nullptr for nothing). The value is used
// before the next identifier is asked for.
using TPropertySource = std::function<std::optional<const TCustomParam*>(uint8_t id)>;
// Applies a creation list in the fixed order: the parent is looked up as a container (the active
// base when the name is empty or matches nothing), a stale picture size is worked out before the
// position, and the component is redrawn once at the end.
void ApplyProperties(TKisoObject& object, const TPropertySource& source);

}  // namespace kiso
