/*
 * Video items played by the media library, whose two kinds differ in how the file is handed over.
 * Each item passes the library a CP932 name and a stream, and keeps that stream for as long as the
 * library handle lives; every control forwards to the handle. TDsVideoItem picks name and stream
 * from the kind of path, TWmVideoItem always uses a local file path and can latch the library's
 * new-frame signal until the host consumes it. The manager picks the kind from the use_wmp setting
 * and returns nullptr when the library refuses the video.
 */
#include "media/videoitems.h"

#include <algorithm>

#include "base/cp932.h"
#include "base/errors.h"

namespace kiso {
namespace {

// A file that cannot be opened gives a null stream instead of an error, so the library is still
// handed the name.
std::unique_ptr<TRangeStream> LocalFileStream(const std::string& path) {
    try {
        return TFileRangeStream::WholeFile(path);
    } catch (const EKisoError&) {
        return nullptr;
    }
}

}  // namespace

TVideoItem::TVideoItem(TVideoManager& manager, TSource source, bool render_to_surface)
    : TDMediaItem(manager),
      library_(*manager.Services().library),
      stream_(std::move(source.stream)) {
    const std::string& name = source.library_name;
    // The stream may be null; a handle of 0 means the library refused, reported with the name
    // followed by a CP932 message.
    handle_ = library_.kisoVidmanAdd(name.c_str(), stream_.get(), ToKisoBool(render_to_surface));
    if (handle_ == 0) throw EKisoError(name + Utf8ToCp932(":動画を再生できません"));
}

TVideoItem::~TVideoItem() {
    // stream_ is a member and is destroyed after this body, so the library lets go of the handle
    // before the stream goes.
    library_.kisoVidmanDel(handle_);
}

bool TVideoItem::GetAutoRepeat() {
    return library_.kisoVideoGetAutoRepeat(handle_) != 0;
}
void TVideoItem::SetAutoRepeat(bool repeat) {
    library_.kisoVideoSetAutoRepeat(handle_, ToKisoBool(repeat));
}
int32_t TVideoItem::GetPan() {
    return library_.kisoVideoGetPan(handle_);
}
int32_t TVideoItem::GetVolume() {
    return library_.kisoVideoGetVol(handle_);
}
void TVideoItem::SetPan(int32_t pan) {
    library_.kisoVideoSetPan(handle_, pan);
}
void TVideoItem::SetVolume(int32_t volume) {
    library_.kisoVideoSetVol(handle_, volume);
}
int32_t TVideoItem::GetPosition() {
    return library_.kisoVideoGetPosition(handle_);
}
void TVideoItem::SetPosition(int32_t ms) {
    ClearEndReport();
    // Negative positions are sent as 0, and the end report is cleared so the next end is reported
    // again.
    library_.kisoVideoSetPosition(handle_, std::max(ms, 0));
}
int32_t TVideoItem::GetLength() {
    return library_.kisoVideoGetLen(handle_);
}
bool TVideoItem::AtEnd() {
    return library_.kisoVideoIsEnd(handle_) != 0;
}
bool TVideoItem::IsEnd() {
    return ReportEnd(AtEnd());
}
bool TVideoItem::IsPlaying() {
    // A video the library reports as playing but paused counts as not playing.
    return library_.kisoVideoIsPlaying(handle_) != 0 && !IsPaused();
}
bool TVideoItem::IsPaused() {
    return library_.kisoVideoIsPaused(handle_) != 0;
}
// Unlike the Ogg items, Play is not checked with the manager first.
void TVideoItem::Play() {
    ClearEndReport();
    library_.kisoVideoPlay(handle_);
}
void TVideoItem::Pause() {
    library_.kisoVideoPause(handle_);
}
int32_t TVideoItem::GetSourceHeight() {
    return library_.kisoVideoGetSourceHeight(handle_);
}
int32_t TVideoItem::GetSourceWidth() {
    return library_.kisoVideoGetSourceWidth(handle_);
}
bool TVideoItem::GetVisible() {
    return library_.kisoVideoGetVisible(handle_) != 0;
}
void TVideoItem::SetVisible(bool visible) {
    library_.kisoVideoSetVisible(handle_, ToKisoBool(visible));
}
bool TVideoItem::NeedPaint() {
    return library_.kisoVideoNeedPaint(handle_) != 0;
}
void TVideoItem::SetRect(const KisoRect& source, const KisoRect& destination) {
    library_.kisoVideoSetRect(handle_, &source, &destination);
}
const KisoVideoFrame* TVideoItem::GetDC() {
    return library_.kisoVideoGetDC(handle_);
}

namespace {

TVideoItem::TSource DsVideoSource(TVrFileManager& files, std::string_view name) {
    // Checked in order: a media path goes to its native path and is opened locally, then ".wmv"
    // and ".asf" use the file manager's local copy, and any other name is read through the file
    // manager's range.
    if (IsMediaPath(name)) {
        const std::string path = NativeMediaPath(name);
        return {Utf8ToCp932(path), LocalFileStream(path)};
    }
    if (HasExtension(name, ".wmv") || HasExtension(name, ".asf")) {
        const std::string path = files.LocalPath(name);
        return {Utf8ToCp932(path), LocalFileStream(path)};
    }
    // The base folder is converted to CP932 but the name is appended as given.
    return {Utf8ToCp932(files.BaseFolder()) + std::string(name), files.OpenRange(name)};
}

TVideoItem::TSource WmVideoSource(TVrFileManager& files, std::string_view name) {
    // This route always hands the library a local path: a media path natively, otherwise the file
    // manager's local copy.
    const std::string path = IsMediaPath(name) ? NativeMediaPath(name) : files.LocalPath(name);
    return {Utf8ToCp932(path), LocalFileStream(path)};
}

}  // namespace

TDsVideoItem::TDsVideoItem(TVideoManager& manager, std::string_view name, bool render_to_surface)
    : TVideoItem(manager, DsVideoSource(*manager.Services().files, name), render_to_surface) {}

TWmVideoItem::TWmVideoItem(TVideoManager& manager, std::string_view name, bool render_to_surface)
    : TVideoItem(manager, WmVideoSource(*manager.Services().files, name), render_to_surface),
      render_to_surface_(render_to_surface) {}

bool TWmVideoItem::NeedPaint() {
    // Without surface rendering the library's answer is returned directly.
    if (!render_to_surface_) return TVideoItem::NeedPaint();
    // With it, a true answer latches frame_pending_ until FrameConsumed clears it, so one
    // announced frame keeps being reported on each call until it has been drawn.
    frame_pending_ = frame_pending_ || TVideoItem::NeedPaint();
    return frame_pending_;
}

TVideoItem* TVideoManager::Add(std::string_view name, bool render_to_surface) {
    if (!services_.library || !services_.files) return nullptr;
    try {
        std::unique_ptr<TVideoItem> item;
        if (services_.use_wmp) {
            item = std::make_unique<TWmVideoItem>(*this, name, render_to_surface);
        } else {
            item = std::make_unique<TDsVideoItem>(*this, name, render_to_surface);
        }
        // Adopt returns the base item type; the cast holds because the item built above is a
        // TVideoItem.
        return static_cast<TVideoItem*>(Adopt(std::move(item)));
    } catch (const EKisoError&) {
        // Only EKisoError from the constructors, such as the library refusing the video, becomes
        // nullptr.
        return nullptr;
    }
}

}  // namespace kiso
