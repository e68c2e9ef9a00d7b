/*
 * Resolves game names to bytes, ranges, local paths and folder listings from the base folder, the
 * registered collections in order and the disc roots. Reading, ranging and LocalPath try the base
 * folder first, while VfmExists tries the collections first. Entries that need a real path are
 * extracted once into the private temporary folder and tracked in the lock list. Changing discs
 * drops the archives under a disc root, then prompts until some root holds a matching install
 * record and registers that disc's game.dat.
 */
#include "vfs/vrmanager.h"

#include <algorithm>
#include <unordered_set>

#include "base/cp932.h"
#include "base/errors.h"
#include "base/installset.h"
#include "base/sjis.h"
#include "platform/files.h"

namespace kiso {
namespace {

// Upper bound handed to ReadWholeFile for install.dat; when it yields nothing the root is skipped.
constexpr size_t kMaxInstallRecordSize = 1 << 20;

bool StartsWithIgnoringCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

void CopyFileTo(const std::string& path, TKsBigStream& destination) {
    TKsBigFileStream file(path, TKsBigFileStream::TMode::Read, TKsBigFileStream::kUnsplit);
    destination.CopyFrom(file, file.Size());
}

}  // namespace

TVrFileManager::TVrFileManager(std::unique_ptr<platform::IMediaRoots> media_roots,
                               std::string temp_parent)
    : media_roots_(std::move(media_roots)),
      cd_rom_roots_(media_roots_->List()),
      temp_folder_(std::move(temp_parent)) {}

TVrFileManager::~TVrFileManager() {
    // Extracted files join the queue first so one pass deletes both; a path that cannot be removed
    // stays queued and is dropped with the object.
    for (const TVrLockData& lock : locks_.Items())
        QueueDeletion(lock.path);
    DeleteQueuedFiles();
}

void TVrFileManager::SetBaseFolder(const std::string& path) {
    base_folder_ = path.empty() || path.back() == '/' ? path : path + '/';
}

int TVrFileManager::AddArchive(const std::string& file_name) {
    for (const auto& collection : collections_) {
        // The duplicate test runs before Open and Open before the push, so a throwing Open leaves
        // the list unchanged.
        if (SameText(collection->FileName(), file_name)) return -1;
    }
    auto collection = std::make_unique<TVrFileCollection>();
    collection->Open(file_name);
    collections_.push_back(std::move(collection));
    return ArchiveCount() - 1;
}

void TVrFileManager::RemoveArchive(int index) {
    // Later archives move down one index, which is why ChangeDisc removes from the end backwards.
    collections_.erase(collections_.begin() + index);
}

std::optional<std::string> TVrFileManager::InBaseFolder(std::string_view name) {
    if (base_folder_.empty()) return std::nullopt;
    return loose_files_.FindFile(base_folder_, name);
}

std::optional<std::string> TVrFileManager::OnDiscRoot(std::string_view name) {
    for (const std::string& root : cd_rom_roots_) {
        if (auto path = loose_files_.FindFile(root, name)) return path;
    }
    return std::nullopt;
}

TVrFile* TVrFileManager::FindEntry(std::string_view name) const {
    for (const auto& collection : collections_) {
        if (TVrFile* entry = collection->FindEntry(name)) return entry;
    }
    return nullptr;
}

TVrFile* TVrFileManager::ReadableEntry(std::string_view name, TVrFileCollection*& owner) const {
    for (const auto& collection : collections_) {
        TVrFile* entry = collection->FindEntry(name);
        if (!entry) continue;
        // A collection that lists the name but neither holds it in memory nor has it in an open
        // archive is passed over for the next one.
        if (entry->content || (collection->HasArchive() && entry->archived)) {
            owner = collection.get();
            return entry;
        }
    }
    return nullptr;
}

bool TVrFileManager::VfmExists(std::string_view name) {
    return FindEntry(name) || InBaseFolder(name) || OnDiscRoot(name);
}

void TVrFileManager::ReadFile(TKsBigStream& destination, std::string_view name) {
    if (auto* memory = dynamic_cast<TKsBigMemoryStream*>(&destination)) memory->Clear();
    TVrFileCollection* owner = nullptr;
    if (const auto path = InBaseFolder(name)) {
        CopyFileTo(*path, destination);
    } else if (const TVrFile* entry = ReadableEntry(name, owner)) {
        owner->ReadEntryData(*entry, destination);
    } else if (const auto on_disc = OnDiscRoot(name)) {
        CopyFileTo(*on_disc, destination);
    } else {
        throw FileNotFound(name);
    }
    destination.SetPosition(0);
}

std::string TVrFileManager::ReadFile(std::string_view name) {
    TKsBigMemoryStream bytes(std::string{name});
    ReadFile(bytes, name);
    return bytes.TakeBytes();
}

std::string TVrFileManager::LocalPath(std::string_view name) {
    if (auto path = InBaseFolder(name)) return *path;
    for (const auto& collection : collections_) {
        // The first collection listing the name decides, even when the ReadFile inside Extract
        // then takes the bytes from a later collection or a disc root.
        if (!collection->FindEntry(name)) continue;
        if (TVrLockData* lock = locks_.Find(name)) {
            // Each repeat request for the same name adds one to the count and returns the same
            // file.
            ++lock->lock_count;
            return lock->path;
        }
        return Extract(name);
    }
    if (auto path = OnDiscRoot(name)) return *path;
    // With nothing found, the disk form of the name is returned without checking that it exists.
    return platform::DiskNameOf(name);
}

std::string TVrFileManager::Extract(std::string_view name) {
    // The id is only peeked here; Add takes it after the write succeeds, so a failed extraction
    // uses no id.
    const std::string file_name = TVrLockData::FileNameFor(locks_.NextId(), name);
    auto file = temp_folder_.CreateFile(file_name);
    if (!file) throw EKisoError(Utf8ToCp932("作業用ファイルが作れません"));
    const std::string path = file->Path();
    try {
        TKsBigFileStream out(std::move(file));
        ReadFile(out, name);
    } catch (...) {
        // out is destroyed before the handler runs, so the partial file is closed before it is
        // removed.
        platform::RemoveFile(path);
        throw;
    }
    return locks_.Add(std::string(name), path).path;
}

std::unique_ptr<TRangeStream> TVrFileManager::OpenRange(std::string_view name) {
    if (const auto path = InBaseFolder(name)) return TFileRangeStream::WholeFile(*path);
    for (const auto& collection : collections_) {
        if (auto range = collection->OpenRange(name)) return range;
    }
    if (const auto path = OnDiscRoot(name)) return TFileRangeStream::WholeFile(*path);
    throw FileNotFound(name);
}

void TVrFileManager::ListFolder(std::string_view folder, std::vector<std::string>& list) {
    for (const auto& collection : collections_)
        collection->ListFolder(folder, list);
    // Seeded with every name already in the list, including those from before the call,
    // lower-cased; only loose files are filtered against it, so "BG\A.PNG" from an archive keeps
    // "bg\a.png" on disc out.
    std::unordered_set<std::string> listed;
    for (const std::string& name : list)
        listed.insert(AnsiLowerCase(name));
    auto add_loose = [&](const std::string& root) {
        for (std::string& name : loose_files_.ListFiles(root, folder)) {
            if (listed.insert(AnsiLowerCase(name)).second) list.push_back(std::move(name));
        }
    };
    if (!base_folder_.empty()) add_loose(base_folder_);
    for (const std::string& root : cd_rom_roots_)
        add_loose(root);
}

bool TVrFileManager::ChangeDisc(int32_t disc, std::string_view disc_id, IDiscPrompt& prompt) {
    // Walking backwards keeps the indexes not yet visited valid across RemoveArchive.
    for (int i = ArchiveCount() - 1; i >= 0; --i) {
        const std::string& file_name = Archive(i).FileName();
        // An archive is on a disc when its path starts with a root, ignoring case.
        const bool on_disc = std::any_of(
            cd_rom_roots_.begin(), cd_rom_roots_.end(),
            [&](const std::string& root) { return StartsWithIgnoringCase(file_name, root); });
        if (on_disc) RemoveArchive(i);
    }
    // Cancelling the exit prompt asks for the disc again; only a registered disc or a confirmed
    // exit leaves the loop.
    for (;;) {
        if (prompt.AskForDisc(disc)) {
            if (RegisterDisc(disc, disc_id)) return true;
        } else if (prompt.ConfirmExit()) {
            return false;
        }
    }
}

bool TVrFileManager::RegisterDisc(int32_t disc, std::string_view disc_id) {
    // A disc put in after start-up is mounted at a folder of its own, so the roots are looked
    // at again.
    cd_rom_roots_ = media_roots_->List();
    for (const std::string& root : cd_rom_roots_) {
        const auto archive = loose_files_.FindFile(root, "game.dat");
        const auto record_path = loose_files_.FindFile(root, "install.dat");
        if (!archive || !record_path) continue;
        try {
            const auto bytes = platform::ReadWholeFile(*record_path, kMaxInstallRecordSize);
            if (!bytes) continue;
            const TKisoInstallSet record = TKisoInstallSet::Load(*bytes, Utf8ToCp932(*record_path));
            // disc counts from 1 and disc_index from 0: disc 2 needs disc_index 1.
            if (record.disc_id != disc_id || record.disc_index != disc - 1) continue;
        } catch (const EReadError&) {
            continue;
        }
        // If that archive is registered already AddArchive returns -1, yet the disc still counts
        // as registered.
        AddArchive(*archive);
        return true;
    }
    return false;
}

void TVrFileManager::QueueDeletion(const std::string& path) {
    if (std::find(deletion_queue_.begin(), deletion_queue_.end(), path) == deletion_queue_.end())
        deletion_queue_.push_back(path);
}

void TVrFileManager::DeleteQueuedFiles() {
    std::erase_if(deletion_queue_,
                  [](const std::string& path) { return platform::RemoveFile(path); });
}

}  // namespace kiso
