/*
 * Holds the two base layers and a registry of every other component, indexed by handle and by
 * name, and drives them each frame. It routes mouse and key input to controls, updates and draws
 * them, runs wipe transitions between the bases, and saves and restores all of this. Handlers
 * called from here may create or release objects, so after each call the code looks its targets up
 * again by handle instead of trusting pointers. Releases asked for during a frame are queued by
 * ScheduleRelease and carried out at the end of Update.
 */
#include "display/baselist.h"

#include <algorithm>

#include "base/sjis.h"
#include "display/kitemex.h"

namespace kiso {
namespace {

// The fixed names of base 0 and base 1. FindComponent also reads the bare "\x01" as the other
// base.
const std::string kBaseName[2] = {std::string("\x01"
                                              "BASE0"),
                                  std::string("\x01"
                                              "BASE1")};

// The number after the last "_" of a name, when the rest of the name is a number above 1 of at
// most nine digits; the position of that "_" in pos.
bool NumberSuffix(const std::string& name, size_t& pos, int32_t& number) {
    size_t underscore = std::string::npos;
    // Stepping by whole characters keeps a trail byte equal to '_' from being taken for a
    // separator.
    for (size_t i = 0; i < name.size(); i += CharLength(name, i)) {
        // A "_" in the first position is skipped, so the stem before the suffix is never empty.
        if (i > 0 && name[i] == '_') underscore = i;
    }
    if (underscore == std::string::npos) return false;
    const std::string_view digits = std::string_view(name).substr(underscore + 1);
    // Nine digits at most keep n within int32: the largest is 999999999.
    if (digits.empty() || digits.size() > 9) return false;
    int32_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    // A suffix of 0 or 1 does not count, so "btn_1" gets the stem "btn_1" and numbering from 2.
    // For "btn_7", pos is 3 and number is 7.
    if (n <= 1) return false;
    pos = underscore;
    number = n;
    return true;
}

}  // namespace

// TKisoBase

TKisoBase::TKisoBase(TKisoBaseList* owner, int index) : TKisoControl(owner), index_(index) {
    StoreName(kBaseName[index]);
}

void TKisoBase::AddDirtyRect(const TRect& rect) {
    // The rectangle is clipped to the base's own area first, so nothing outside it is recorded.
    const TRect r = Intersect(rect, {0, 0, Width(), Height()});
    if (!IsEmpty(r)) dirty_.Add(r);
}

void TKisoBase::InvalidateAll() {
    AddDirtyRect({0, 0, Width(), Height()});
}

TCustomDIBX* TKisoBase::GetSurface() {
    TKisoBaseList* list = Owner();
    // While no transition runs, the active base draws straight onto the frame. The back base, and
    // both bases during a transition, draw onto their own surfaces, which the wipe reads.
    if (list && list->FrameSurface() && &list->ActiveBase() == this && !list->Transition())
        return list->FrameSurface();
    return &own_surface_;
}

void TKisoBase::SetScreenSize(int32_t width, int32_t height, int bits) {
    SetWidth(width);
    SetHeight(height);
    // Negative sizes give an empty surface, while the width and height keep the values given.
    own_surface_.SetSize(std::max(width, 0), std::max(height, 0), bits);
}

// TKisoBaseList

TKisoBaseList::TKisoBaseList() {
    MakeBases();
}

void TKisoBaseList::MakeBases() {
    for (int i = 0; i < 2; ++i) {
        bases_[static_cast<size_t>(i)] = std::make_unique<TKisoBase>(this, i);
        // The bases take their handles from the same counter as the components but are not in
        // objects_; Resolve checks them separately.
        bases_[static_cast<size_t>(i)]->SetHandle(next_handle_++);
    }
}

TKisoBaseList::~TKisoBaseList() {
    DestroyAll();
}

void TKisoBaseList::DestroyAll() {
    // A motion's film releases the components it made (sounds) when it goes, so the motions go
    // while the registry can still be searched.
    for (const int32_t handle : Handles()) {
        // Handles() is a copy, so motions freed here may change the registry without upsetting the
        // loop.
        if (TKisoControl* c = ResolveControl(handle)) c->FreeMotions();
    }
    // A control may sit under one created after it, so every link is cut before any control
    // is freed.
    for (const auto& [handle, object] : objects_) {
        if (TKisoControl* c = object->AsControl()) c->DetachFromParent();
    }
    // The name index holds raw pointers into objects_, so it is emptied along with it.
    objects_.clear();
    names_.clear();
}

int32_t TKisoBaseList::RegisterObject(std::unique_ptr<TKisoObject> object) {
    // next_handle_ only ever grows in this class, so handles are not reused while the list lives,
    // not even across Reset.
    const int32_t handle = next_handle_++;
    object->SetHandle(handle);
    TKisoObject& o = *object;
    objects_.emplace(handle, std::move(object));
    // The name is indexed only after the object is in objects_, so a name stored before
    // registering is found.
    IndexName(o, true);
    return handle;
}

void TKisoBaseList::Unregister(TKisoObject& object) {
    // The name entry is removed first, because erasing from objects_ destroys the object.
    IndexName(object, false);
    objects_.erase(object.Handle());
}

void TKisoBaseList::IndexName(TKisoObject& object, bool add) {
    // Unnamed objects are never indexed, so names_ holds only non-empty names.
    if (object.Name().empty()) return;
    if (add) {
        names_[object.Name()].emplace(object.Handle(), &object);
        return;
    }
    const auto it = names_.find(object.Name());
    if (it == names_.end()) return;
    it->second.erase(object.Handle());
    // Empty name entries are dropped, so names_.contains means that some object holds the name;
    // CreateComponent and FreeSuffixName rely on this.
    if (it->second.empty()) names_.erase(it);
}

TKisoObject* TKisoBaseList::CreateComponent(uint8_t kind_byte) {
    // The top bit of the kind byte is masked off before the component is made.
    std::unique_ptr<TKisoObject> object = NewComponent(this, kind_byte & 0x7F);
    if (!object) return nullptr;
    if (object->WantsAutoName()) {
        // Takes the first free "objectN": with object0 and object1 taken, the new object gets
        // object2.
        for (int32_t n = 0;; ++n) {
            std::string name = "object" + std::to_string(n);
            if (!names_.contains(name)) {
                object->StoreName(std::move(name));
                break;
            }
        }
    }
    TKisoObject* created = object.get();
    RegisterObject(std::move(object));
    if (created->AsControl() && !Focused()) RequestRefocus();
    return created;
}

TKisoObject* TKisoBaseList::Resolve(int32_t handle) const {
    // Handle 0 stands for no object.
    if (handle == 0) return nullptr;
    for (const auto& base : bases_) {
        if (base->Handle() == handle) return base.get();
    }
    const auto it = objects_.find(handle);
    return it != objects_.end() ? it->second.get() : nullptr;
}

TKisoControl* TKisoBaseList::ResolveControl(int32_t handle) const {
    TKisoObject* object = Resolve(handle);
    return object ? object->AsControl() : nullptr;
}

bool TKisoBaseList::IsRegistered(const TKisoObject* object) const {
    // True only when the pointer is the very object registered under its handle; false for null.
    return object && Resolve(object->Handle()) == object;
}

TKisoObject* TKisoBaseList::FindComponent(std::string_view name) const {
    // The empty name and BASE0 both mean the active base, not base 0: with active_ 1, "" resolves
    // to base 1.
    if (name.empty() || name == kBaseName[0]) return bases_[static_cast<size_t>(active_)].get();
    if (name == "\x01" || name == kBaseName[1])
        return bases_[static_cast<size_t>(active_ ^ 1)].get();
    const auto it = names_.find(name);
    return it != names_.end() ? it->second.begin()->second : nullptr;
}

TKisoControl* TKisoBaseList::FindContainer(std::string_view name) const {
    // Unlike FindComponent, the BASE0 and BASE1 names mean fixed bases here; only "" and "\x01"
    // follow the active one.
    if (name.empty()) return bases_[static_cast<size_t>(active_)].get();
    if (name == "\x01") return bases_[static_cast<size_t>(active_ ^ 1)].get();
    if (name == kBaseName[0]) return bases_[0].get();
    if (name == kBaseName[1]) return bases_[1].get();
    const auto it = names_.find(name);
    if (it == names_.end()) return nullptr;
    // Objects without a control part that share the name are skipped.
    for (const auto& [handle, object] : it->second) {
        if (TKisoControl* control = object->AsControl()) return control;
    }
    return nullptr;
}

// A snapshot, so callers may release objects while walking it.
std::vector<int32_t> TKisoBaseList::Handles() const {
    std::vector<int32_t> out;
    out.reserve(objects_.size());
    for (const auto& [handle, object] : objects_)
        out.push_back(handle);
    return out;
}

std::vector<TKisoObject*> TKisoBaseList::Objects() const {
    std::vector<TKisoObject*> out;
    out.reserve(objects_.size());
    for (const auto& [handle, object] : objects_)
        out.push_back(object.get());
    return out;
}

void TKisoBaseList::ScheduleRelease(TKisoObject& object) {
    // Scripts reach the bases by name too; releasing one would empty its whole layer.
    const TKisoControl* control = object.AsControl();
    // An object that is not registered, or is a base, is never queued.
    if (!IsRegistered(&object) || (control && control->IsBase())) return;
    // A handle is queued at most once.
    if (!IsReleasePending(object)) pending_release_.push_back(object.Handle());
    // The name is dropped at once, so it is free for other objects before the release itself
    // happens in Update.
    AssignName(object, {});
}

bool TKisoBaseList::IsReleasePending(const TKisoObject& object) const {
    return std::find(pending_release_.begin(), pending_release_.end(), object.Handle()) !=
           pending_release_.end();
}

void TKisoBaseList::Release(TKisoObject& object) {
    if (!IsRegistered(&object)) return;
    if (TKisoControl* control = object.AsControl()) {
        // The control is invalidated while still attached, so the area it covered is repainted.
        control->Invalidate();
        control->DetachFromParent();
    }
    DestroyTree(object);
}

void TKisoBaseList::DestroyTree(TKisoObject& object) {
    const int32_t handle = object.Handle();
    if (TKisoControl* control = object.AsControl()) {
        // Children are copied because DetachFromParent changes the parent's list while this loop
        // runs.
        const std::vector<TKisoControl*> children = control->Children();
        for (TKisoControl* child : children) {
            child->DetachFromParent();
            // The tree is destroyed depth first, with every child freed before its parent.
            DestroyTree(*child);
        }
        control->FreeMotions();
    }
    // If the focused object goes, refocus_ makes the next ProcessInput pick a new focus.
    if (focused_ == handle) {
        focused_ = 0;
        refocus_ = true;
    }
    for (auto& base : bases_) {
        if (base->hot == handle) {
            base->hot = 0;
            base->captured = 0;
        }
    }
    events_.RemoveWaitingOf(handle);
    events_.Orphan(handle);
    // The handle also leaves the release queue, so Update does not resolve it again.
    std::erase(pending_release_, handle);
    // Unregister comes last because it destroys the object; nothing touches it afterwards.
    Unregister(object);
}

void TKisoBaseList::Rename(TKisoObject& object, std::string_view name) {
    if (name == object.Name()) return;
    const std::string wanted(name);
    if (!wanted.empty()) {
        const auto it = names_.find(wanted);
        TKisoObject* holder = nullptr;
        if (it != names_.end()) {
            for (const auto& [handle, other] : it->second) {
                // Any object other than the one being renamed that already holds the name.
                if (handle != object.Handle()) {
                    holder = other;
                    break;
                }
            }
        }
        if (holder) {
            // A control takes the name and the other holder moves to a free suffixed name ("btn"
            // to "btn_2"). A renamed object that is not a control instead has the holder scheduled
            // for release, which drops its name.
            if (object.AsControl())
                AssignName(*holder, FreeSuffixName(wanted));
            else
                ScheduleRelease(*holder);
        }
    }
    AssignName(object, wanted);
}

std::string TKisoBaseList::FreeSuffixName(const std::string& name) const {
    std::string stem = name;
    // Starts from the existing suffix: when "btn_5" is taken, "btn_5" is tried first, then
    // "btn_6".
    int64_t n = 2;
    size_t pos = 0;
    int32_t number = 0;
    if (NumberSuffix(name, pos, number)) {
        stem = name.substr(0, pos);
        n = number;
    }
    for (;; ++n) {
        std::string candidate = stem + "_" + std::to_string(n);
        if (!names_.contains(candidate)) return candidate;
    }
}

void TKisoBaseList::AssignName(TKisoObject& object, std::string name) {
    // An object not yet registered, as during CreateComponent, only stores the name.
    const bool registered = objects_.contains(object.Handle());
    if (registered) IndexName(object, false);
    object.StoreName(std::move(name));
    if (registered) IndexName(object, true);
    // Siblings are kept in drawing order, which the name takes part in.
    if (TKisoControl* control = object.AsControl(); control && control->Parent())
        control->Parent()->SortChildren();
}

TCustomWipe* TKisoBaseList::SetActiveBase(int32_t index, int kind, bool reverse, bool reset,
                                          int32_t elapsed, int32_t duration) {
    // Only the low bit is kept, so any index selects base 0 or base 1.
    active_ = index & 1;
    TCustomWipe* started = nullptr;
    // A new wipe starts only when reset is asked or none is running; otherwise a running wipe only
    // has its elapsed time set.
    if (reset || (kind != 0 && !transition_)) {
        transition_.reset();
        for (auto& base : bases_)
            base->InvalidateAll();
        if (kind != 0) {
            StartTransition(kind, reverse, duration);
            started = transition_.get();
        }
        TKisoControl* focused = Focused();
        // Focus held by a control that is not on the new active base is dropped so that a new one
        // is chosen.
        if (!focused || focused->GetBase() != &ActiveBase()) {
            focused_ = 0;
            refocus_ = true;
        }
    }
    if (transition_) transition_->SetElapsed(elapsed);
    return started;
}

void TKisoBaseList::StartTransition(int kind, bool reverse, int32_t duration) {
    if (!frame_surface_) return;
    TDIBX& old_picture = ActiveBase().OwnSurface();
    // The frame as now shown is copied into the active base's own surface. The wipe is then built
    // over the frame from that picture and the back base's own surface.
    old_picture.Assign(*frame_surface_);
    transition_ =
        CreateWipe(kind, *frame_surface_, old_picture, BackBase().OwnSurface(), wipe_environment);
    // When CreateWipe gives no wipe, nothing runs and SetActiveBase returns null.
    if (!transition_) return;
    transition_->SetDuration(duration);
    transition_->SetReverse(reverse);
}

int32_t TKisoBaseList::GetTransitionDuration() const {
    return transition_ ? transition_->Duration() : 0;
}

void TKisoBaseList::SetTransitionElapsed(int32_t ms) {
    if (transition_) transition_->SetElapsed(ms);
}

void TKisoBaseList::SetFrameSurface(TCustomDIBX* frame) {
    // A wipe is built over one frame surface, so changing the frame drops it.
    if (frame != frame_surface_) transition_.reset();
    frame_surface_ = frame;
}

void TKisoBaseList::SetSize(int32_t width, int32_t height) {
    if (width == width_ && height == height_) return;
    // A running wipe was made for the old size and is dropped.
    transition_.reset();
    width_ = width;
    height_ = height;
    for (auto& base : bases_)
        base->SetScreenSize(width, height, bits_);
}

void TKisoBaseList::SetBitCount(int bits) {
    if (bits == bits_) return;
    transition_.reset();
    bits_ = bits;
    for (auto& base : bases_) {
        base->SetScreenSize(width_, height_, bits_);
        base->InvalidateAll();
    }
}

// Input.

void TKisoBaseList::MouseDown(int button) {
    for (auto& base : bases_) {
        // Both bases track whether a button is held, but only the active base latches the press,
        // so only it sees clicks.
        base->left_down = button == 0;
        base->right_down = button == 1;
    }
    ActiveBase().left_press_latch = button == 0;
    ActiveBase().right_press_latch = button == 1;
}

void TKisoBaseList::MouseUp() {
    for (auto& base : bases_)
        base->left_down = base->right_down = false;
}

void TKisoBaseList::MouseMoveTo(int32_t x, int32_t y) {
    for (auto& base : bases_) {
        // moved is set only when the position actually changes.
        if (base->mouse_x != x || base->mouse_y != y) base->moved = true;
        base->mouse_x = x;
        base->mouse_y = y;
    }
}

void TKisoBaseList::Wheel(bool down) {
    if (down)
        ActiveBase().wheel_down_latch = true;
    else
        ActiveBase().wheel_up_latch = true;
}

void TKisoBaseList::SetKeyState(int32_t key, bool down) {
    // Key codes outside 0..255 are ignored.
    if (key < 0 || key > 255) return;
    const size_t k = static_cast<size_t>(key);
    // A down report for a key already held, or an up report for a key already up, changes nothing.
    if ((key_down_[k] != 0) == down) return;
    key_down_[k] = key_repeated_[k] = down ? 1 : 0;
    if (down) {
        // The first repeat comes kRepeatDelay milliseconds after the press, then every
        // kRepeatInterval, counted in ProcessInput.
        repeat_countdown_[k] = kRepeatDelay;
        key_down_flag_ = key_repeat_flag_ = true;
        // Keys are passed to the handlers as decimal strings.
        keys_down_.push_back(std::to_string(key));
        keys_repeated_.push_back(std::to_string(key));
    } else {
        key_up_flag_ = true;
        keys_up_.push_back(std::to_string(key));
    }
}

void TKisoBaseList::SetKeyPushed(int32_t key) {
    if (key >= 0 && key <= 255) key_pushed_[static_cast<size_t>(key)] = 1;
}

void TKisoBaseList::ClearKeys() {
    key_down_.fill(0);
    key_pushed_.fill(0);
    key_repeated_.fill(0);
    repeat_countdown_.fill(0);
    key_down_flag_ = key_up_flag_ = key_repeat_flag_ = false;
    keys_down_.clear();
    keys_up_.clear();
    keys_repeated_.clear();
}

bool TKisoBaseList::IsKeyDown(int32_t key) const {
    return key >= 0 && key <= 255 && key_down_[static_cast<size_t>(key)] != 0;
}

bool TKisoBaseList::WasKeyPushed(int32_t key) const {
    // Reads the snapshot taken in ProcessInput, so a push is reported for the whole frame after it
    // was set.
    return key >= 0 && key <= 255 && key_pushed_prev_[static_cast<size_t>(key)] != 0;
}

bool TKisoBaseList::WasKeyRepeated(int32_t key) const {
    return key >= 0 && key <= 255 && key_repeated_prev_[static_cast<size_t>(key)] != 0;
}

void TKisoBaseList::ProcessInput(int32_t elapsed_ms) {
    if (refocus_) SetFocus(ActiveBase().FindFocusable());
    // The pushes are snapshotted and then cleared, so each push is reported in exactly one frame.
    key_pushed_prev_ = key_pushed_;
    key_pushed_.fill(0);
    key_repeated_prev_ = key_repeated_;
    MouseStep(ActiveBase());
    TKisoControl* focused = Focused();
    // Each handler may release the focused control, so it is checked again before the next call.
    if (focused && focused->HandleKey()) {
        if (key_down_flag_) focused->KeyDown(keys_down_);
        if (key_repeat_flag_ && IsRegistered(focused)) focused->KeyRepeat(keys_repeated_);
        if (key_up_flag_ && IsRegistered(focused)) focused->KeyUp(keys_up_);
    }
    // The pending key lists are cleared whether or not a control took them.
    key_down_flag_ = key_up_flag_ = key_repeat_flag_ = false;
    keys_down_.clear();
    keys_up_.clear();
    keys_repeated_.clear();
    for (int key = 0; key < 256; ++key) {
        const size_t k = static_cast<size_t>(key);
        if (!key_down_[k]) continue;
        // When the countdown passes zero, one interval is added back, so a long frame yields one
        // repeat and carries the remainder; the repeat reaches the focused control in the next
        // ProcessInput.
        repeat_countdown_[k] -= elapsed_ms;
        key_repeated_[k] = repeat_countdown_[k] <= 0 ? 1 : 0;
        if (repeat_countdown_[k] <= 0) {
            repeat_countdown_[k] += kRepeatInterval;
            key_repeat_flag_ = true;
            keys_repeated_.push_back(std::to_string(key));
        }
    }
}

void TKisoBaseList::MouseStep(TKisoBase& base) {
    // Latches become per-step flags and are cleared, so each press and each wheel turn is seen in
    // exactly one step.
    base.left_pressed = base.left_press_latch;
    base.right_pressed = base.right_press_latch;
    base.wheel_down = base.wheel_down_latch;
    base.wheel_up = base.wheel_up_latch;
    base.left_press_latch = base.right_press_latch = false;
    base.wheel_down_latch = base.wheel_up_latch = false;
    const int32_t x = base.mouse_x, y = base.mouse_y;
    // A right press taken by a control that closes on right click reaches no other control.
    if (base.right_pressed && ScrapOnRightClick(base)) base.right_pressed = false;

    TKisoControl* hot = ResolveControl(base.hot);
    // While the hot control holds a capture, it gets the mouse wherever the pointer is; at most
    // one button release is reported per step.
    if (base.captured != 0 && hot) {
        if ((base.captured & TKisoBase::kCaptureLeft) && !base.left_down) {
            hot->LButtonUp(x, y);
            base.captured &= static_cast<uint8_t>(~TKisoBase::kCaptureLeft);
        } else if ((base.captured & TKisoBase::kCaptureRight) && !base.right_down) {
            hot->RButtonUp(x, y);
            base.captured &= static_cast<uint8_t>(~TKisoBase::kCaptureRight);
        }
        if (base.moved && IsRegistered(hot)) hot->MouseMove(x, y);
        if (IsRegistered(hot)) hot->AfterMouse();
        base.moved = false;
        return;
    }

    // Which IgnoreMouse values are passed depends on the press: a left press passes IM_NONE and
    // IM_RCLICK, a right press IM_NONE and IM_LCLICK, and no press all four.
    TKisoControl* target = base.left_pressed ? base.HitTest(x, y, {IM_NONE, IM_RCLICK})
                           : base.right_pressed
                               ? base.HitTest(x, y, {IM_NONE, IM_LCLICK})
                               : base.HitTest(x, y, {IM_NONE, IM_CLICK, IM_LCLICK, IM_RCLICK});
    base.captured = 0;
    const int32_t target_handle = target ? target->Handle() : 0;
    if (target) Route(base, target);
    // Route runs handlers that may release the target, so it is looked up again.
    target = ResolveControl(target_handle);

    if (hot && hot != target && IsRegistered(hot)) hot->MouseOut();
    target = ResolveControl(target_handle);
    if (target && (base.moved || target_handle != base.hot)) {
        // MouseIn is sent only when the control under the pointer changes.
        if (target_handle != base.hot) target->MouseIn();
        if (IsRegistered(target)) target->MouseMove(x, y);
    }
    // hot becomes 0 if the handlers above released the target.
    base.hot = ResolveControl(target_handle) ? target_handle : 0;
    base.moved = false;
}

// The controls that close on a right click are asked in creation order, which is handle order;
// the first that takes it swallows the press.
bool TKisoBaseList::ScrapOnRightClick(TKisoBase& base) {
    for (const auto& [handle, object] : objects_) {
        TKisoControl* control = object->AsControl();
        if (!control || !control->RightClickScrap() || !control->Visible() ||
            control->GetBase() != &base || control->IsPaused() || control->IsInCabinet())
            continue;
        // Only controls whose IgnoreMouse is IM_NONE or IM_LCLICK can take the right click.
        if (control->IgnoreMouse() != IM_NONE && control->IgnoreMouse() != IM_LCLICK) continue;
        // Closing only schedules the release, so the registry stays as it is.
        if (control->ConsumeRightClick()) return true;
    }
    return false;
}

void TKisoBaseList::Route(TKisoBase& base, TKisoControl* target) {
    const int32_t x = base.mouse_x, y = base.mouse_y;
    const int32_t handle = target->Handle();
    SetCursorFor(*target);
    if (base.left_pressed) {
        target->LButtonDown(x, y);
        TKisoControl* still = ResolveControl(handle);
        // Focus goes to the pressed control only if the press left it registered, not paused and
        // handling keys.
        if (still && !still->IsPaused() && still->HandleKey()) SetFocus(still);
    } else if (base.right_pressed) {
        target->RButtonDown(x, y);
    } else if (base.wheel_down) {
        target->RaiseEvent(PR_ONWHEELDOWN, {}, true);
    } else if (base.wheel_up) {
        target->RaiseEvent(PR_ONWHEELUP, {}, true);
    }
}

void TKisoBaseList::SetCursorFor(TKisoControl& target) {
    std::string name = target.Cursor();
    // default_cursor is asked only when the control names no cursor of its own.
    if (name.empty() && default_cursor) name = default_cursor();
    // show_cursor is called only when the cursor name changes.
    if (name == cursor_name_) return;
    cursor_name_ = name;
    if (show_cursor) show_cursor(name);
}

void TKisoBaseList::SetFocus(TKisoControl* control) {
    const int32_t handle = control ? control->Handle() : 0;
    if (handle == focused_) return;
    if (TKisoControl* old = Focused()) {
        // Only a named control gets the focus-out event.
        if (!old->Name().empty()) old->RaiseEvent(PR_ONFOCUSOUT);
    }
    focused_ = handle;
    if (control) control->RaiseEvent(PR_ONFOCUSIN);
    refocus_ = false;
    if (control) control->FocusGained();
}

// Update and draw.

void TKisoBaseList::Update() {
    int32_t last = 0;
    for (;;) {
        // The walk goes by handle with upper_bound instead of an iterator, so objects created or
        // released during UpdateOne do not break it; one created with a higher handle is updated
        // in this same pass.
        const auto it = objects_.upper_bound(last);
        if (it == objects_.end()) break;
        last = it->first;
        UpdateOne(*it->second);
    }
    // The queue is moved out first; releases asked for while these run land in the emptied queue
    // and wait for the next Update.
    const std::vector<int32_t> pending = std::move(pending_release_);
    pending_release_.clear();
    for (int32_t handle : pending) {
        if (TKisoObject* object = Resolve(handle)) Release(*object);
    }
}

void TKisoBaseList::UpdateOne(TKisoObject& object) {
    const int32_t handle = object.Handle();
    const bool in_cabinet = object.IsInCabinet();
    // The idle event is raised even for paused or queued objects, but not for objects in the
    // cabinet.
    if (!in_cabinet) object.RaiseEvent(PR_ONIDLE, {}, true);
    if (in_cabinet || object.IsPaused() || IsReleasePending(object)) return;
    // A true result from Update asks for release, which happens only if the object was not already
    // released during its own update.
    if (object.Update() && Resolve(handle) == &object) Release(object);
}

void TKisoBaseList::Draw() {
    present_rect_ = {};
    for (auto& base : bases_)
        DrawBase(*base);
    if (!transition_) return;
    // A transition that has run its time leaves the frame to the new picture until the flip
    // makes the back base the active one.
    if (transition_->Step()) {
        // When the wipe reports it is done, the frame gets the back base's picture and the whole
        // frame is marked for presenting.
        frame_surface_->Assign(BackBase().OwnSurface());
        present_rect_ = {0, 0, frame_surface_->Width(), frame_surface_->Height()};
    } else {
        present_rect_ = transition_->LastRect();
    }
}

void TKisoBaseList::DrawBase(TKisoBase& base) {
    if (!base.Visible()) return;
    TCustomDIBX* surface = base.GetSurface();
    if (!surface || surface->IsEmpty()) return;
    const std::vector<TRect> dirty = base.Dirty().Rects();
    for (const TRect& rect : dirty) {
        // Each dirty rectangle is drawn on its own, clipped to that rectangle only.
        surface->ResetClip();
        surface->AddClipRect(rect);
        // A negative base color means no background fill.
        if (base.Color() >= 0) {
            TRect fill{0, 0, base.Width(), base.Height()};
            const TRect clip = base.OwnClip();
            if (!IsEmpty(clip)) fill = Intersect(fill, clip);
            if (!IsEmpty(fill)) surface->FillRect(fill, surface->ColorToPixel(base.Color()));
        }
        base.Draw(*surface);
    }
    surface->ResetClip();
}

void TKisoBaseList::ClearDirty() {
    for (auto& base : bases_)
        base->Dirty().Clear();
}

// Save data.

void TKisoBaseList::SaveToStream(TByteWriter& out) const {
    // The order written here (size, active index, both bases, components, events, focus name) is
    // the order LoadFromStream reads.
    out.WriteInt32(width_);
    out.WriteInt32(height_);
    out.WriteInt32(active_);
    bases_[0]->SaveToStream(out);
    bases_[1]->SaveToStream(out);
    std::vector<const TKisoObject*> saved;
    for (const auto& [handle, object] : objects_) {
        // Controls, objects of kind LT_NONE and system objects are not saved in the component
        // list.
        if (object->AsControl() || object->Kind() == LT_NONE || object->IsSystem()) continue;
        if (IsReleasePending(*object)) continue;
        saved.push_back(object.get());
    }
    out.WriteCount(saved.size());
    for (const TKisoObject* object : saved) {
        out.WriteByte(object->Kind());
        object->SaveToStream(out);
    }
    // Events are saved with object names rather than handles, because handles are given out afresh
    // on load.
    events_.SaveToStream(out, [this](int32_t handle) {
        const TKisoObject* object = Resolve(handle);
        return object ? object->Name() : std::string();
    });
    const TKisoControl* focused = Focused();
    out.WriteString(focused ? focused->Name() : std::string());
}

void TKisoBaseList::Reset() {
    const int32_t width = width_, height = height_;
    const int32_t mouse_x = bases_[0]->mouse_x, mouse_y = bases_[0]->mouse_y;
    transition_.reset();
    events_.Clear();
    DestroyAll();
    pending_release_.clear();
    focused_ = 0;
    MakeBases();
    // Setting the size to -1 and then to 8x8 makes the first SetSize always run, so the new bases
    // get surfaces even when the old size matches.
    width_ = height_ = -1;
    SetSize(8, 8);
    SetSize(width, height);
    for (auto& base : bases_) {
        base->mouse_x = mouse_x;
        base->mouse_y = mouse_y;
    }
}

void TKisoBaseList::LoadFromStream(TByteReader& in, int32_t version) {
    Reset();
    try {
        SetSize(8, 8);
        const int32_t width = in.ReadInt32();
        const int32_t height = in.ReadInt32();
        // No game screen comes near this; the bases' surfaces are allocated at that size.
        if (width < 0 || height < 0 || int64_t{width} * height > kMaxScreenPixels)
            in.Fail("screen size", in.Position() - 8);
        SetSize(width, height);
        active_ = in.ReadInt32() & 1;
        for (auto& base : bases_) {
            base->LoadFromStream(in, version);
            // The bases get their fixed names back whatever the stream held.
            AssignName(*base, kBaseName[base->Index()]);
            base->InvalidateAll();
        }
        const int32_t count = in.ReadCount(1 + 4 + 4);
        for (int32_t i = 0; i < count; ++i) {
            const size_t at = in.Position();
            const uint8_t kind = in.ReadByte();
            TKisoObject* object = CreateComponent(kind);
            // Only non-control components may appear here; a control that did get created is
            // released before the failure is raised.
            if (!object || object->AsControl()) {
                if (object) Release(*object);
                in.Fail("component kind " + std::to_string(kind & 0x7F), at);
            }
            object->LoadFromStream(in, version);
        }
        events_.LoadFromStream(in, version, [this](std::string_view name) {
            // A base's event names the base itself: as a script alias the same name would mean
            // the active or the other base, which moves the event to the wrong layer whenever
            // base 1 is the active one.
            const TKisoObject* object = name == kBaseName[0]   ? bases_[0].get()
                                        : name == kBaseName[1] ? bases_[1].get()
                                                               : FindComponent(name);
            return object ? object->Handle() : 0;
        });
        // The focused control's name is present only in streams of version above 118.
        if (version > 118) {
            const std::string name = in.ReadString();
            TKisoControl* focused = name.empty() ? nullptr : FindContainer(name);
            if (focused) {
                focused_ = focused->Handle();
                focused->FocusGained();
                refocus_ = false;
            }
        }
    } catch (...) {
        // On any failure, the list is left as fresh bases at the size it had before loading, and
        // the exception is rethrown.
        Reset();
        throw;
    }
}

}  // namespace kiso
