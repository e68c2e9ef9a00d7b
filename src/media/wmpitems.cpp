/*
 * Backs media items whose decoding and playback live in the loaded media library. A TWmpItem reads
 * its file whole, registers the bytes with the library to get a handle, and forwards each property
 * and transport call with that handle. TWmpManager builds the items, owns them through Adopt, and
 * turns a failed construction into nullptr. End reporting goes through the base class: SetPosition
 * and Play clear the report, and IsEnd passes the library's end flag through ReportEnd.
 */
#include "media/wmpitems.h"

#include <algorithm>

#include "base/cp932.h"
#include "base/errors.h"

namespace kiso {

TWmpItem::TWmpItem(TWmpManager& manager, std::string_view name)
    : TDMediaItem(manager), library_(*manager.Services().library) {
    // When the services provide a hook to open the sound device, it runs before anything is
    // loaded.
    if (manager.Services().ensure_sound_device) manager.Services().ensure_sound_device();
    const std::string bytes = ReadMediaFile(*manager.Services().files, name);
    // The library takes an int32 length, so a file over INT32_MAX bytes is not passed on and fails
    // like bad data.
    if (bytes.size() <= static_cast<size_t>(INT32_MAX)) {
        handle_ = library_.kisoWmpmanAdd(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    // A handle of 0 means the library rejected the data. The message is the name followed by fixed
    // text converted to CP932.
    if (handle_ == 0)
        throw EKisoError(std::string(name) + Utf8ToCp932(":サウンドデータが不正です"));
}

TWmpItem::~TWmpItem() {
    library_.kisoWmpmanDel(handle_);
}

TWmpManager& TWmpItem::WmpManager() const {
    return static_cast<TWmpManager&>(Manager());
}

bool TWmpItem::GetAutoRepeat() {
    return library_.kisoWmpGetAutoRepeat(handle_) != 0;
}
void TWmpItem::SetAutoRepeat(bool repeat) {
    library_.kisoWmpSetAutoRepeat(handle_, ToKisoBool(repeat));
}
int32_t TWmpItem::GetPan() {
    return library_.kisoWmpGetPan(handle_);
}
int32_t TWmpItem::GetVolume() {
    return library_.kisoWmpGetVol(handle_);
}
void TWmpItem::SetPan(int32_t pan) {
    library_.kisoWmpSetPan(handle_, pan);
}
void TWmpItem::SetVolume(int32_t volume) {
    library_.kisoWmpSetVol(handle_, volume);
}
int32_t TWmpItem::GetPosition() {
    return library_.kisoWmpGetPosition(handle_);
}
void TWmpItem::SetPosition(int32_t ms) {
    ClearEndReport();
    // Negative positions are sent as 0.
    library_.kisoWmpSetPosition(handle_, std::max(ms, 0));
}
int32_t TWmpItem::GetLength() {
    return library_.kisoWmpGetLen(handle_);
}
bool TWmpItem::AtEnd() {
    return library_.kisoWmpIsEnd(handle_) != 0;
}
bool TWmpItem::IsEnd() {
    return ReportEnd(AtEnd());
}
bool TWmpItem::IsPlaying() {
    // The item counts as playing only while the library reports it running and not paused.
    return library_.kisoWmpIsPlaying(handle_) != 0 && !IsPaused();
}
bool TWmpItem::IsPaused() {
    return library_.kisoWmpIsPaused(handle_) != 0;
}
void TWmpItem::Play() {
    // When the manager refuses playback nothing changes, not even the end report.
    if (!WmpManager().MayPlayItem(*this)) return;
    ClearEndReport();
    library_.kisoWmpPlay(handle_);
}
void TWmpItem::Pause() {
    library_.kisoWmpPause(handle_);
}

TDMediaItem* TWmpManager::Add(std::string_view name) {
    // Without a library or file access no item can be built.
    if (!services_.library || !services_.files) return nullptr;
    try {
        return Adopt(std::make_unique<TWmpItem>(*this, name));
    } catch (const EKisoError&) {
        return nullptr;
    }
}

}  // namespace kiso
