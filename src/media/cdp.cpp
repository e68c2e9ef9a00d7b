/*
 * Emulates a CD drive over track files: Open finds how many tracks there are and keeps the opener,
 * OpenTrack wraps one track's stream in a library handle, and Play, FollowRun and Mode move
 * through runs of consecutive track numbers in play_list. Only one track player lives in playing_
 * at a time; replacing or resetting it releases its handle. Nothing runs in the background: the
 * next track of a run starts only when Mode is polled.
 */
#include "media/cdp.h"

#include <cstdio>

namespace kiso {
namespace {

constexpr int32_t kMaxTrack = 99;

std::string TrackFileName(int32_t track, const char* extension) {
    char name[32];
    // Two digits, zero-padded: track 2 with "ogg" gives "track02.ogg".
    std::snprintf(name, sizeof name, "track%02d.%s", static_cast<int>(track), extension);
    return name;
}

}  // namespace

// A track's stream and the library player reading it; the player goes first.
struct TCDP::TTrackPlayer {
    const TKisoEntries& library;
    std::unique_ptr<TRangeStream> stream;
    KisoHandle handle = 0;
    int32_t track = 0;

    ~TTrackPlayer() {
        if (handle != 0) library.kisoOggmanDel(handle);
    }
};

TCDP::TCDP(const TKisoEntries& library, std::function<void()> ensure_sound_device)
    : library_(library), ensure_sound_device_(std::move(ensure_sound_device)) {}

TCDP::~TCDP() {
    Close();
}

bool TCDP::Open(TOpenTrack open_track) {
    Close();
    open_track_ = std::move(open_track);
    // Counts down from 99 and stops at the first number found, so files track01 to track12 give 12
    // after 87 numbers were tried first; lower numbers are not checked.
    for (int32_t track = kMaxTrack; track >= 1 && track_count_ == 0; --track) {
        if (open_track_(TrackFileName(track, "ogg")) || open_track_(TrackFileName(track, "wav"))) {
            track_count_ = track;
        }
    }
    return IsOpen();
}

void TCDP::Close() {
    playing_.reset();
    track_count_ = 0;
}

std::unique_ptr<TCDP::TTrackPlayer> TCDP::OpenTrack(int32_t track) {
    if (track < 1 || track > track_count_) return nullptr;
    auto player = std::unique_ptr<TTrackPlayer>(new TTrackPlayer{library_, nullptr, 0, track});
    for (const char* extension : {"ogg", "wav"}) {
        player->stream = open_track_(TrackFileName(track, extension));
        if (player->stream) break;
    }
    // A missing track fails before the sound device is touched; the player and its fields are
    // freed on return.
    if (!player->stream) return nullptr;
    if (ensure_sound_device_) ensure_sound_device_();
    // A handle of 0 means the library refused the stream.
    player->handle = library_.kisoOggmanAdd(player->stream.get(), -1);
    return player->handle != 0 ? std::move(player) : nullptr;
}

int32_t TCDP::TrackLength(int32_t track) {
    // The playing track's handle is reused; any other track is opened briefly and released on
    // return.
    if (playing_ && playing_->track == track) {
        return library_.kisoOggGetLen(playing_->handle) / 1000;
    }
    const std::unique_ptr<TTrackPlayer> player = OpenTrack(track);
    return player ? library_.kisoOggGetLen(player->handle) / 1000 : 0;
}

int32_t TCDP::Position() {
    return playing_ ? library_.kisoOggGetPosition(playing_->handle) / 1000 : 0;
}

void TCDP::Play(size_t index, int32_t seconds) {
    // The earlier track player is released before the new one opens.
    Stop();
    if (index >= play_list.size()) return;
    // run_start_ is where a repeat jumps back to.
    run_start_ = index;
    run_index_ = index;
    playing_ = OpenTrack(play_list[index]);
    if (!playing_) return;
    // Volume and position are set before playing starts.
    library_.kisoOggSetVol(playing_->handle, volume_);
    library_.kisoOggSetPosition(playing_->handle, seconds * 1000);
    library_.kisoOggPlay(playing_->handle);
}

void TCDP::Stop() {
    playing_.reset();
}

void TCDP::SetVolume(int32_t volume) {
    volume_ = volume;
    if (playing_) library_.kisoOggSetVol(playing_->handle, volume_);
}

void TCDP::FollowRun() {
    if (!playing_ || library_.kisoOggIsEnd(playing_->handle) == 0) return;
    const size_t next = run_index_ + 1;
    // E.g. play_list {3, 4, 7}: when 3 ends, 4 follows; when 4 ends, 7 is not 5, so the run ends
    // and repeat goes back to 3.
    if (next < play_list.size() && play_list[next] == play_list[run_index_] + 1) {
        run_index_ = next;
    } else if (repeat) {
        run_index_ = run_start_;
    } else {
        // Without repeat the ended player stays in playing_, and Mode then reports stopped.
        return;
    }
    // Following tracks start from their beginning.
    playing_ = OpenTrack(play_list[run_index_]);
    if (!playing_) return;
    library_.kisoOggSetVol(playing_->handle, volume_);
    library_.kisoOggPlay(playing_->handle);
}

int32_t TCDP::Mode() {
    if (!IsOpen()) return kModeNotReady;
    FollowRun();
    // A paused handle counts as stopped.
    if (playing_ && library_.kisoOggIsPlaying(playing_->handle) != 0 &&
        library_.kisoOggIsPaused(playing_->handle) == 0) {
        return kModePlaying;
    }
    return kModeStopped;
}

}  // namespace kiso
