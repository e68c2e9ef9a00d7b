#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/kitems.h"
#include "motion/framelist.h"

namespace kiso {

class TKisoBaseList;
class TWipeFrameList;

// A motion or cinema file (".kmt") and the showing of its frames. In cinema mode every track
// shows in a component of its own in the manager's base list; in motion mode the tracks drive one
// existing control (sounds still get components of their own).
class TFilmManager {
  public:
    // The 13 bytes a file starts with: the magic and the three digits of its version.
    static constexpr size_t kMagicSize = 13;

    TFilmManager();
    ~TFilmManager();
    TFilmManager(const TFilmManager&) = delete;
    TFilmManager& operator=(const TFilmManager&) = delete;

    // Cinema mode: the track components go into `list`, named after the owner.
    void SetBaseList(TKisoBaseList* list, std::string owner_name);
    // Motion mode: the tracks drive the control behind `handle` in `list`.
    void SetMotionTarget(TKisoBaseList* list, int32_t handle);

    // Reads a whole file; `name` gives the folder of the files the tracks name and is used in
    // messages. A file that does not start with a known magic (or is shorter than one) leaves the
    // manager empty; a damaged one raises EReadError and leaves it empty too.
    void LoadStream(std::string_view bytes, std::string_view name);
    // The file in the newest layout.
    std::string WriteTo() const;
    // The header fields, in file order (the track count aside).
    void VisitHeader(TFieldVisitor& fields);
    // Appends a track read elsewhere (the listing); After indexes are resolved by Resolve.
    void AddTrack(std::unique_ptr<TCustomFrameList> track);
    // After indexes become tracks (a cycle, or an index naming no track, becomes no After), and
    // the duration is worked out.
    void Resolve();
    void Clear();

    // Shows frame t: every track that holds it writes its values, the others let go of their
    // components; in cinema mode the transition tracks set the pages.
    void Seek(int32_t t);
    // The values track `index` writes at frame t, or false when the track has no frame there.
    bool TrackFrame(size_t index, int32_t t, TFrameProps& out) const;
    // Gives the screen size and colour to the base list (cinema mode) and starts the sounds.
    void Apply();
    void SetSoundOn(bool on);
    void SetPaused(bool paused);
    // The first track that starts at frame 0, or nullptr.
    TCustomFrameList* FirstTrack() const;
    // Some track is a transition or is placed on the other page.
    bool HasOwnTiming() const;

    const std::vector<std::unique_ptr<TCustomFrameList>>& Tracks() const { return tracks_; }
    int32_t Duration() const { return duration_; }
    int32_t CurrentFrame() const { return current_frame_; }
    bool MotionMode() const { return motion_mode_; }
    // Where relative positions are placed: the tracks' positions move by (x, y) - Origin.
    void SetPlacement(int32_t x, int32_t y);
    int32_t PlacementOffsetX() const;
    int32_t PlacementOffsetY() const;
    // The folder the file was read from, with its last delimiter.
    const std::string& Folder() const { return folder_; }
    TKisoBaseList* BaseList() const { return list_; }
    // The line written when something cannot be shown yet.
    std::function<void(std::string_view)> trace;

    uint8_t Kind = 0;
    int32_t ScreenWidth = 0, ScreenHeight = 0;
    int32_t BackColor = 0;
    uint8_t Relative = 0;
    int32_t OriginX = 0, OriginY = 0;
    int32_t LoopStart = 0;
    int32_t Volume = 1000;
    bool SoundOn = true;
    bool Paused = false;
    // The version of the file read last.
    int32_t Version = kNewestFilmVersion;

  private:
    // page: the page the transitions have reached at t (cinema mode).
    void ShowTrack(size_t index, int32_t t, int32_t page);
    // t is the frame being shown (-1 when the film is cleared).
    void HideTrack(TCustomFrameList& track, int32_t t);
    TKisoObject* TrackComponent(size_t index, int32_t page);
    std::string TrackComponentName(size_t index) const;
    void WriteProps(TKisoObject& component, const TFrameProps& props);
    // The page parity at t and the transition track holding t, if any.
    int32_t PageAt(int32_t t, const TWipeFrameList** holding) const;
    void SetPages(int32_t t);
    void CutCycle(TCustomFrameList& track);

    std::vector<std::unique_ptr<TCustomFrameList>> tracks_;
    int32_t duration_ = 0;
    int32_t current_frame_ = -1;
    std::string folder_;
    TKisoBaseList* list_ = nullptr;
    std::string owner_name_;
    bool motion_mode_ = false;
    int32_t target_ = 0;
    int32_t placement_x_ = 0, placement_y_ = 0;
    const TWipeFrameList* last_wipe_ = nullptr;
    // Reused at every frame.
    TFrameProps props_;
    TPropValue value_;
};

// A new track of the kind byte, or nullptr for an unknown kind.
std::unique_ptr<TCustomFrameList> NewFrameList(uint8_t kind);

}  // namespace kiso
