#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/hash.h"
#include "platform/loose_files.h"
#include "vfs/bigstreams.h"
#include "vfs/rangestreams.h"

namespace kiso {

// The name of the extra directory entry that marks the end of the data.
inline constexpr std::string_view kEndMarkerName = "\\EOF\\";
// The layout WriteArchive writes unless told otherwise.
inline constexpr int32_t kArchiveVersion = 102;

// One entry of an archive directory; its name is the path inside the archive, with '\'.
class TVrFile : public THashCollectionItem {
  public:
    int64_t offset = 0;                  // where the data starts in the archive stream
    std::optional<std::string> content;  // set for entries added in memory; served from here
    int64_t size = 0;                    // bytes stored (compressed bytes when compressed)
    uint8_t stored = 0;                  // 1: stored as is; 0: a zlib stream
    int32_t time = 0;                    // source file's modification time, MS-DOS form
    int32_t crc = 0;                     // CRC-32 of the bytes crc_source names
    uint8_t crc_source = 0;              // 1: over the uncompressed bytes; 0: over the stored ones
    // The entry came from the directory of the collection's archive, so its data is there.
    bool archived = false;
};

class TVrFileCollection;

// Called before each entry WriteArchive writes (bytes 0) and after it (the bytes written).
// Setting abort stops the write.
using TVrProgress =
    std::function<void(const TVrFileCollection& collection, const TVrFile& entry, bool& abort,
                       int entry_count, int entry_index, int64_t bytes)>;

// An archive's directory, or a folder of loose files standing in for one.
class TVrFileCollection : public THashCollection {
  public:
    // Registers file_name (a native path). An existing file is read as an archive: after the
    // program it was appended to when the name ends in ".exe" or ".scr"; else from the
    // directory in a sibling ".ext" file; else from its start, unless it does not read as an
    // archive from there, lacks the "vf" magic and ends with a "kv" trailer naming a start
    // inside it (a Linux program with an archive after it). Any other name becomes a folder of
    // loose files and the empty name an empty collection. A damaged directory raises EReadError
    // naming the file.
    void Open(const std::string& file_name);

    const std::string& FileName() const { return file_name_; }
    // The archive's folder (or the folder itself), native, ending in '/'; empty when none.
    const std::string& Folder() const { return folder_; }
    bool HasArchive() const { return archive_ != nullptr; }

    TVrFile& Entry(int index) const { return static_cast<TVrFile&>(Item(index)); }
    // The entry that most recently received the name, ignoring case, or nullptr.
    TVrFile* FindEntry(std::string_view name) const;
    TVrFile& AddEntry(std::string_view name);
    // An entry with empty in-memory content.
    TVrFile& AddMemoryEntry(std::string_view name);
    void DeleteEntry(std::string_view name);

    // The entry's bytes (inflated), else the loose file folder + name (unless it is the archive
    // itself); else "NAME:ファイルがありません".
    std::string ReadEntry(std::string_view name);
    // The bytes of one entry as the directory describes them, inflated, written to destination.
    void ReadEntryData(const TVrFile& entry, TKsBigStream& destination);
    std::string ReadEntryData(const TVrFile& entry);
    // A range stream over the entry's bytes, or nullptr when the collection does not have it.
    std::unique_ptr<TRangeStream> OpenRange(std::string_view name);
    // Appends the names of the entries directly in folder (compared ignoring case) that the
    // list does not hold yet.
    void ListFolder(std::string_view folder, std::vector<std::string>& list) const;

    // Writes every entry but the end marker as an archive of the given version (0, 100, 101 or
    // 102) at the stream's position, entry offsets counted from there. False when the progress
    // callback aborted. Before 101 every entry is compressed, as those layouts have no flags.
    bool WriteArchive(TKsBigStream& stream, int32_t version = kArchiveVersion);
    void SetProgress(TVrProgress progress) { progress_ = std::move(progress); }

  private:
    void OpenArchive();
    // A loose file of the folder, unless it is the archive itself.
    std::optional<std::string> LooseFile(std::string_view name);
    struct TWritten;
    TWritten WriteEntry(const TVrFile& entry, TKsBigStream& stream, int32_t version);
    // Copies an archived entry's stored bytes to the stream; its CRC.
    uint32_t CopyStored(const TVrFile& entry, TKsBigStream& stream);
    std::string DisplayName() const;

    std::string file_name_;
    std::string folder_;
    std::unique_ptr<TKsBigFileStream> archive_;
    TVrProgress progress_;
    platform::LooseFiles loose_files_;
};

// "NAME:ファイルがありません", the error for a name that no source has.
EKisoError FileNotFound(std::string_view name);

// The folder part of a game name: everything up to and including its last '\' (not the second
// byte of a double-byte character), or the empty string.
std::string FolderPart(std::string_view name);

}  // namespace kiso
