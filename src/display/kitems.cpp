/*
 * Implements named objects, a property store for properties without a field, and controls joined
 * in a parent and child tree. That tree handles drawing order, screen placement, dirty rectangles,
 * clipped drawing, hit testing, input events and focus requests. Scripts reach properties through
 * GetPropertyById, SetPropertyById and ApplyProperties. These check the property table (PropInfo,
 * Implements) before the virtual GetProp or SetProp runs. Each GetProp or SetProp handles its own
 * ids and passes the rest to its base class, down to the stored map. Saving writes the object
 * fields, then the control fields, then each child with its kind byte, and loading reads the same
 * order back under version gates. Sibling order is lazy: SortChildren only marks it stale, and
 * Children() sorts on demand.
 */
#include "display/kitems.h"

#include <algorithm>
#include <limits>

#include "base/cp932.h"
#include "base/errors.h"
#include "display/baselist.h"
#include "display/imagecontext.h"
#include "display/kmotion.h"
#include "expr/values.h"
#include "render/dibx.h"

namespace kiso {
namespace {

// A value of the property's type holding one of its table numbers (strings read empty).
TPropValue TableValue(uint8_t id, int32_t number) {
    // Float keeps the number in f, and Str leaves s as constructed. Every other type, Bool
    // included, takes the number in i.
    TPropValue v;
    v.type = PropInfo(id).type;
    if (v.type == TPropType::Float)
        v.f = number;
    else if (v.type != TPropType::Str)
        v.i = number;
    return v;
}

// Getters hand back what the class holds (a flag as an integer, say); scripts read the table's
// type, so a flag converts to "TRUE"/"FALSE" and a number to its digits whatever the class keeps.
TPropValue InTableType(uint8_t id, TPropValue value) {
    // Values already of the table's type pass through unchanged. For example, a getter that
    // returns Int 1 for a Bool property comes back as Bool with i = 1.
    const TPropType type = PropInfo(id).type;
    if (value.type == type) return value;
    switch (type) {
        case TPropType::Bool:
            // A Float converts to Bool by a nonzero test on f, and any other type by a nonzero
            // test on i.
            value.i = value.type == TPropType::Float ? value.f != 0 : value.i != 0;
            break;
        case TPropType::Float:
            // A string is not parsed into a Float; only numeric i values are copied into f.
            if (value.type != TPropType::Str) value.f = value.i;
            break;
        // For a string property nothing is converted here; s goes on as the getter set it.
        case TPropType::Str:
            break;
        default:
            // Int and the other numeric types truncate a Float toward zero, so 2.9 becomes 2 and
            // -2.9 becomes -2.
            if (value.type == TPropType::Float) value.i = static_cast<int32_t>(value.f);
            break;
    }
    // The tag is changed last because the tests above read the getter's own type.
    value.type = type;
    return value;
}

// The value of a property before anything is written: its fallback.
TPropValue InitialValue(uint8_t id) {
    return TableValue(id, PropInfo(id).fallback);
}

bool IsControlsRow(uint8_t id) {
    // The kinds mask of PR_LEFT stands for the set of all visual kinds. A row counts as a controls
    // row when its own mask holds every one of those bits. For example, masks 0b1010 for PR_LEFT
    // and 0b1110 for id give 0b1010 after the AND, so the result is true.
    const uint32_t controls = PropInfo(PR_LEFT).kinds;
    return (PropInfo(id).kinds & controls) == controls;
}

// Bases have no kind of their own but carry every property all visual kinds have.
bool Implements(const TKisoObject& object, uint8_t id) {
    // The kind table decides first. Only a base falls back to the rows shared by every control.
    if (KindImplements(object.Kind(), id)) return true;
    const TKisoControl* control = object.AsControl();
    return control && control->IsBase() && IsControlsRow(id);
}

// The deepest level of children a save block may hold below a base.
constexpr int kMaxLoadedDepth = 256;

}  // namespace

// TKisoObject

void TKisoObject::SetName(std::string_view name) {
    // Writing the same name again does nothing. Once the object has an owner and a nonzero handle,
    // the rename goes through the owner's Rename instead of writing name_ here.
    if (name == name_) return;
    if (owner_ && handle_ != 0)
        owner_->Rename(*this, name);
    else
        name_ = std::string(name);
}

void TKisoObject::SetPriority(int32_t priority) {
    // Setting the priority clears the bump, so the sort key becomes the new priority alone.
    priority_ = priority;
    priority_bump_ = 0;
}

void TKisoObject::SetPriorityBump(int32_t bump) {
    priority_bump_ = bump;
}

bool TKisoObject::GetProp(uint8_t id, TPropValue& value) const {
    switch (id) {
        case PR_NAME:
            value = PropText(name_);
            return true;
        case PR_PRIORITY:
            value = PropValue(TPropType::Int, priority_);
            return true;
        case PR_COMPOTYPE:
            value = PropValue(TPropType::Int, Kind());
            return true;
        case PR_TAG:
            value = PropText(tag_);
            return true;
        default:
            // Every id not handled above is served from the stored map.
            return GetStored(id, value);
    }
}

bool TKisoObject::SetProp(uint8_t id, const TPropValue& value) {
    switch (id) {
        case PR_NAME:
            SetName(value.s);
            return true;
        case PR_PRIORITY:
            // Only a changed priority is applied, because SetPriority clears the bump and an equal
            // write must keep it.
            if (value.i != priority_) SetPriority(value.i);
            return true;
        case PR_TAG:
            tag_ = value.s;
            return true;
        default:
            // Every id not handled above goes into the stored map.
            return SetStored(id, value);
    }
}

bool TKisoObject::GetStored(uint8_t id, TPropValue& value) const {
    // Writes to the border source range still reach the map through SetStored, but reads here
    // always give an empty string.
    if (id >= PR_BORDERSOURCETL && id <= PR_BORDERSOURCEBR) {
        value = PropText({});  // written, never read back
        return true;
    }
    const auto it = stored_.find(id);
    // An id that was never written reads back as its table fallback.
    value = it != stored_.end() ? it->second : InitialValue(id);
    return true;
}

bool TKisoObject::SetStored(uint8_t id, const TPropValue& value) {
    // Writes to PR_COUNT report success but store nothing.
    if (id == PR_COUNT) return true;  // read only
    TPropValue stored = value;
    // Font styles keep only their low four bits, so 0x13 is stored as 3.
    if (id == PR_FONTSTYLE || id == PR_FONTHOVERSTYLE) stored.i &= 15;
    // Zooms below 1 are stored as 1, so 0 or -5 become 1.
    if ((id == PR_ZOOMX || id == PR_ZOOMY) && stored.i < 1) stored.i = 1;
    stored_[id] = std::move(stored);
    return true;
}

bool TKisoObject::IsPaused() const {
    // Only objects whose table row has PR_PAUSED can be paused. The flag is read through the full
    // dispatch, so the stored value or the fallback applies.
    return Implements(*this, PR_PAUSED) && GetPropertyById(*this, PR_PAUSED).i != 0;
}

std::string TKisoObject::Handler(uint8_t id) const {
    // The result is empty when the object lacks the event row or its value is not a string.
    if (!Implements(*this, id)) return {};
    TPropValue v;
    return GetProp(id, v) && v.type == TPropType::Str ? v.s : std::string();
}

bool TKisoObject::RaiseEvent(uint8_t id, TArrayString arguments, bool once, bool needs_unpaused) {
    // The checks run in order: the object must be registered (an owner and a nonzero handle), have
    // a handler, and not be busy. It must also not be paused when needs_unpaused is set, and with
    // once it must have no event of this id still queued. The event queue gets the handler text,
    // the arguments and the id.
    if (!owner_ || handle_ == 0) return false;
    const std::string handler = Handler(id);
    if (handler.empty() || IsBusy()) return false;
    if (needs_unpaused && IsPaused()) return false;
    if (once && owner_->Events().Has(handle_, id)) return false;
    owner_->Events().Add(handle_, handler, std::move(arguments), id);
    return true;
}

// LoadFromStream reads these four fields in the same order.
void TKisoObject::SaveToStream(TByteWriter& out) const {
    out.WriteString(name_);
    out.WriteInt32(priority_);
    out.WriteInt32(priority_bump_);
    out.WriteString(tag_);
}

void TKisoObject::LoadFromStream(TByteReader& in, int32_t version) {
    std::string name = in.ReadString();
    // Once registered, the name goes through the owner's AssignName rather than straight into
    // name_.
    if (owner_ && handle_ != 0)
        owner_->AssignName(*this, std::move(name));
    else
        name_ = std::move(name);
    priority_ = in.ReadInt32();
    // Blocks of version 103 or older carry no bump and get 0. The tag is read only from version
    // 120, so older blocks keep the current tag.
    priority_bump_ = version > 103 ? in.ReadInt32() : 0;
    if (version >= 120) tag_ = in.ReadString();
}

// TKisoControl

TKisoControl::TKisoControl(TKisoBaseList* owner) : TKisoComponent(owner) {}

TKisoControl::~TKisoControl() = default;

void TKisoControl::DetachFromParent() {
    if (!parent_) return;
    // The parent is told before the pointer is removed, and every copy of the pointer goes from
    // its list.
    parent_->ChildLeaving(*this);
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
}

namespace {

// Sibling order: the 0x01 0x01 snapshot on top, other system names at the bottom, then
// priority, then the name's bytes.
bool DrawsBefore(const TKisoControl* a, const TKisoControl* b) {
    // The two bytes 0x01 0x01 name the control drawn last of all. When only one of the pair has
    // that name, a draws first exactly when b is the one. System names draw before the rest.
    const std::string_view top("\x01\x01", 2);
    const bool a_top = a->Name() == top, b_top = b->Name() == top;
    if (a_top != b_top) return b_top;
    const bool a_sys = a->IsSystem(), b_sys = b->IsSystem();
    if (a_sys != b_sys) return a_sys;
    // Priority plus bump is added in 64 bits so two int32 values cannot overflow. For example, a
    // at 10 with bump -5 gives 5 and b at 6 gives 6, so a draws first and b paints over it.
    const int64_t pa = int64_t{a->Priority()} + a->PriorityBump();
    const int64_t pb = int64_t{b->Priority()} + b->PriorityBump();
    if (pa != pb) return pa < pb;
    // Ties go by the bytes of the name, which keeps the order total.
    return a->Name() < b->Name();
}

}  // namespace

void TKisoControl::SetParent(TKisoControl* parent) {
    // The call is refused when it moves nothing, or when the new parent is this control or one of
    // its descendants. Either case would make a loop.
    if (parent == parent_ || parent == this || (parent && IsAncestorOf(parent))) return;
    TKisoBaseList* list = Owner();
    TKisoControl* focused = list ? list->Focused() : nullptr;
    // IsAncestorOf counts the control itself, so this is also true when the control is the focused
    // one.
    const bool holds_focus = focused && IsAncestorOf(focused);
    // The first Invalidate marks the old area while the control is still placed there. The one
    // after the move marks the new area.
    Invalidate();
    DetachFromParent();
    parent_ = parent;
    if (parent_) {
        // Into its place among the siblings when they are in drawing order (emitters add children
        // by the thousand); at the end when they wait for a sort anyway.
        std::vector<TKisoControl*>& siblings = parent_->children_;
        // upper_bound puts the newcomer after its equals. A later stable sort would give the same
        // order, so the list stays sorted.
        if (parent_->children_sorted_)
            siblings.insert(std::upper_bound(siblings.begin(), siblings.end(), this, DrawsBefore),
                            this);
        else
            siblings.push_back(this);
    }
    Invalidate();
    if (!list) return;
    const bool in_active = GetBase() == &list->ActiveBase();
    // When the moved subtree held focus and has left the active base, focus is cleared and a new
    // focus requested.
    if (holds_focus) {
        if (!in_active) {
            list->ClearFocus();
            list->RequestRefocus();
        }
    } else if (!focused && in_active) {
        list->RequestRefocus();
    }
}

bool TKisoControl::IsAncestorOf(const TKisoControl* other) const {
    // The walk starts at other itself, so a control counts as its own ancestor.
    for (const TKisoControl* c = other; c; c = c->parent_) {
        if (c == this) return true;
    }
    return false;
}

void TKisoControl::SortChildren() {
    // The sort itself waits for the next call to Children().
    children_sorted_ = false;
}

// A child added while the order waits for a sort went to the end, so the stable sort puts it after
// its equals, where an insertion in order would have put it too.
const std::vector<TKisoControl*>& TKisoControl::Children() const {
    // Children() is const yet sorts, so children_ and children_sorted_ must be mutable.
    if (!children_sorted_) {
        std::stable_sort(children_.begin(), children_.end(), DrawsBefore);
        children_sorted_ = true;
    }
    return children_;
}

TKisoBase* TKisoControl::GetBase() {
    // The root of the tree is a base only when the control is attached under one. A detached
    // subtree gets nullptr.
    TKisoControl* c = this;
    while (c->parent_)
        c = c->parent_;
    return c->IsBase() ? static_cast<TKisoBase*>(c) : nullptr;
}

bool TKisoControl::IsInCabinet() const {
    // The walk starts at the parent, so a cabinet is not counted as inside itself.
    for (const TKisoControl* c = parent_; c; c = c->parent_) {
        if (c->IsCabinet()) return true;
    }
    return false;
}

bool TKisoControl::IsShown() const {
    const TKisoControl* c = this;
    // Every control on the path must be visible, and the root must be a visible base that is the
    // owner's active base.
    for (; c->parent_; c = c->parent_) {
        if (!c->Visible()) return false;
    }
    TKisoBaseList* list = Owner();
    return c->Visible() && c->IsBase() && list && c == &list->ActiveBase();
}

void TKisoControl::SetVisible(bool visible) {
    // Invalidate does nothing while hidden. So hiding marks the area before the flag drops, and
    // showing marks it after the flag rises.
    if (visible == visible_) return;
    if (!visible) Invalidate();
    visible_ = visible;
    if (visible) Invalidate();
    TKisoBaseList* list = Owner();
    if (!list) return;
    TKisoControl* focused = list->Focused();
    // Hiding a subtree that holds focus clears focus and asks for another. Showing a control while
    // nothing has focus also asks for one.
    if (!visible && focused && IsAncestorOf(focused)) {
        list->ClearFocus();
        list->RequestRefocus();
    } else if (visible && !focused) {
        list->RequestRefocus();
    }
}

// Left, top and the anchor place the picture: a script moving the control takes it off the
// motion's position. Children need nothing: their screen position counts from this one.
void TKisoControl::SetPlacement(int32_t& field, int32_t value) {
    // An equal value changes nothing and keeps the motion position. Any change drops the motion
    // position to 0, 0 and redraws the old and the new area.
    if (value == field) return;
    Invalidate();
    field = value;
    motion_x_ = motion_y_ = 0;
    Invalidate();
}

void TKisoControl::SetLeft(int32_t v) {
    SetPlacement(left_, v);
}

void TKisoControl::SetTop(int32_t v) {
    SetPlacement(top_, v);
}

void TKisoControl::MoveTo(int32_t left, int32_t top) {
    // The old and new rectangles are marked here; MoveQuietly itself never marks anything.
    if (left == left_ && top == top_) return;
    Invalidate();
    MoveQuietly(left, top);
    Invalidate();
}

void TKisoControl::MoveQuietly(int32_t left, int32_t top) {
    // MoveQuietly changes the position and drops the motion offset without marking any dirty
    // rectangle.
    if (left == left_ && top == top_) return;
    left_ = left;
    top_ = top;
    motion_x_ = motion_y_ = 0;
}

void TKisoControl::SetOffsetX(int32_t v) {
    SetPlacement(offset_x_, v);
}

void TKisoControl::SetOffsetY(int32_t v) {
    SetPlacement(offset_y_, v);
}

void TKisoControl::SetWidth(int32_t v) {
    SetAndRedraw(width_, v);
}

void TKisoControl::SetHeight(int32_t v) {
    SetAndRedraw(height_, v);
}

void TKisoControl::SetColor(int32_t color) {
    if (color == color_) return;
    color_ = color;
    Invalidate();
}

void TKisoControl::SetAndRedraw(int32_t& field, int32_t value) {
    // Invalidate runs before and after the write, so both the old and the new extent get
    // repainted.
    if (value == field) return;
    Invalidate();
    field = value;
    Invalidate();
}

int32_t TKisoControl::ZoomX() const {
    // Zoom is in 1/256 steps. A kind without PR_ZOOMX reports 256, which is unscaled.
    return KindImplements(Kind(), PR_ZOOMX) ? GetPropertyById(*this, PR_ZOOMX).i : 256;
}

int32_t TKisoControl::ZoomY() const {
    return KindImplements(Kind(), PR_ZOOMY) ? GetPropertyById(*this, PR_ZOOMY).i : 256;
}

bool TKisoControl::FlipH() const {
    return KindImplements(Kind(), PR_FLIPH) && GetPropertyById(*this, PR_FLIPH).i != 0;
}

bool TKisoControl::FlipV() const {
    return KindImplements(Kind(), PR_FLIPV) && GetPropertyById(*this, PR_FLIPV).i != 0;
}

int32_t TKisoControl::ScrollX() const {
    return KindImplements(Kind(), PR_SCROLLX) ? GetPropertyById(*this, PR_SCROLLX).i : 0;
}

int32_t TKisoControl::ScrollY() const {
    return KindImplements(Kind(), PR_SCROLLY) ? GetPropertyById(*this, PR_SCROLLY).i : 0;
}

// Screen position along one axis: an attached motion places the control itself.
int32_t TKisoControl::ScreenCoord(bool x) const {
    // Kinds placed by their corner alone use the motion's position while a motion is attached,
    // else left or top. The other kinds use the zoomed-parent rule when it applies, else the plain
    // rule.
    int64_t result = 0;
    if (PlacedByCornerOnly()) {
        if (GetMotion())
            result = x ? motion_x_ : motion_y_;
        else
            result = x ? left_ : top_;
    } else if (ZoomedInParent(x, result)) {
        result += x ? plus_x_ : plus_y_;
    } else {
        result = PlainPlacement(x);
    }
    // The parent's screen position less its scroll is added. For example, parent left 100, scroll
    // 20 and own 30 give 110.
    if (parent_) {
        result += x ? parent_->GetScreenLeft() - parent_->ScrollX()
                    : parent_->GetScreenTop() - parent_->ScrollY();
    }
    // The 64-bit sum is clamped to the int32 range, not wrapped.
    return SaturateToInt32(result);
}

// A picture placed in a zoomed picture of the same zoom, its position following the zoom: it is
// placed in the parent picture's own pixels, scaled by the parent's picture-to-size ratio in
// 16.16 fixed point and rounded up from a half. A parent without a size has no ratio.
bool TKisoControl::ZoomedInParent(bool x, int64_t& position) const {
    // The rule applies only with pos_zoomed_ set, a parent that is not a base, no motion, and
    // pictures on both sides. The zoom on the axis must also equal the parent's.
    if (!pos_zoomed_ || !parent_ || parent_->IsBase() || GetMotion()) return false;
    const TCustomDIBX* parent_picture = parent_->PictureSurface();
    const TCustomDIBX* picture = PictureSurface();
    if (!parent_picture || !picture) return false;
    if ((x ? ZoomX() : ZoomY()) != (x ? parent_->ZoomX() : parent_->ZoomY())) return false;
    const int64_t parent_size = x ? parent_->Width() : parent_->Height();
    // A parent size of 0 or below would give no ratio, so the plain rule is used instead.
    if (parent_size <= 0) return false;
    const int64_t parent_pixels = x ? parent_picture->Width() : parent_picture->Height();
    const int64_t own_pixels = x ? picture->Width() : picture->Height();
    const int64_t pos = x ? left_ : top_;
    const int64_t offset = x ? offset_x_ : offset_y_;
    const bool flip = x ? FlipH() : FlipV();
    // d is the parent's pixels per size unit in 16.16, kept at least 1 so the division below
    // cannot be by zero. For example, 200 pixels over width 100 gives d = 131072.
    const int64_t d = std::max<int64_t>(1, parent_pixels * 65536 / parent_size);
    // Under a flip the position is mirrored inside the parent's pixels, and the own picture's
    // extent is taken off.
    const int64_t v = (flip ? parent_pixels + offset - pos - own_pixels : pos - offset) * 65536;
    // Continuing with d = 131072: pos 51 and offset 10 give v = 41 * 65536. Then v / d = 20 with
    // remainder 65536, which is over 32767, so the result is 21 (20.5 rounded up).
    position = v / d + (v % d > 32767 ? 1 : 0);
    return true;
}

// The position in the parent by the plain rule: the anchor (counted from the far edge when
// flipped, scaled by the zoom) taken off the position (the motion's when one is attached, else
// scaled too when it follows the zoom), plus the extra offset.
int64_t TKisoControl::PlainPlacement(bool x) const {
    const int32_t zoom = x ? ZoomX() : ZoomY();
    const bool flip = x ? FlipH() : FlipV();
    const int64_t offset = x ? offset_x_ : offset_y_;
    const int64_t size = x ? width_ : height_;
    const int64_t pos = x ? left_ : top_;
    // For example, offset 10 at zoom 512 scales to 20, so the anchor is 20. Flipped with size 100,
    // it becomes 100 - 20 - 1 = 79.
    const int64_t scaled_offset = offset * zoom / 256;
    const int64_t anchor = flip ? size - scaled_offset - 1 : scaled_offset;
    // Continuing the example, pos 50 with pos_zoomed_ at zoom 512 gives 100. Without a flip the
    // result is 100 - 20 + plus, which is 80 when plus is 0.
    const int64_t p = GetMotion()   ? (x ? motion_x_ : motion_y_)
                      : pos_zoomed_ ? pos * zoom / 256
                                    : pos;
    return p - anchor + (x ? plus_x_ : plus_y_);
}

int32_t TKisoControl::GetScreenLeft() const {
    return ScreenCoord(true);
}

int32_t TKisoControl::GetScreenTop() const {
    return ScreenCoord(false);
}

int32_t TKisoControl::GetLocalLeft() const {
    // The local position always uses the plain rule. It adds no parent offset and skips the
    // corner-only and zoomed-parent cases.
    return SaturateToInt32(PlainPlacement(true));
}

int32_t TKisoControl::GetLocalTop() const {
    return SaturateToInt32(PlainPlacement(false));
}

TRect TKisoControl::GetScreenRect() const {
    // The size is added in 64 bits, then each edge is clamped, so an extreme position cannot wrap.
    const int64_t l = GetScreenLeft(), t = GetScreenTop();
    return {SaturateToInt32(l), SaturateToInt32(t), SaturateToInt32(l + width_),
            SaturateToInt32(t + height_)};
}

TRect TKisoControl::OwnClip() const {
    // A clip width or height below 1 means no clip of its own and gives an empty rectangle.
    // Otherwise the clip counts from the screen position.
    if (clip_width_ < 1 || clip_height_ < 1) return {};
    const int64_t l = int64_t{GetScreenLeft()} + clip_left_;
    const int64_t t = int64_t{GetScreenTop()} + clip_top_;
    return {SaturateToInt32(l), SaturateToInt32(t), SaturateToInt32(l + clip_width_),
            SaturateToInt32(t + clip_height_)};
}

void TKisoControl::Invalidate() {
    // Nothing is marked while the control is hidden or sits outside a base.
    if (!Visible()) return;
    TKisoBase* base = GetBase();
    if (!base) return;
    TRect r = GetScreenRect();
    // The area is limited to the parent's rectangle and then to the control's own clip. If either
    // makes it empty, nothing is marked.
    if (parent_) {
        r = Intersect(r, parent_->GetScreenRect());
        if (IsEmpty(r)) return;
    }
    const TRect clip = OwnClip();
    if (!IsEmpty(clip)) {
        r = Intersect(r, clip);
        if (IsEmpty(r)) return;
    }
    // Each ancestor may change r through InvalidateFromChild before the base records it.
    if (parent_) parent_->InvalidateFromChild(r);
    base->AddDirtyRect(r);
}

void TKisoControl::InvalidateFromChild(TRect& r) const {
    // By default r passes up to the root unchanged.
    if (parent_) parent_->InvalidateFromChild(r);
}

void TKisoControl::Draw(TCustomDIBX& surface) {
    // The clip is saved at the start and put back at the end, so the caller's clip survives the
    // children's ResetClip calls.
    const TRect saved = surface.ClipRect();
    const TRect c = surface.EffectiveClip();
    DrawSelf(surface, c);
    // Children are drawn only where the control's own rectangle meets the clip. Each child is
    // further clipped to its own clip, and children come in drawing order, so later ones paint
    // over earlier ones.
    const TRect r = Intersect(GetScreenRect(), c);
    if (!IsEmpty(r)) {
        // By position rather than by iterator, and without a per-frame copy: should a child's
        // drawing ever change this list, the walk still reads only live entries.
        const std::vector<TKisoControl*>& children = Children();
        for (size_t i = 0; i < children.size(); ++i) {
            TKisoControl* child = children[i];
            if (!child->Visible()) continue;
            const TRect cr = child->OwnClip();
            const TRect area = IsEmpty(cr) ? r : Intersect(r, cr);
            if (IsEmpty(area)) continue;
            surface.ResetClip();
            surface.AddClipRect(area);
            child->Draw(surface);
            surface.ResetClip();
        }
    }
    surface.SetClipRect(saved);
}

TKisoControl* TKisoControl::HitTest(int32_t x, int32_t y, std::initializer_list<uint8_t> modes) {
    // A point outside the control's own rectangle misses its whole subtree, even where a child
    // reaches beyond it.
    if (!Visible() || !Contains(GetScreenRect(), x, y)) return nullptr;
    const std::vector<TKisoControl*>& children = Children();
    // Children are tried from last to first, so the topmost one drawn takes the point.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (TKisoControl* hit = (*it)->HitTest(x, y, modes)) return hit;
    }
    // The control takes the point itself only when its ignore_mouse_ value is one of the modes
    // given and its picture test agrees.
    const bool takes_mode = std::find(modes.begin(), modes.end(), ignore_mouse_) != modes.end();
    return takes_mode && HitsPicture(x, y) ? this : nullptr;
}

bool TKisoControl::AniPaused() const {
    // A system-named child follows its parent's pause state.
    if (IsSystem() && parent_) return parent_->AniPaused();
    return ani_paused_;
}

TArrayString TKisoControl::PointArgs(int32_t x, int32_t y) const {
    // The subtraction is done in 64 bits, so the point relative to the screen corner cannot
    // overflow.
    return {std::to_string(int64_t{x} - GetScreenLeft()),
            std::to_string(int64_t{y} - GetScreenTop())};
}

// A press on a control that takes that button: the press is consumed, and unless the control
// is paused, busy or still has the event queued it raises the event and captures the button,
// so that the release comes back to it wherever the pointer is.
void TKisoControl::ButtonDown(int32_t x, int32_t y, uint8_t event, uint8_t mode, uint8_t capture) {
    TKisoBase* base = GetBase();
    // Bases, controls outside a base, and controls whose nonzero ignore_mouse_ differs from mode
    // all return here, without clearing the pressed flag. LButtonDown passes IM_RCLICK, so a
    // control whose ignore_mouse_ is 0 or IM_RCLICK takes a left press.
    if (IsBase() || !base || (ignore_mouse_ != 0 && ignore_mouse_ != mode)) return;
    TKisoBaseList* list = Owner();
    if (!IsPaused() && !IsBusy() && list && !list->Events().Has(Handle(), event)) {
        RaiseEvent(event, PointArgs(x, y));
        base->captured |= capture;
    }
    // Past the guard the button's pressed flag is cleared even when no event was raised.
    if (event == PR_ONLBTNDOWN)
        base->left_pressed = false;
    else
        base->right_pressed = false;
}

void TKisoControl::LButtonDown(int32_t x, int32_t y) {
    ButtonDown(x, y, PR_ONLBTNDOWN, IM_RCLICK, TKisoBase::kCaptureLeft);
}

void TKisoControl::RButtonDown(int32_t x, int32_t y) {
    ButtonDown(x, y, PR_ONRBTNDOWN, IM_LCLICK, TKisoBase::kCaptureRight);
}

void TKisoControl::LButtonUp(int32_t x, int32_t y) {
    RaiseEvent(PR_ONLBTNUP, PointArgs(x, y));
}

void TKisoControl::RButtonUp(int32_t x, int32_t y) {
    RaiseEvent(PR_ONRBTNUP, PointArgs(x, y));
}

void TKisoControl::MouseMove(int32_t x, int32_t y) {
    // With once set, a control keeps at most one move event in the queue.
    RaiseEvent(PR_ONMOUSEMOVE, PointArgs(x, y), true);
}

void TKisoControl::MouseIn() {
    RaiseEvent(PR_ONMOUSEIN);
}

void TKisoControl::MouseOut() {
    RaiseEvent(PR_ONMOUSEOUT);
}

void TKisoControl::KeyDown(const TArrayString& keys) {
    // Bases never raise key events. Each key event is queued at most once and only while the
    // control is not paused.
    if (!IsBase()) RaiseEvent(PR_ONKEYDOWN, keys, true, true);
}

void TKisoControl::KeyUp(const TArrayString& keys) {
    if (!IsBase()) RaiseEvent(PR_ONKEYUP, keys, true, true);
}

void TKisoControl::KeyRepeat(const TArrayString& keys) {
    if (!IsBase()) RaiseEvent(PR_ONKEYREPEAT, keys, true, true);
}

TKisoControl* TKisoControl::FindFocusable() {
    // The search goes depth first from the topmost child and skips hidden children along with
    // their subtrees. A control answers for itself only when it handles keys and is not paused.
    const std::vector<TKisoControl*>& children = Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!(*it)->Visible()) continue;
        if (TKisoControl* found = (*it)->FindFocusable()) return found;
    }
    return handle_key_ && !IsPaused() ? this : nullptr;
}

std::string* TKisoControl::HandlerField(uint8_t id) {
    // GetProp and SetProp look here first, so these event ids never reach the stored map.
    switch (id) {
        case PR_ONMOUSEMOVE:
            return &on_mouse_move_;
        case PR_ONMOUSEIN:
            return &on_mouse_in_;
        case PR_ONMOUSEOUT:
            return &on_mouse_out_;
        case PR_ONLBTNDOWN:
            return &on_lbtn_down_;
        case PR_ONLBTNUP:
            return &on_lbtn_up_;
        case PR_ONRBTNDOWN:
            return &on_rbtn_down_;
        case PR_ONRBTNUP:
            return &on_rbtn_up_;
        case PR_ONWHEELDOWN:
            return &on_wheel_down_;
        case PR_ONWHEELUP:
            return &on_wheel_up_;
        case PR_ONKEYDOWN:
            return &on_key_down_;
        case PR_ONKEYUP:
            return &on_key_up_;
        case PR_ONKEYREPEAT:
            return &on_key_repeat_;
        case PR_ONFOCUSIN:
            return &on_focus_in_;
        case PR_ONFOCUSOUT:
            return &on_focus_out_;
        case PR_ONIDLE:
            return &on_idle_;
        default:
            return nullptr;
    }
}

bool TKisoControl::GetProp(uint8_t id, TPropValue& value) const {
    if (const std::string* handler = HandlerField(id)) {
        value = PropText(*handler);
        return true;
    }
    switch (id) {
        case PR_PARENT:
            value = PropText(parent_ ? parent_->Name() : std::string());
            return true;
        case PR_LEFT:
            value = PropValue(TPropType::Int, left_);
            return true;
        case PR_TOP:
            value = PropValue(TPropType::Int, top_);
            return true;
        case PR_WIDTH:
            value = PropValue(TPropType::Int, width_);
            return true;
        case PR_HEIGHT:
            value = PropValue(TPropType::Int, height_);
            return true;
        case PR_COLOR:
            value = PropValue(TPropType::Int, color_);
            return true;
        case PR_OFFSETX:
            value = PropValue(TPropType::Int, offset_x_);
            return true;
        case PR_OFFSETY:
            value = PropValue(TPropType::Int, offset_y_);
            return true;
        case PR_VISIBLE:
            value = PropValue(TPropType::Int, Visible() ? 1 : 0);
            return true;
        case PR_IGNOREMOUSE:
            value = PropValue(TPropType::Int, ignore_mouse_);
            return true;
        case PR_CURSOR:
            value = PropText(cursor_);
            return true;
        case PR_POSZOOMED:
            value = PropValue(TPropType::Int, pos_zoomed_ ? 1 : 0);
            return true;
        case PR_CLIPLEFT:
            value = PropValue(TPropType::Int, clip_left_);
            return true;
        case PR_CLIPTOP:
            value = PropValue(TPropType::Int, clip_top_);
            return true;
        case PR_CLIPWIDTH:
            value = PropValue(TPropType::Int, clip_width_);
            return true;
        case PR_CLIPHEIGHT:
            value = PropValue(TPropType::Int, clip_height_);
            return true;
        case PR_ANIPAUSED:
            value = PropValue(TPropType::Int, AniPaused() ? 1 : 0);
            return true;
        // This reads as ReadOnly. It is 1 only when a motion exists, is not finished, and neither
        // pause applies.
        case PR_PLAYING: {
            const TKisoMotion* motion = GetMotion();
            const bool playing = motion && !motion->Finished() && !IsPaused() && !AniPaused();
            value = PropValue(TPropType::ReadOnly, playing ? 1 : 0);
            return true;
        }
        case PR_HANDLEKEY:
            value = PropValue(TPropType::Int, handle_key_ ? 1 : 0);
            return true;
        case PR_PLUSX:
            value = PropValue(TPropType::Int, plus_x_);
            return true;
        case PR_PLUSY:
            value = PropValue(TPropType::Int, plus_y_);
            return true;
        case PR_ORIGWIDTH:
            // Fire controls break out here so the component answers. All other kinds report the
            // current size.
            if (Kind() == LT_FIRE) break;
            value = PropValue(TPropType::Int, width_);
            return true;
        case PR_ORIGHEIGHT:
            if (Kind() == LT_FIRE) break;
            value = PropValue(TPropType::Int, height_);
            return true;
        default:
            break;
    }
    return TKisoComponent::GetProp(id, value);
}

bool TKisoControl::SetProp(uint8_t id, const TPropValue& value) {
    if (std::string* handler = HandlerField(id)) {
        *handler = value.s;
        return true;
    }
    TKisoBaseList* list = Owner();
    switch (id) {
        case PR_NAME:
            // A base keeps its name, though the write still reports success.
            if (!IsBase()) SetName(value.s);
            return true;
        case PR_PARENT:
            if (!IsBase() && list) {
                // A name with no matching container leaves the parent unchanged.
                if (TKisoControl* container = list->FindContainer(value.s)) SetParent(container);
            }
            return true;
        case PR_LEFT:
            SetLeft(value.i);
            return true;
        case PR_TOP:
            SetTop(value.i);
            return true;
        case PR_WIDTH:
            SetWidth(value.i);
            return true;
        case PR_HEIGHT:
            SetHeight(value.i);
            return true;
        case PR_COLOR:
            SetColor(value.i);
            return true;
        case PR_OFFSETX:
            SetOffsetX(value.i);
            return true;
        case PR_OFFSETY:
            SetOffsetY(value.i);
            return true;
        case PR_VISIBLE:
            SetVisible(value.i != 0);
            return true;
        case PR_IGNOREMOUSE:
            // The value is cut to a byte, so 257 is stored as 1.
            ignore_mouse_ = static_cast<uint8_t>(value.i);
            return true;
        case PR_CURSOR:
            cursor_ = value.s;
            return true;
        case PR_POSZOOMED:
            // The placement rule changes with this flag, so the old and the new area are marked.
            if ((value.i != 0) != pos_zoomed_) {
                Invalidate();
                pos_zoomed_ = value.i != 0;
                Invalidate();
            }
            return true;
        case PR_CLIPLEFT:
            SetAndRedraw(clip_left_, value.i);
            return true;
        case PR_CLIPTOP:
            SetAndRedraw(clip_top_, value.i);
            return true;
        case PR_CLIPWIDTH:
            SetAndRedraw(clip_width_, value.i);
            return true;
        case PR_CLIPHEIGHT:
            SetAndRedraw(clip_height_, value.i);
            return true;
        case PR_ANIPAUSED:
            // The flag is stored without any redraw.
            ani_paused_ = value.i != 0;
            return true;
        // Writes to PR_PLAYING are accepted and ignored.
        case PR_PLAYING:
            return true;
        case PR_HANDLEKEY: {
            const bool on = value.i != 0;
            if (on == handle_key_) return true;
            handle_key_ = on;
            if (list) {
                TKisoControl* focused = list->Focused();
                // Focus is sought again when key handling turns on while nothing has focus, or
                // turns off on the focused control.
                if ((on && !focused) || (!on && focused == this)) list->RequestRefocus();
            }
            return true;
        }
        case PR_PLUSX:
            SetAndRedraw(plus_x_, value.i);
            return true;
        case PR_PLUSY:
            SetAndRedraw(plus_y_, value.i);
            return true;
        case PR_ORIGWIDTH:
        case PR_ORIGHEIGHT:
            // For every kind but fire these writes are dropped; fire passes them on to the
            // component.
            if (Kind() != LT_FIRE) return true;
            break;
        default:
            break;
    }
    return TKisoComponent::SetProp(id, value);
}

std::unique_ptr<TKisoMotion> TKisoControl::MakeMotion(std::string_view name) {
    const TImageContext* context = TImageContext::Of(Owner());
    // A motion needs an image context with a loader. A name that loads no film gives nullptr.
    if (!context || !context->load_motion) return nullptr;
    std::unique_ptr<TMotionFilm> film = context->load_motion(*this, name);
    return film ? std::make_unique<TKisoMotion>(std::move(film)) : nullptr;
}

void TKisoControl::LoadMotion(std::string_view name) {
    // The old motion goes first, so its position and bump are reset even when the new load fails.
    FreeMotion();
    motion_ = MakeMotion(name);
}

void TKisoControl::FreeMotion() {
    if (!motion_) return;
    motion_.reset();
    // SetMotionPosition marks the area, and the bump reset re-sorts the siblings.
    SetMotionPosition(0, 0);
    SetPriorityBump(0);
}

void TKisoControl::RestartMotion() {
    if (motion_) motion_->Restart();
}

void TKisoControl::SetMotionPosition(int32_t x, int32_t y) {
    if (x == motion_x_ && y == motion_y_) return;
    Invalidate();
    motion_x_ = x;
    motion_y_ = y;
    Invalidate();
}

bool TKisoControl::RepeatsMotion() const {
    return KindImplements(Kind(), PR_REPEAT) && GetPropertyById(*this, PR_REPEAT).i != 0;
}

bool TKisoControl::StepMotion(TKisoMotion& motion) {
    const TImageContext* context = TImageContext::Of(Owner());
    // Without a context the step gets 0 ms. When Step reports true, a control with PR_AUTOSCRAP
    // set returns true; otherwise it raises PR_ONPLAYEND and returns false.
    if (!motion.Step(*this, context ? context->frame_elapsed_ms : 0, RepeatsMotion())) return false;
    if (KindImplements(Kind(), PR_AUTOSCRAP) && GetPropertyById(*this, PR_AUTOSCRAP).i != 0)
        return true;
    RaiseEvent(PR_ONPLAYEND);
    return false;
}

bool TKisoControl::Update() {
    TKisoMotion* motion = GetMotion();
    return motion && StepMotion(*motion);
}

void TKisoControl::SetPriority(int32_t priority) {
    // The parent's order is marked stale and re-sorted on its next Children() call.
    TKisoComponent::SetPriority(priority);
    if (parent_) parent_->SortChildren();
    Invalidate();
}

void TKisoControl::SetPriorityBump(int32_t bump) {
    // An equal bump returns early, so no sort and no redraw happen.
    if (bump == PriorityBump()) return;
    TKisoComponent::SetPriorityBump(bump);
    if (parent_) parent_->SortChildren();
    Invalidate();
}

void TKisoControl::SaveToStream(TByteWriter& out) const {
    TKisoComponent::SaveToStream(out);
    // LoadFromStream must read these fields in exactly this order.
    for (int32_t v : {left_, top_, width_, height_, offset_x_, offset_y_})
        out.WriteInt32(v);
    out.WriteBool(pos_zoomed_);
    for (int32_t v : {motion_x_, motion_y_, plus_x_, plus_y_})
        out.WriteInt32(v);
    for (int32_t v : {clip_left_, clip_top_, clip_width_, clip_height_})
        out.WriteInt32(v);
    out.WriteBool(ani_paused_);
    out.WriteBool(visible_);
    out.WriteInt32(color_);
    for (int32_t v : {update_rect_.Left, update_rect_.Top, update_rect_.Right, update_rect_.Bottom})
        out.WriteInt32(v);
    out.WriteByte(ignore_mouse_);
    for (const std::string* s :
         {&cursor_, &on_mouse_move_, &on_mouse_in_, &on_mouse_out_, &on_lbtn_down_, &on_lbtn_up_,
          &on_rbtn_down_, &on_rbtn_up_, &on_wheel_down_, &on_wheel_up_})
        out.WriteString(*s);
    out.WriteBool(handle_key_);
    for (const std::string* s :
         {&on_key_down_, &on_key_up_, &on_key_repeat_, &on_focus_in_, &on_focus_out_})
        out.WriteString(*s);
    // Kind LT_NONE children, system names and children waiting for release are left out. The list
    // is built first so the count written matches the blocks that follow.
    std::vector<const TKisoControl*> saved;
    for (const TKisoControl* child : Children()) {
        const TKisoBaseList* list = child->Owner();
        if (child->Kind() == LT_NONE || child->IsSystem()) continue;
        if (list && list->IsReleasePending(*child)) continue;
        saved.push_back(child);
    }
    out.WriteCount(saved.size());
    for (const TKisoControl* child : saved) {
        out.WriteByte(child->Kind());
        child->SaveToStream(out);
    }
}

void TKisoControl::LoadFromStream(TByteReader& in, int32_t version) {
    // The version gates read motion position and plus from 130, the clip and animation pause after
    // 103, mouse-in after 101, and key handling after 117. Fields absent from an older block keep
    // their current values.
    TKisoComponent::LoadFromStream(in, version);
    int32_t* geometry[] = {&left_, &top_, &width_, &height_, &offset_x_, &offset_y_};
    for (int32_t* v : geometry)
        *v = in.ReadInt32();
    pos_zoomed_ = in.ReadBool();
    if (version >= 130) {
        for (int32_t* v : {&motion_x_, &motion_y_, &plus_x_, &plus_y_})
            *v = in.ReadInt32();
    }
    if (version > 103) {
        for (int32_t* v : {&clip_left_, &clip_top_, &clip_width_, &clip_height_})
            *v = in.ReadInt32();
        ani_paused_ = in.ReadBool();
    }
    visible_ = in.ReadBool();
    color_ = in.ReadInt32();
    for (int32_t* v :
         {&update_rect_.Left, &update_rect_.Top, &update_rect_.Right, &update_rect_.Bottom})
        *v = in.ReadInt32();
    ignore_mouse_ = in.ReadByte();
    cursor_ = in.ReadString();
    on_mouse_move_ = in.ReadString();
    if (version > 101) on_mouse_in_ = in.ReadString();
    for (std::string* s : {&on_mouse_out_, &on_lbtn_down_, &on_lbtn_up_, &on_rbtn_down_,
                           &on_rbtn_up_, &on_wheel_down_, &on_wheel_up_})
        *s = in.ReadString();
    if (version > 117) {
        handle_key_ = in.ReadBool();
        for (std::string* s :
             {&on_key_down_, &on_key_up_, &on_key_repeat_, &on_focus_in_, &on_focus_out_})
            *s = in.ReadString();
    }
    LoadChildren(in, version);
}

void TKisoControl::LoadChildren(TByteReader& in, int32_t version) {
    // A kind byte and the smallest object block: an empty name and a priority.
    const size_t count_at = in.Position();
    // This is the smallest byte size of one child, passed to ReadCount with the count.
    const int32_t count = in.ReadCount(1 + 4 + 4);
    // Reading, drawing and hit-testing recurse once per level; a damaged block must not nest
    // deeper than any game does and run the stack out.
    int depth = 0;
    // depth is the number of ancestors of this control.
    for (const TKisoControl* c = this; c->parent_; c = c->parent_)
        ++depth;
    // The limit fails the load only when there are children to read at that depth.
    if (count > 0 && depth >= kMaxLoadedDepth)
        in.Fail("children nested deeper than " + std::to_string(kMaxLoadedDepth) + " levels",
                count_at);
    TKisoBaseList* list = Owner();
    for (int32_t i = 0; i < count; ++i) {
        const size_t at = in.Position();
        const uint8_t kind = in.ReadByte();
        TKisoObject* object = list ? list->CreateComponent(kind) : nullptr;
        TKisoControl* child = object ? object->AsControl() : nullptr;
        // A kind that gives no object, or an object that is not a control, fails the load at the
        // kind byte's position. A non-control object is released first.
        if (!child) {
            if (object) list->Release(*object);
            in.Fail("component kind " + std::to_string(kind & 0x7F), at);
        }
        // The child is linked directly rather than through SetParent, so there is no redraw, no
        // focus check and no sorted insert.
        child->parent_ = this;
        children_.push_back(child);
        // The child is linked before its block is read, so its own depth count sees all its
        // ancestors.
        child->LoadFromStream(in, version);
    }
    // The loaded children are sorted on the next Children() call.
    SortChildren();
}

// The dispatch.

TPropValue GetPropertyById(const TKisoObject& object, int id) {
    // Ids outside the table throw, and reserved rows read as 0 in the row's type.
    if (id < 0 || id >= kPropCount) throw EKisoError(Utf8ToCp932("GetPropエラー"));
    const uint8_t pid = static_cast<uint8_t>(id);
    if (PropInfo(pid).type == TPropType::Reserved) return TableValue(pid, 0);
    // For rows the object lacks, controls report their size for the original width and height.
    // Every other row gives the table's other value.
    if (!Implements(object, pid)) {
        // Without a source of its own, a control's unzoomed size is its size.
        const TKisoControl* control = object.AsControl();
        if (control && pid == PR_ORIGWIDTH) return PropValue(TPropType::Int, control->Width());
        if (control && pid == PR_ORIGHEIGHT) return PropValue(TPropType::Int, control->Height());
        return TableValue(pid, PropInfo(pid).other);
    }
    // The value starts at the fallback, so a getter that leaves it untouched yields the fallback.
    // The getter's return value is ignored.
    TPropValue value = InitialValue(pid);
    object.GetProp(pid, value);
    return InTableType(pid, std::move(value));
}

TPropValue ConvertForProperty(uint8_t id, const TCustomParam* value) {
    // A missing parameter gives the fallback, and a flag is stored as exactly 0 or 1.
    if (!value) return InitialValue(id);
    TPropValue v;
    v.type = PropInfo(id).type;
    switch (v.type) {
        case TPropType::Float:
            v.f = value->GetFloat();
            break;
        case TPropType::Bool:
            v.i = value->GetFlag() != 0 ? 1 : 0;
            break;
        case TPropType::Str:
            v.s = value->GetStr();
            break;
        default:
            v.i = value->GetInt();
            break;
    }
    return v;
}

void ApplyProperties(TKisoObject& object, const TPropertySource& source) {
    TKisoControl* control = object.AsControl();
    TKisoBaseList* list = object.Owner();
    // Properties are applied in ApplyOrder. An absent entry is skipped, while a present null
    // pointer resets the row to its fallback.
    for (const uint8_t id : ApplyOrder()) {
        const std::optional<const TCustomParam*> value = source(id);
        if (!value) continue;
        if (id == PR_PARENT) {
            if (!control || control->IsBase() || !list) continue;
            // An empty or unknown container name puts the control under the active base.
            TKisoControl* container = list->FindContainer(*value ? (*value)->GetStr() : "");
            control->SetParent(container ? container : &list->ActiveBase());
            continue;
        }
        // A stale size is worked out again before a left value is applied.
        if (id == PR_LEFT && control) control->UpdateStaleSize();
        if (!Implements(object, id)) continue;
        object.SetProp(id, ConvertForProperty(id, *value));
    }
    // One final redraw covers the changes made by all the setters.
    if (control) control->Invalidate();
}

void SetPropertyById(TKisoObject& object, int id, const TCustomParam& value) {
    // Out-of-range and reserved ids throw. Read-only rows and rows the object lacks are dropped
    // without an error.
    if (id < 0 || id >= kPropCount ||
        PropInfo(static_cast<uint8_t>(id)).type == TPropType::Reserved)
        throw EKisoError(Utf8ToCp932("SetPropエラー"));
    const uint8_t pid = static_cast<uint8_t>(id);
    if (PropInfo(pid).type == TPropType::ReadOnly || !Implements(object, pid)) return;
    object.SetProp(pid, ConvertForProperty(pid, &value));
}

}  // namespace kiso
