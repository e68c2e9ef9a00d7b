#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/lists.h"
#include "platform/loose_files.h"
#include "platform/media_roots.h"
#include "platform/temp_folder.h"
#include "vfs/bigstreams.h"
#include "vfs/rangestreams.h"
#include "vfs/vrfiles.h"
#include "vfs/vrlocks.h"

namespace kiso {

// What asking for another disc needs from the player: its two message boxes.
class IDiscPrompt {
  public:
    virtual ~IDiscPrompt() = default;
    // The project's disc prompt for disc n; true when answered OK.
    virtual bool AskForDisc(int32_t disc) = 0;
    // The project's exit prompt, after the disc prompt was cancelled; true when answered OK.
    virtual bool ConfirmExit() = 0;
};

// Resolves every game name the engine reads: loose files in the base folder, the registered
// archives in registration order, and the roots of game discs. Names are Shift-JIS with '\';
// paths (base folder, archive files, disc roots, local paths) are native.
class TVrFileManager {
  public:
    // Collects the disc roots now. temp_parent is where the private folder for extracted
    // entries is made (empty: $TMPDIR, else /tmp).
    explicit TVrFileManager(std::unique_ptr<platform::IMediaRoots> media_roots,
                            std::string temp_parent = "");
    // Deletes the extracted files and every file queued for deletion.
    ~TVrFileManager();
    TVrFileManager(const TVrFileManager&) = delete;
    TVrFileManager& operator=(const TVrFileManager&) = delete;

    // Stored with a trailing '/' (empty stays empty).
    void SetBaseFolder(const std::string& path);
    const std::string& BaseFolder() const { return base_folder_; }
    const std::vector<std::string>& CdRomRoots() const { return cd_rom_roots_; }

    // Registers an archive (see TVrFileCollection::Open); -1 when a collection of that file
    // name (ignoring case) is registered already. A damaged archive raises EReadError and
    // registers nothing.
    int AddArchive(const std::string& file_name);
    void RemoveArchive(int index);
    int ArchiveCount() const { return static_cast<int>(collections_.size()); }
    TVrFileCollection& Archive(int index) const {
        return *collections_[static_cast<size_t>(index)];
    }

    // Some collection has the name, else the base folder, else a disc root.
    bool VfmExists(std::string_view name);
    // The file's bytes, from the first of: the base folder, the first collection whose entry
    // has in-memory content or lies in its archive, a disc root; else "NAME:ファイルがありません".
    std::string ReadFile(std::string_view name);
    // The same into a stream, which is rewound afterwards; a memory stream is emptied first.
    void ReadFile(TKsBigStream& destination, std::string_view name);
    // A native path to read the file from: the loose file in the base folder, else the entry
    // extracted once into the private temporary folder ("作業用ファイルが作れません" when that
    // cannot be made), else the file on a disc root, else the name in its disk form.
    std::string LocalPath(std::string_view name);
    // A range stream of the file's bytes: base folder, then the collections, then a disc root.
    std::unique_ptr<TRangeStream> OpenRange(std::string_view name);
    // Appends the names under folder: the entries directly in it, then the loose files under the
    // base folder's and each disc root's folder of that name, recursively. Names already in the
    // list (ignoring case) are not added again.
    void ListFolder(std::string_view folder, std::vector<std::string>& list);
    // The entry of the first collection that has the name.
    TVrFile* FindEntry(std::string_view name) const;

    // Asks for disc n of the game whose install record carries `disc_id`, after unregistering
    // the archives on disc roots; registers the disc's game.dat and returns true, or returns
    // false when the player is to stop.
    bool ChangeDisc(int32_t disc, std::string_view disc_id, IDiscPrompt& prompt);

    // Files to delete at the next DeleteQueuedFiles (each path once).
    void QueueDeletion(const std::string& path);
    // Deletes the queued files; those that cannot be deleted stay queued.
    void DeleteQueuedFiles();
    const TVrLockList& Locks() const { return locks_; }

  private:
    std::optional<std::string> InBaseFolder(std::string_view name);
    std::optional<std::string> OnDiscRoot(std::string_view name);
    // The collection entry ReadFile serves, or nullptr.
    TVrFile* ReadableEntry(std::string_view name, TVrFileCollection*& owner) const;
    std::string Extract(std::string_view name);
    bool RegisterDisc(int32_t disc, std::string_view disc_id);

    std::unique_ptr<platform::IMediaRoots> media_roots_;
    std::vector<std::string> cd_rom_roots_;
    std::string base_folder_;
    TObjList<TVrFileCollection> collections_;
    TVrLockList locks_;
    platform::PrivateTempFolder temp_folder_;
    std::vector<std::string> deletion_queue_;
    platform::LooseFiles loose_files_;
};

}  // namespace kiso
