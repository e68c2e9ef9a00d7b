#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "script/gameblock.h"
#include "script/project.h"
#include "vfs/vrfiles.h"

namespace kiso {

class TBrimMan;
class TDBManager;
class TKisoBaseList;
class TKisoHistoryFormatManager;
class TKisoReadList;

// The entry of a game slot: "GAMESAVEDATA" and the number.
std::string SlotEntryName(int32_t slot);
// The slot of an entry name ("GAMESAVEDATA" and a decimal number from the 13th character on);
// -1 for any other name.
int32_t SlotOfEntryName(std::string_view name);
inline constexpr std::string_view kStatusEntryName = "STATUSSAVEDATA";

// What of the engine the save file holds besides the project's own parts. All outlive it.
struct TSaveFileParts {
    TKisoBaseList& bases;
    TKisoHistoryFormatManager& histories;
    TKisoReadList& reads;
    TDBManager& db;
    TVrFileManager& files;               // "save:" entries are offered in its first collection
    std::function<TBrimMan*()> images;   // the image cache; nullptr until it is made
    std::function<std::string()> stamp;  // the time a broken file is named after
};

// save.dat: the game slots, the status entry and the scripts' "save:" files, kept in one
// archive that is always replaced whole. A write goes to a new file beside the old one, which
// takes its place only when it is complete on the disk; slot captions change only then. A
// failed write tells the reader and leaves the old file. A file that cannot be read as an
// archive is moved aside, never overwritten.
class TSaveFile : public IProjectSaves {
  public:
    explicit TSaveFile(TSaveFileParts parts) : parts_(std::move(parts)) {}

    void ReadStatusData(TProject& project) override;
    void RebuildSlotCaptions(TProject& project) override;
    void WriteStatusData(TProject& project) override;
    void SaveGame(TProject& project, const TSaveRequest& request) override;
    void LoadGame(TProject& project, int32_t slot) override;

    // The dither switch of the status data, for the image cache when it is made.
    bool Dither() const { return dither_; }

  private:
    // The save file's entries; an empty collection for a file that does not exist, or for one
    // that is damaged, which is moved aside first (EKisoError, reported, when it cannot be).
    void Open(TProject& project, TVrFileCollection& archive);
    // Writes the collection as the new save file; raises EKisoError naming the file.
    void Replace(TProject& project, TVrFileCollection& archive);
    // Puts the status entry into the collection when the game keeps status data.
    void PutStatus(TProject& project, TVrFileCollection& archive);
    void Report(TProject& project, std::string_view what, const std::string& reason);
    TGameParts GameParts(TProject& project) const;
    // Reads the block into parts of its own: a block that cannot be read whole is found before
    // the game is touched. Raises what the reading raised.
    void CheckGameBlock(TProject& project, const std::string& name, const std::string& block);
    // Reads back the game as it was before a load that failed.
    void Restore(TProject& project, const std::string& block);

    TSaveFileParts parts_;
    bool dither_ = false;
};

}  // namespace kiso
