#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/kisoentries.h"
#include "vfs/rangestreams.h"

namespace kiso {

// The CD player (TCDP) over a "drive" of ripped tracks: track N is the file "trackNN.ogg" (or
// ".wav") of a folder, played by the media library. It answers as the drive would: the track
// count is the highest track number found, lengths are whole seconds, and Mode gives the codes
// of a CD drive (a folder of files never seeks and has no door, and the pause code belongs to a
// component flag nothing sets: only 0, 1 and 4 occur).
class TCDP {
  public:
    // Opens a track's file by its name ("track02.ogg"); nullptr when there is none.
    using TOpenTrack = std::function<std::unique_ptr<TRangeStream>(const std::string& file_name)>;

    static constexpr int32_t kModePlaying = 0;
    static constexpr int32_t kModeStopped = 1;
    static constexpr int32_t kModeNotReady = 4;

    TCDP(const TKisoEntries& library, std::function<void()> ensure_sound_device);
    ~TCDP();
    TCDP(const TCDP&) = delete;
    TCDP& operator=(const TCDP&) = delete;

    // Looks for the tracks; false (and closed) when there is none.
    bool Open(TOpenTrack open_track);
    void Close();
    bool IsOpen() const { return track_count_ > 0; }

    int32_t Mode();
    int32_t TrackCount() const { return track_count_; }
    // Seconds; 0 for a track that is not there.
    int32_t TrackLength(int32_t track);
    // Seconds into the current track.
    int32_t Position();

    // The play list: track numbers, played as runs of consecutive numbers.
    std::vector<int32_t> play_list;
    bool repeat = false;

    // Plays from `seconds` into the play list's entry `index` to the end of its run.
    void Play(size_t index, int32_t seconds);
    void Stop();
    // Hundredths of a decibel, applied to whatever plays now or later.
    void SetVolume(int32_t volume);

  private:
    struct TTrackPlayer;
    std::unique_ptr<TTrackPlayer> OpenTrack(int32_t track);
    // At the end of a track, the next one of the run; at the end of the run, the first again
    // when repeating.
    void FollowRun();

    const TKisoEntries& library_;
    std::function<void()> ensure_sound_device_;
    TOpenTrack open_track_;
    int32_t track_count_ = 0;
    std::unique_ptr<TTrackPlayer> playing_;
    size_t run_start_ = 0;
    size_t run_index_ = 0;
    int32_t volume_ = 0;
};

}  // namespace kiso
