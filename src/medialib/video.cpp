#include "medialib/exports.h"
#include "medialib/handles.h"
#include "medialib/lifecycle.h"
#include "medialib/soundout.h"
#include "medialib/videoplayer.h"

// The video players: FFmpeg over the player's stream, timed by the player's sound output. A
// video that cannot be decoded gives handle 0; a call with an unknown handle does nothing.

namespace kiso::media {
namespace {

using TOutputVideo = TAttached<TVideoPlayer>;

THandleTable<TOutputVideo>& Videos() {
    static THandleTable<TOutputVideo> table;
    return table;
}

template <typename TCall>
auto OnVideo(KisoHandle handle, TCall call) {
    using TResult = std::invoke_result_t<TCall, TVideoPlayer&>;
    const std::shared_ptr<TOutputVideo> found = Videos().Find(handle);
    if (!found) return TResult();
    return call(found->Source());
}

}  // namespace

void DropAllVideos() {
    Videos().Clear();
}

}  // namespace kiso::media

using namespace kiso::media;

// The name is only for the host's messages: the bytes come through the stream.
KisoHandle kisoVidmanAdd(const char* /*name*/, void* stream, KisoBool /*render_to_surface*/) {
    auto player = TVideoPlayer::Open(HostStreamSource(HostStreamCallbacks(), stream));
    if (!player) return 0;
    return Videos().Add(std::make_shared<TOutputVideo>(std::move(player), HostSoundDevice()));
}

void kisoVidmanDel(KisoHandle handle) {
    Videos().Take(handle);
}

// No window messages concern a video drawn by the host.
void kisoVidmanProcessEvent(const KisoMessage* /*message*/) {}
// Pictures live in memory: a full-screen switch leaves them as they are.
void kisoVidmanSuspend(void) {}
void kisoVidmanResume(void) {}

void kisoVideoPlay(KisoHandle h) {
    OnVideo(h, [](TVideoPlayer& v) { v.Play(); });
}
void kisoVideoPause(KisoHandle h) {
    OnVideo(h, [](TVideoPlayer& v) { v.Pause(); });
}
KisoBool kisoVideoIsPlaying(KisoHandle h) {
    return OnVideo(h, [](TVideoPlayer& v) { return ToKisoBool(v.IsPlaying()); });
}
KisoBool kisoVideoIsPaused(KisoHandle h) {
    return OnVideo(h, [](TVideoPlayer& v) { return ToKisoBool(v.IsPaused()); });
}
KisoBool kisoVideoIsEnd(KisoHandle h) {
    return OnVideo(h, [](TVideoPlayer& v) { return ToKisoBool(v.IsEnd()); });
}
int32_t kisoVideoGetLen(KisoHandle h) {
    return OnVideo(h, [](TVideoPlayer& v) { return v.Length(); });
}
int32_t kisoVideoGetPosition(KisoHandle h) {
    return OnVideo(h, [](TVideoPlayer& v) { return v.Position(); });
}
void kisoVideoSetPosition(KisoHandle h, int32_t ms) {
    OnVideo(h, [ms](TVideoPlayer& v) { v.SetPosition(ms); });
}
KisoBool kisoVideoGetAutoRepeat(KisoHandle h) {
    return OnVideo(h, [](TVideoPlayer& v) { return ToKisoBool(v.AutoRepeat()); });
}
void kisoVideoSetAutoRepeat(KisoHandle h, KisoBool repeat) {
    OnVideo(h, [repeat](TVideoPlayer& v) { v.SetAutoRepeat(repeat != 0); });
}
int32_t kisoVideoGetVol(KisoHandle h) {
    return OnVideo(h, [](TVideoPlayer& v) { return v.Volume(); });
}
void kisoVideoSetVol(KisoHandle h, int32_t volume) {
    OnVideo(h, [volume](TVideoPlayer& v) { v.SetVolume(volume); });
}
int32_t kisoVideoGetPan(KisoHandle h) {
    return OnVideo(h, [](TVideoPlayer& v) { return v.Pan(); });
}
void kisoVideoSetPan(KisoHandle h, int32_t pan) {
    OnVideo(h, [pan](TVideoPlayer& v) { v.SetPan(pan); });
}
int32_t kisoVideoGetSourceWidth(KisoHandle h) {
    return OnVideo(h, [](TVideoPlayer& v) { return v.Width(); });
}
int32_t kisoVideoGetSourceHeight(KisoHandle h) {
    return OnVideo(h, [](TVideoPlayer& v) { return v.Height(); });
}
KisoBool kisoVideoGetVisible(KisoHandle h) {
    return OnVideo(h, [](TVideoPlayer& v) { return ToKisoBool(v.Visible()); });
}
void kisoVideoSetVisible(KisoHandle h, KisoBool visible) {
    OnVideo(h, [visible](TVideoPlayer& v) { v.SetVisible(visible != 0); });
}
// The host draws the picture where it wants it: the library does not place it.
void kisoVideoSetRect(KisoHandle /*h*/, const KisoRect* /*source*/, const KisoRect* /*dest*/) {}
KisoBool kisoVideoNeedPaint(KisoHandle h) {
    return OnVideo(h, [](TVideoPlayer& v) { return ToKisoBool(v.NeedPaint()); });
}
const KisoVideoFrame* kisoVideoGetDC(KisoHandle h) {
    return OnVideo(h, [](TVideoPlayer& v) { return v.Frame(); });
}
