/*
 * Loads, writes and plays a film. A file is a 10-byte magic and three version digits, then the
 * header fields, a track count, and for each track a kind byte and its fields. Both reading and
 * writing go through the same Visit calls. After loading, Resolve links tracks into After chains
 * and works out the duration. Seek then shows a frame: each track that holds it computes its
 * properties into props_, and WriteProps copies them onto a component in the base list. In cinema
 * mode each track has a component of its own and transition tracks decide the active page. In
 * motion mode the tracks write onto the one target control. Components are tracked only by handle,
 * so each use resolves them again.
 */
#include "motion/filmmanager.h"

#include <algorithm>

#include "base/bytestream.h"
#include "base/paths.h"
#include "base/rect.h"
#include "display/baselist.h"
#include "display/props.h"
#include "motion/pictureframes.h"
#include "motion/rectframes.h"
#include "motion/soundframes.h"
#include "motion/wipeframes.h"
#include "render/dibsurface.h"
#include "wipes/wipes.h"

namespace kiso {
namespace {

constexpr std::string_view kCinemaMagic = "KisoCinema";
constexpr std::string_view kMotionMagic = "KisoMotion";
// A kind byte and the common part of a record: the least a track takes in a file.
constexpr size_t kMinTrackBytes = 1 + 6 * 4 + 3;

}  // namespace

// Elsewhere in this file kind 3 is treated as a transition (TWipeFrameList) and kind 4 as a sound,
// matching this table.
std::unique_ptr<TCustomFrameList> NewFrameList(uint8_t kind) {
    switch (kind) {
        case 0:
            return std::make_unique<TImageFrameList>();
        case 1:
            return std::make_unique<TLabelFrameList>();
        case 2:
            return std::make_unique<TBoxFrameList>();
        case 3:
            return std::make_unique<TWipeFrameList>();
        case 4:
            return std::make_unique<TSoundFrameList>();
        case 5:
            return std::make_unique<TTileFrameList>();
        case 6:
            return std::make_unique<TParticleFrameList>();
        case 7:
            return std::make_unique<TFireFrameList>();
        default:
            return nullptr;
    }
}

TFilmManager::TFilmManager() = default;

// Clear releases every component the tracks still hold in the base list.
TFilmManager::~TFilmManager() {
    Clear();
}

// Only switches mode and target; components already created keep their names and handles.
void TFilmManager::SetBaseList(TKisoBaseList* list, std::string owner_name) {
    list_ = list;
    owner_name_ = std::move(owner_name);
    motion_mode_ = false;
}

void TFilmManager::SetMotionTarget(TKisoBaseList* list, int32_t handle) {
    list_ = list;
    target_ = handle;
    motion_mode_ = true;
}

// Tracks are hidden with t = -1, before any track that starts at frame 0 or later, so no sound is
// handed on and each component is released. last_wipe_ is reset because it points into tracks_.
void TFilmManager::Clear() {
    for (const auto& track : tracks_)
        HideTrack(*track, -1);
    tracks_.clear();
    duration_ = 0;
    current_frame_ = -1;
    OriginX = OriginY = 0;
    Relative = 0;
    LoopStart = 0;
    last_wipe_ = nullptr;
}

// The same sequence serves reading and writing. Fields behind Has exist only in the layouts the
// visitor reports them for; the reader is built with the file's Version. Loop-start goes through
// DoubleOldFrames right after it is read, as the tracks' frame fields do.
void TFilmManager::VisitHeader(TFieldVisitor& fields) {
    fields.Ints("screen-size", {&ScreenWidth, &ScreenHeight});
    fields.Ints("back-color", {&BackColor});
    if (fields.Has(102)) fields.Bytes("relative", {&Relative});
    if (fields.Has(104)) fields.Ints("origin", {&OriginX, &OriginY});
    if (fields.Has(106)) {
        fields.Ints("loop-start", {&LoopStart});
        DoubleOldFrames(fields, {&LoopStart});
    }
}

// The folder keeps its last backslash: "a\b\c.kmt" gives "a\b\". Kind becomes 1 for the motion
// magic and 0 for the cinema magic, and digits "105" give Version 105. Any throw while reading the
// header or the tracks clears the partial film and rethrows, so Resolve runs only on a complete
// load.
void TFilmManager::LoadStream(std::string_view bytes, std::string_view name) {
    Clear();
    const size_t slash = LastDelimiter(name, '\\');
    folder_ =
        slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
    if (bytes.size() < kMagicSize) return;
    const std::string_view magic = bytes.substr(0, 10);
    const std::string_view digits = bytes.substr(10, 3);
    if (magic != kCinemaMagic && magic != kMotionMagic) return;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
    Kind = magic == kMotionMagic ? 1 : 0;
    Version = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
    TByteReader in(bytes, std::string(name));
    in.Skip(kMagicSize);
    TFieldReader fields(in, Version);
    try {
        VisitHeader(fields);
        // The minimum size of a track record is passed along with the request for the count.
        const int32_t count = in.ReadCount(kMinTrackBytes);
        for (int32_t i = 0; i < count; ++i) {
            const size_t at = in.Position();
            // at is the offset of the kind byte, so a failure names where that track began.
            std::unique_ptr<TCustomFrameList> track = NewFrameList(in.ReadByte());
            if (!track) in.Fail("unknown track kind", at);
            // Through Manager the track reaches the folder and the placement offsets.
            track->Manager = this;
            track->Visit(fields);
            tracks_.push_back(std::move(track));
        }
    } catch (...) {
        Clear();
        throw;
    }
    Resolve();
}

// Always writes the newest version number, whatever Version the film was read with.
std::string TFilmManager::WriteTo() const {
    std::string out;
    out.append(Kind == 1 ? kMotionMagic : kCinemaMagic);
    out.append(std::to_string(kNewestFilmVersion));
    TByteWriter writer(out);
    TFieldWriter fields(writer);
    // The writer only reads the fields it visits.
    auto& self = const_cast<TFilmManager&>(*this);
    self.VisitHeader(fields);
    // Same order as LoadStream reads: the count, then for each track its kind byte followed by its
    // fields.
    writer.WriteCount(tracks_.size());
    for (const auto& track : tracks_) {
        writer.WriteByte(track->KindByte());
        track->Visit(fields);
    }
    return out;
}

// After links are not set here; Resolve must run once all tracks are added.
void TFilmManager::AddTrack(std::unique_ptr<TCustomFrameList> track) {
    track->Manager = this;
    tracks_.push_back(std::move(track));
}

// A chain that comes back to the track it started from is cut at that track.
void TFilmManager::CutCycle(TCustomFrameList& track) {
    // The walk ends when the chain returns to this track, or when it takes more steps than there
    // are tracks, which means it is caught in a loop that does not pass through this track. In
    // either case only this track's link is cut. With A→B→A, A loses its After. Resolve runs this
    // for every track, so each loop is broken at one of its members.
    size_t steps = 0;
    for (const TCustomFrameList* t = track.After; t; t = t->After) {
        if (t == &track || ++steps > tracks_.size()) {
            track.After = nullptr;
            return;
        }
    }
}

// An index outside 0..size-1 gives no After. Followed flags are reset first and then set for each
// track that something follows. Duration is the latest saturated end: A starting at 0 with length
// 10, and B after A with length 5, give 15.
void TFilmManager::Resolve() {
    for (const auto& track : tracks_) {
        const int32_t index = track->AfterIndex;
        track->After = index >= 0 && static_cast<size_t>(index) < tracks_.size()
                           ? tracks_[static_cast<size_t>(index)].get()
                           : nullptr;
        track->SetFollowed(false);
    }
    for (const auto& track : tracks_)
        CutCycle(*track);
    duration_ = 0;
    for (const auto& track : tracks_) {
        if (track->After) track->After->SetFollowed(true);
        duration_ =
            std::max(duration_, SaturateToInt32(int64_t{track->AbsoluteStart()} + track->Length));
    }
}

void TFilmManager::SetPlacement(int32_t x, int32_t y) {
    placement_x_ = x;
    placement_y_ = y;
}

// Non-zero only in motion mode with Relative set: placement 100 and origin 40 give 60.
int32_t TFilmManager::PlacementOffsetX() const {
    return motion_mode_ && Relative ? SaturateToInt32(int64_t{placement_x_} - OriginX) : 0;
}

int32_t TFilmManager::PlacementOffsetY() const {
    return motion_mode_ && Relative ? SaturateToInt32(int64_t{placement_y_} - OriginY) : 0;
}

// index must be below tracks_.size(). The track computes with k counted from its absolute start.
bool TFilmManager::TrackFrame(size_t index, int32_t t, TFrameProps& out) const {
    out.Clear();
    const TCustomFrameList& track = *tracks_[index];
    if (!track.Contains(t)) return false;
    track.Compute(SaturateToInt32(int64_t{t} - track.AbsoluteStart()), out);
    return true;
}

// The page is worked out once for all tracks; motion mode always uses page 0. Pages are set after
// the tracks have shown.
void TFilmManager::Seek(int32_t t) {
    const int32_t page = motion_mode_ ? 0 : PageAt(t, nullptr);
    for (size_t i = 0; i < tracks_.size(); ++i)
        ShowTrack(i, t, page);
    if (!motion_mode_ && list_) SetPages(t);
    current_frame_ = t;
}

// The order is Prepare, Compute, Show, then WriteProps onto the component. Tracks whose kind has
// no component (LT_NONE) show nothing but are not hidden either.
void TFilmManager::ShowTrack(size_t index, int32_t t, int32_t page) {
    TCustomFrameList& track = *tracks_[index];
    if (!track.Contains(t)) {
        HideTrack(track, t);
        return;
    }
    if (track.ComponentKind() == LT_NONE) return;
    TKisoObject* component = TrackComponent(index, page);
    if (!component) return;
    track.Prepare(*component);
    const int32_t k = SaturateToInt32(int64_t{t} - track.AbsoluteStart());
    props_.Clear();
    track.Compute(k, props_);
    track.Show(*component, k);
    WriteProps(*component, props_);
}

// Cinema tracks, and sound tracks in motion mode, own a component: the stored handle is reused
// while it still resolves, otherwise a new component is created. A stale handle is cleared first,
// so a failed creation leaves 0. OtherPage puts the control on the other base: page 0 gives base
// 1.
TKisoObject* TFilmManager::TrackComponent(size_t index, int32_t page) {
    TCustomFrameList& track = *tracks_[index];
    const bool own = !motion_mode_ || track.ComponentKind() == LT_SOUND;
    if (!list_) return nullptr;
    if (!own) return list_->Resolve(target_);
    if (TKisoObject* existing = list_->Resolve(track.ComponentHandle)) return existing;
    track.ComponentHandle = 0;
    TKisoObject* created = list_->CreateComponent(track.ComponentKind());
    if (!created) return nullptr;
    track.ComponentHandle = created->Handle();
    created->SetName(TrackComponentName(index));
    if (TKisoControl* control = created->AsControl()) {
        control->SetParent(&list_->Base(track.OtherPage ? page ^ 1 : page));
        control->SetPriority(track.Layer);
    }
    return created;
}

// Cinema components are named after the owner. A motion's sounds belong to the player and are
// never saved; one control may hold several motions (a button's looks), each with its sounds, so
// the name takes a number that no other component has.
std::string TFilmManager::TrackComponentName(size_t index) const {
    // Motion names try the suffixes 0, 1, 2 and so on, until FindComponent finds no component with
    // that name.
    const std::string name = owner_name_ + "_track" + std::to_string(index);
    if (!motion_mode_) return name;
    const std::string prefix =
        "\x01motion" + std::to_string(target_) + "_track" + std::to_string(index) + "_";
    for (int32_t n = 0;; ++n) {
        if (!list_->FindComponent(prefix + std::to_string(n))) return prefix + std::to_string(n);
    }
}

// A sound that a following sound track continues is handed over instead of stopped.
void TFilmManager::HideTrack(TCustomFrameList& track, int32_t t) {
    // A handle that no longer resolves is just cleared. A sound is handed on only to a sound track
    // whose After is this track, that holds t, and that has no component yet. That track takes
    // over the handle, and the sound is neither hidden nor released.
    if (!track.ComponentHandle || !list_) return;
    TKisoObject* component = list_->Resolve(track.ComponentHandle);
    if (!component) {
        track.ComponentHandle = 0;
        return;
    }
    for (const auto& other : tracks_) {
        if (other->After == &track && other->KindByte() == track.KindByte() && other->Contains(t) &&
            other->ComponentHandle == 0 && track.KindByte() == 4) {
            other->ComponentHandle = track.ComponentHandle;
            track.ComponentHandle = 0;
            return;
        }
    }
    track.Hide(*component);
    track.ComponentHandle = 0;
    list_->Release(*component);
}

// In motion mode on the target control, left and top are gathered and applied once through
// SetMotionPosition, and priority becomes a bump. For any other component, priority is set only
// when it changes. Properties the component's kind does not implement are skipped. value_ is
// reused for each property.
void TFilmManager::WriteProps(TKisoObject& component, const TFrameProps& props) {
    TKisoControl* target =
        motion_mode_ && component.Handle() == target_ ? component.AsControl() : nullptr;
    int32_t x = 0, y = 0;
    for (const TFrameProp& p : props.Items()) {
        if (target && (p.id == PR_LEFT || p.id == PR_TOP)) {
            (p.id == PR_LEFT ? x : y) = p.i;
            continue;
        }
        if (p.id == PR_PRIORITY) {
            if (target)
                target->SetPriorityBump(p.i);
            else if (component.Priority() != p.i)
                component.SetPriority(p.i);
            continue;
        }
        if (!KindImplements(component.Kind(), p.id)) continue;
        value_.type = PropInfo(p.id).type;
        value_.i = p.i;
        value_.f = p.f;
        if (p.text) value_.s = *p.text;
        component.SetProp(p.id, value_);
    }
    if (target) target->SetMotionPosition(x, y);
}

// The parity of the transitions that have ended by t: two ended give page 0, one gives page 1.
// holding gets the first transition in track order that contains t.
int32_t TFilmManager::PageAt(int32_t t, const TWipeFrameList** holding) const {
    int32_t ended = 0;
    for (const auto& track : tracks_) {
        if (track->KindByte() != 3) continue;
        const auto* wipe = static_cast<const TWipeFrameList*>(track.get());
        if (int64_t{wipe->AbsoluteStart()} + wipe->Length <= t) ++ended;
        if (wipe->Contains(t) && holding && !*holding) *holding = wipe;
    }
    return ended % 2;
}

// holding != last_wipe_ tells the base list that a different transition has begun. With no
// transition, last_wipe_ != nullptr is passed, which is true on the first frame after one ends.
// Mask names are taken relative to the film's folder.
void TFilmManager::SetPages(int32_t t) {
    const TWipeFrameList* holding = nullptr;
    const int32_t page = PageAt(t, &holding);
    if (holding) {
        const int32_t k = SaturateToInt32(int64_t{t} - holding->AbsoluteStart());
        TCustomWipe* wipe = list_->SetActiveBase(page, holding->WipeKind, holding->Reverse != 0,
                                                 holding != last_wipe_, k, holding->Length);
        if (wipe) {
            wipe->SetParam(0, holding->Param0);
            wipe->SetParam(1, holding->Param1);
            wipe->SetRuleName(folder_ + holding->MaskName);
            wipe->Prepare();
        }
    } else {
        list_->SetActiveBase(page, 0, false, last_wipe_ != nullptr, 0, 0);
    }
    last_wipe_ = holding;
}

void TFilmManager::Apply() {
    // A screen the bases could not hold is left as it is.
    if (!motion_mode_ && list_ && ScreenWidth > 0 && ScreenHeight > 0 &&
        IsAllowedSurfaceSize(ScreenWidth, ScreenHeight) &&
        int64_t{ScreenWidth} * ScreenHeight <= TKisoBaseList::kMaxScreenPixels) {
        list_->SetSize(ScreenWidth, ScreenHeight);
        for (int page = 0; page < 2; ++page)
            list_->Base(page).SetProp(PR_COLOR, PropValue(TPropType::Int, BackColor));
    }
    // Sounds are started only while sound is on, and only for sound tracks whose component still
    // resolves.
    if (!list_ || !SoundOn) return;
    for (const auto& track : tracks_) {
        if (track->KindByte() != 4) continue;
        if (TKisoObject* sound = list_->Resolve(track->ComponentHandle)) sound->SetPlayState(0);
    }
}

// Turning sound off hides each sound component but keeps its handle, so a later Seek can show it
// again.
void TFilmManager::SetSoundOn(bool on) {
    SoundOn = on;
    if (on || !list_) return;
    for (const auto& track : tracks_) {
        if (track->KindByte() != 4) continue;
        if (TKisoObject* sound = list_->Resolve(track->ComponentHandle)) track->Hide(*sound);
    }
}

// Pausing hides the sound components in the same way; unpausing does nothing here.
void TFilmManager::SetPaused(bool paused) {
    Paused = paused;
    if (!paused || !list_) return;
    for (const auto& track : tracks_) {
        if (track->KindByte() != 4) continue;
        if (TKisoObject* sound = list_->Resolve(track->ComponentHandle)) track->Hide(*sound);
    }
}

// The first match in track order; the check uses the absolute start, so a track after a
// zero-length chain also counts.
TCustomFrameList* TFilmManager::FirstTrack() const {
    for (const auto& track : tracks_) {
        if (track->AbsoluteStart() == 0) return track.get();
    }
    return nullptr;
}

bool TFilmManager::HasOwnTiming() const {
    return std::any_of(tracks_.begin(), tracks_.end(), [](const auto& track) {
        return track->KindByte() == 3 || track->OtherPage != 0;
    });
}

}  // namespace kiso
