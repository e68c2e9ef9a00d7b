/*
 * Plays CD tracks through the TCDP player the manager owns: each item holds its track number,
 * repeat flag, volume and a start position in seconds, and only the item the manager records as
 * current drives the player. Play makes an item current, stopping whatever played, and hands the
 * player a play list of its one track; queries of a non-current item answer from the item's stored
 * values. The manager opens the drive on the first Play, and its destructor frees the items before
 * the player so their destructors can still stop it.
 */
#include "media/cddaitems.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/errors.h"
#include "vfs/rangestreams.h"

namespace kiso {
namespace {

constexpr int32_t kFloor = -5000;
constexpr std::string_view kPrefix = "CD_";

// The text after "CD_" up to the extension, as a number; -1 when it is none.
int32_t TrackOfName(std::string_view name) {
    // Drops the first three characters whatever they are; from_chars then reads the leading digits
    // and stops at the dot, so "CD_02.ogg" gives 2, while "CD_.ogg" gives -1.
    name.remove_prefix(std::min(name.size(), kPrefix.size()));
    int32_t track = -1;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), track);
    return error == std::errc() ? track : -1;
}

// The drive's line level is linear: (max(v, -5000) + 5000) / 5000 of full. As the library's
// volume that is 20 log10 of the fraction, in hundredths of a decibel.
int32_t LineVolume(int32_t volume) {
    // E.g. -2500 gives (-2500 + 5000) / 5000 = 0.5, and 2000 × log10 0.5 ≈ -602; 0 gives 0, and
    // -5000 or less gives the floor -10000.
    const double fraction = (std::max(volume, kFloor) - kFloor) / double{-kFloor};
    if (fraction <= 0.0) return -10000;
    return std::max(-10000, static_cast<int32_t>(std::lround(2000.0 * std::log10(fraction))));
}

}  // namespace

// TCddaItem

TCddaItem::TCddaItem(TCddaManager& manager, std::string_view name)
    : TDMediaItem(manager), track_(TrackOfName(name)) {}

TCddaItem::~TCddaItem() {
    // Stopping and clearing the manager's pointer keeps the manager from pointing at a freed item.
    if (!Current()) return;
    CddaManager().Player().Stop();
    CddaManager().SetCurrentItem(nullptr);
}

TCddaManager& TCddaItem::CddaManager() const {
    return static_cast<TCddaManager&>(Manager());
}

bool TCddaItem::Current() const {
    return CddaManager().CurrentItem() == this;
}

void TCddaItem::SetVolume(int32_t volume) {
    volume_ = volume;
    if (Current()) CddaManager().Player().SetVolume(LineVolume(volume_));
}

int32_t TCddaItem::GetPosition() {
    // Whole seconds turned back into milliseconds: the player's position while this item plays,
    // else where Play will start.
    return (Current() && IsPlaying() ? CddaManager().Player().Position() : position_) * 1000;
}

void TCddaItem::SetPosition(int32_t ms) {
    ClearEndReport();
    // Truncates to whole seconds and clamps negatives: 2500 ms keeps 2 s. A stopped item only
    // moves its start point.
    position_ = std::max(ms, 0) / 1000;
    if (Current() && IsPlaying()) CddaManager().Player().Play(0, position_);
}

bool TCddaItem::AtEnd() {
    // Mode also steps the player along its run, so asking can start the next track.
    return Current() && CddaManager().Player().Mode() == TCDP::kModeStopped;
}

bool TCddaItem::IsEnd() {
    return ReportEnd(AtEnd());
}

bool TCddaItem::IsPlaying() {
    return Current() && CddaManager().Player().Mode() == TCDP::kModePlaying;
}

void TCddaItem::Play() {
    TCddaManager& manager = CddaManager();
    // While sound is off the item is only marked for the resume; a drive without tracks leaves it
    // silent.
    if (!manager.MayPlayItem(*this) || !manager.EnsureOpen()) return;
    TCDP& player = manager.Player();
    if (!Current()) {
        // Becoming current copies repeat and the one-track play list into the player; later
        // SetAutoRepeat calls change only the item's flag until it becomes current again.
        if (track_ < 0 || track_ > player.TrackCount()) return;
        player.Stop();
        manager.SetCurrentItem(this);
        player.repeat = repeat_;
        player.play_list = {track_};
        length_ = player.TrackLength(track_) * 1000;
    }
    ClearEndReport();
    player.Play(0, position_);
    // Applying the item's own level after Play replaces whatever level another item left in the
    // player.
    player.SetVolume(LineVolume(volume_));
}

// The position is kept one second back, so that playing on repeats a little.
void TCddaItem::Pause() {
    if (!Current()) return;
    position_ = std::max(0, CddaManager().Player().Position() - 1);
    CddaManager().Player().Stop();
}

// TCddaManager

TCddaManager::TCddaManager(const TMediaServices& services) : services_(services) {
    // Without a library there is no player, and Add refuses every item, so no item exists without
    // a player.
    if (services_.library) {
        player_ = std::make_unique<TCDP>(*services_.library, services_.ensure_sound_device);
    }
}

TCddaManager::~TCddaManager() {
    // Items are freed here, while player_ still exists, because their destructors stop the player;
    // the base class would free them only after player_ is gone.
    Clear();
}

TDMediaItem* TCddaManager::Add(std::string_view name) {
    if (!player_) return nullptr;
    return Adopt(std::make_unique<TCddaItem>(*this, name));
}

bool TCddaManager::EnsureOpen() {
    if (player_->IsOpen()) return true;
    // The player keeps the opener and calls it for each track later, so it captures copies of the
    // folder and the file manager pointer.
    const std::string folder = services_.cd_folder;
    TVrFileManager* files = services_.files;
    return player_->Open(
        [folder, files](const std::string& file_name) -> std::unique_ptr<TRangeStream> {
            try {
                if (!folder.empty()) {
                    return TFileRangeStream::WholeFile(
                        folder.ends_with('/') ? folder + file_name : folder + '/' + file_name);
                }
                if (!files || !files->VfmExists("CD\\" + file_name)) return nullptr;
                return files->OpenRange("CD\\" + file_name);
            } catch (const EKisoError&) {
                return nullptr;
            }
        });
}

}  // namespace kiso
