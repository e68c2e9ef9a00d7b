/*
 * Drives one sound component's media item through four play states: playing, fading in, stopped
 * and fading out. Prepare makes the item through the context's add_media callback, and
 * SetPlayState applies a state to that item. Update is polled to handle the item's end and to step
 * the fader; it returns true when the component should be destroyed. The item belongs to its
 * manager, and the fader keeps a reference to it, so RemoveItem resets the fader before handing
 * the item back. SaveToStream and LoadFromStream share one field order, and loading first holds
 * the fade time at zero.
 */
#include "display/sound.h"

#include <algorithm>

#include "display/baselist.h"
#include "display/imagecontext.h"
#include "media/mediaitems.h"
#include "media/mediamanagers.h"

namespace kiso {
namespace {

// Volume that makes an item silent; the destructor and the pause path use it.
constexpr int32_t kSilent = -10000;
// PR_BALANCE is clamped to the range from minus this value to plus this value.
constexpr int32_t kMaxBalance = 10000;
// Sounds shorter than this that play once do not play again after a load.
constexpr int32_t kShortSoundMs = 2999;

// Names with this prefix skip the file check in Prepare.
bool IsCdName(const std::string& name) {
    return name.starts_with("CD_");
}

}  // namespace

// Without an item there is nothing to silence or hand back.
TKisoSound::~TKisoSound() {
    if (!item_) return;
    item_->SetVolume(kSilent);
    RemoveItem();
}

TImageContext* TKisoSound::Context() const {
    return TImageContext::Of(Owner());
}

uint32_t TKisoSound::Now() const {
    const TImageContext* context = Context();
    // Without a context the clock reads 0, and the fader steps with that.
    return context ? context->tick_count : 0;
}

bool TKisoSound::IsMidi() const {
    // The route decides both the volume mapping and the kind of fader.
    return RouteMediaName(source_) == TMediaRoute::Midi;
}

int32_t TKisoSound::MappedVolume() const {
    return MapVolume(volume_, IsMidi());
}

bool TKisoSound::FileAvailable() const {
    const TImageContext* context = Context();
    // False when there is no context or it has no ensure_file callback.
    return context && context->ensure_file && context->ensure_file(source_);
}

TDMediaItem* TKisoSound::NewItem() const {
    const TImageContext* context = Context();
    return context && context->add_media ? context->add_media(source_) : nullptr;
}

// The fader goes first because it was built on a reference to *item_; item_ is cleared before the
// manager removes the item.
void TKisoSound::RemoveItem() {
    fader_.reset();
    if (!item_) return;
    TDMediaItem* item = item_;
    item_ = nullptr;
    item->Manager().Remove(item);
}

void TKisoSound::ReleaseSelf() {
    // The release is scheduled on the owning list, not done here; without an owner nothing
    // happens.
    if (TKisoBaseList* list = Owner()) list->ScheduleRelease(*this);
}

// A missing file releases the sound only when auto_scrap_ is set. A new item gets the pan and any
// stored start position before it plays.
bool TKisoSound::Prepare() {
    if (!IsCdName(source_) && !FileAvailable()) {
        if (auto_scrap_) ReleaseSelf();
        return false;
    }
    item_ = NewItem();
    if (!item_) return false;
    item_->SetPan(balance_);
    if (start_position_ > 0) item_->SetPosition(start_position_);
    return true;
}

void TKisoSound::StartFadeIn() {
    fader_ = std::make_unique<TKisoMixerFadein>(*item_, IsMidi(), MappedVolume(), fade_time_);
}

void TKisoSound::SetPlayState(int32_t state) {
    fader_.reset();
    finished_ = false;
    // A fade-in with no fade time becomes plain playing; for example, fade_time_ 0 starts the item
    // straight at its mapped volume.
    play_state_ = state == kFadingIn && fade_time_ <= 0 ? kPlaying : static_cast<uint8_t>(state);
    // The fader and the finished flag are cleared whatever the new state is.
    if (play_state_ == kPlaying || play_state_ == kFadingIn) {
        // A sound that already has its item is not started again; only the state is recorded.
        if (item_ || !Prepare()) return;
    } else if (play_state_ == kStopped) {
        // Stopping a sound that has no item changes only the state and does not release it.
        if (!item_) return;
        RemoveItem();
        start_position_ = 0;
        ReleaseSelf();
        return;
    }
    switch (play_state_) {
        case kPlaying:
            item_->SetAutoRepeat(repeat_);
            item_->SetRepeatPos(repeat_pos_);
            item_->SetVolume(MappedVolume());
            if (paused_)
                item_->Pause();
            else
                item_->Play();
            // The stored start position is applied again after Play or Pause.
            if (start_position_ > 0) item_->SetPosition(start_position_);
            break;
        case kFadingIn:
            item_->SetAutoRepeat(repeat_);
            item_->SetRepeatPos(repeat_pos_);
            // A paused fade-in makes no fader here; ApplyPause starts one when the pause is lifted
            // while the state is still kFadingIn.
            if (!paused_) StartFadeIn();
            break;
        case kFadingOut:
            // A fade-out with nothing playing releases the sound at once.
            if (!item_) {
                ReleaseSelf();
                break;
            }
            // When this fader finishes, Update returns true so the sound is destroyed.
            fader_ = std::make_unique<TKisoMixerFadeout>(*item_, IsMidi(), fade_time_);
            start_position_ = 0;
            // A system name: the script's name is free for a new sound at once, and the fading
            // one is never saved.
            SetName(std::string("\x01SCRAP_") + Name());
            break;
        default:
            break;
    }
}

// SetPlayState makes the item if there is none, or leaves an existing one untouched. The code
// after it rewinds an existing item. With no fade time it plays at full mapped volume; otherwise
// it pauses, silences and rewinds, then starts a fresh fade-in.
void TKisoSound::RestartMedia() {
    start_position_ = 0;
    paused_ = false;
    finished_ = false;
    SetPlayState(kFadingIn);
    if (!item_) return;
    // This drops any fader that SetPlayState just created, so only one fade-in drives the item.
    fader_.reset();
    if (fade_time_ <= 0) {
        item_->SetVolume(MappedVolume());
        item_->SetPosition(0);
        if (!item_->IsPlaying()) item_->Play();
        return;
    }
    item_->Pause();
    item_->SetVolume(kSilent);
    item_->SetPosition(0);
    StartFadeIn();
}

// Returns true when the owner should destroy the sound: at the end of a non-repeating item with
// auto_scrap_ set, or when a fade-out completes.
bool TKisoSound::Update() {
    bool destroy = false;
    if (item_ && item_->IsEnd()) {
        if (repeat_) {
            // A repeating item is rewound here on each end.
            item_->SetPosition(0);
        } else {
            finished_ = true;
            if (auto_scrap_)
                destroy = true;
            else
                RaiseEvent(PR_ONPLAYEND);
        }
    }
    // Step returns true when the fade is done. A finished fade-in only drops its fader, while a
    // finished fade-out destroys the sound.
    if (fader_ && fader_->Step(Now())) {
        if (fader_->IsFadeOut()) destroy = true;
        fader_.reset();
    }
    return destroy;
}

void TKisoSound::ApplyPause() {
    if (!item_) return;
    // Either pause flag pauses the item and silences it.
    if (paused_ || ani_paused_) {
        item_->Pause();
        item_->SetVolume(kSilent);
    } else if (play_state_ == kFadingIn) {
        StartFadeIn();
    } else {
        item_->SetVolume(MappedVolume());
        item_->Play();
    }
}

// Looks first at the live item, then at the cached length. Otherwise it makes a temporary item
// only to read its length, caches the value and gives the item back. The result is 0 when the file
// check fails, with no exception for CD names, or when no item can be made.
int32_t TKisoSound::Length() const {
    if (item_) return item_->GetLength();
    if (length_) return *length_;
    if (!FileAvailable()) return 0;
    TDMediaItem* stand_in = NewItem();
    if (!stand_in) return 0;
    length_ = stand_in->GetLength();
    stand_in->Manager().Remove(stand_in);
    return *length_;
}

bool TKisoSound::GetProp(uint8_t id, TPropValue& value) const {
    switch (id) {
        case PR_SOURCE:
            value = PropText(source_);
            return true;
        case PR_DELAY:
            value = PropValue(TPropType::Int, fade_time_);
            return true;
        case PR_PAUSED:
            value = PropValue(TPropType::Int, paused_ ? 1 : 0);
            return true;
        case PR_VOLUME:
            value = PropValue(TPropType::Int, volume_);
            return true;
        case PR_REPEAT:
            value = PropValue(TPropType::Int, repeat_ ? 1 : 0);
            return true;
        case PR_REPEATPOS:
            value = PropValue(TPropType::Int, repeat_pos_);
            return true;
        case PR_BALANCE:
            value = PropValue(TPropType::Int, balance_);
            return true;
        case PR_ONPLAYEND:
            value = PropText(on_play_end_);
            return true;
        case PR_INDEX:
            // This is the live item position, not start_position_; without an item it reads 0.
            value = PropValue(TPropType::Int, item_ ? item_->GetPosition() : 0);
            return true;
        case PR_COUNT:
            value = PropValue(TPropType::Int, Length());
            return true;
        case PR_AUTOSCRAP:
            value = PropValue(TPropType::Int, auto_scrap_ ? 1 : 0);
            return true;
        case PR_ANIPAUSED:
            value = PropValue(TPropType::Int, 0);
            return true;
        case PR_PLAYING:
            value = PropValue(TPropType::Int, item_ && item_->IsPlaying() ? 1 : 0);
            return true;
        case PR_REWINDONLOAD:
            value = PropValue(TPropType::Int, rewind_on_load_ ? 1 : 0);
            return true;
        case PR_MUTEONLOAD:
            value = PropValue(TPropType::Int, mute_on_load_ ? 1 : 0);
            return true;
        default:
            return TKisoComponent::GetProp(id, value);
    }
}

bool TKisoSound::SetProp(uint8_t id, const TPropValue& value) {
    switch (id) {
        case PR_SOURCE:
            // Setting the same name does nothing. A new name drops the item and the cached length
            // and resets the state to stopped, without releasing the sound; nothing plays until a
            // play state is set.
            if (value.s == source_) return true;
            RemoveItem();
            source_ = value.s;
            length_.reset();
            play_state_ = kStopped;
            paused_ = false;
            start_position_ = 0;
            finished_ = false;
            return true;
        case PR_DELAY:
            fade_time_ = value.i;
            return true;
        case PR_PAUSED:
        case PR_ANIPAUSED: {
            // One branch serves both flags through a reference to the chosen field.
            bool& field = id == PR_PAUSED ? paused_ : ani_paused_;
            if ((value.i != 0) == field) return true;
            field = value.i != 0;
            ApplyPause();
            return true;
        }
        case PR_VOLUME:
            if (value.i == volume_) return true;
            volume_ = value.i;
            if (item_) item_->SetVolume(MappedVolume());
            return true;
        case PR_REPEAT:
            repeat_ = value.i != 0;
            if (!item_) return true;
            item_->SetAutoRepeat(repeat_);
            // A sound that finished starts again.
            if (repeat_ && !paused_ &&
                int64_t{item_->GetPosition()} >= int64_t{item_->GetLength()} - 1) {
                // Positions from the length minus one upward count as the end; with a length of
                // 5000, position 4999 rewinds. The int64 keeps the minus one from overflowing.
                item_->SetPosition(0);
                finished_ = false;
            }
            return true;
        case PR_REPEATPOS:
            repeat_pos_ = value.i;
            if (item_) item_->SetRepeatPos(repeat_pos_);
            return true;
        case PR_BALANCE:
            if (value.i == balance_) return true;
            // The equality test uses the unclamped value; for example, 15000 is stored as 10000.
            balance_ = std::clamp(value.i, -kMaxBalance, kMaxBalance);
            if (item_) item_->SetPan(balance_);
            return true;
        case PR_ONPLAYEND:
            on_play_end_ = value.s;
            return true;
        case PR_INDEX:
            // Without an item the position is kept for the next Prepare. With an item it seeks
            // there and resumes unless paused.
            start_position_ = value.i;
            if (!item_) return true;
            item_->SetPosition(value.i);
            finished_ = false;
            if (!paused_ && !item_->IsPlaying()) item_->Play();
            return true;
        // These are read-only; writes are accepted and ignored.
        case PR_COUNT:
        case PR_PLAYING:
            return true;
        case PR_AUTOSCRAP:
            auto_scrap_ = value.i != 0;
            return true;
        case PR_REWINDONLOAD:
            rewind_on_load_ = value.i != 0;
            return true;
        case PR_MUTEONLOAD:
            mute_on_load_ = value.i != 0;
            return true;
        default:
            return TKisoComponent::SetProp(id, value);
    }
}

// The field order must match LoadFromStream. The position comes from the live item, not from
// start_position_.
void TKisoSound::SaveToStream(TByteWriter& out) const {
    TKisoComponent::SaveToStream(out);
    out.WriteString(source_);
    for (bool flag : {repeat_, auto_scrap_, paused_, ani_paused_, finished_})
        out.WriteBool(flag);
    out.WriteInt32(volume_);
    out.WriteInt32(balance_);
    out.WriteInt32(fade_time_);
    out.WriteInt32(item_ ? item_->GetPosition() : 0);
    // A short sound that plays once does not play again after a load.
    const bool resumes = repeat_ || Length() > kShortSoundMs || play_state_ > kFadingIn;
    // For a sound that does not repeat, a 2000 ms length is saved as stopped while a 3000 ms one
    // keeps its state; the stopped and fading-out states are always kept. Length() may make a
    // temporary item here.
    out.WriteByte(resumes ? play_state_ : kStopped);
    out.WriteString(on_play_end_);
    out.WriteBool(rewind_on_load_);
    out.WriteBool(mute_on_load_);
    out.WriteInt32(repeat_pos_);
}

void TKisoSound::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoComponent::LoadFromStream(in, version);
    std::string source = in.ReadString();
    repeat_ = in.ReadBool();
    auto_scrap_ = in.ReadBool();
    const bool paused = in.ReadBool();
    const bool ani_paused = in.ReadBool();
    const bool finished = in.ReadBool();
    volume_ = in.ReadInt32();
    balance_ = in.ReadInt32();
    // The fade time is held back until the saved state has been set.
    const int32_t fade_time = in.ReadInt32();
    fade_time_ = 0;
    const int32_t position = in.ReadInt32();
    const uint8_t state = in.ReadByte();
    on_play_end_ = in.ReadString();
    // Streams of older versions lack these fields, which then stay false or 0.
    rewind_on_load_ = version > 107 && in.ReadBool();
    mute_on_load_ = version > 128 && in.ReadBool();
    repeat_pos_ = version > 137 ? in.ReadInt32() : 0;

    // Volume is zeroed before the source is set, so any item made later starts muted.
    if (mute_on_load_) volume_ = 0;
    // This resets the state, the start position, the pause flag and the finished flag when the
    // name changes, so those fields are restored after it.
    SetProp(PR_SOURCE, PropText(std::move(source)));
    start_position_ = rewind_on_load_ ? 0 : position;
    paused_ = paused;
    ani_paused_ = ani_paused;
    finished_ = finished;
    // For a saved fade-out, the item is first made by playing with fade time 0, so the
    // SetPlayState below has an item to fade out.
    if (state == kFadingOut) SetPlayState(kPlaying);
    fade_time_ = fade_time;
    // A finished sound only gets its state recorded and makes no item.
    if (finished_)
        play_state_ = state;
    else
        SetPlayState(state);
    // SetPlayState ignores ani_paused_ and does not silence, so ApplyPause pauses and silences for
    // either flag.
    if (paused_ || ani_paused_) ApplyPause();
}

}  // namespace kiso
