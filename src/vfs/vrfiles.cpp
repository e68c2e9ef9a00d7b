/*
 * Opens a file as an archive, or a folder as loose files, and serves each entry's bytes from
 * memory content, the archive file or a loose file, in that order. Open decides where the
 * directory lies (behind a program, in a ".ext" sibling, or at the start) and hands it to
 * ReadArchiveDirectory. The archive stream stays open for later reads. ReadEntryData inflates
 * compressed entries, and OpenRange gives the media library one stream per entry.
 */
#include "vfs/vrfiles.h"

#include <unordered_set>

#include "base/cp932.h"
#include "base/paths.h"
#include "base/sjis.h"
#include "platform/files.h"
#include "vfs/vrformat.h"
#include "vfs/zstreams.h"

namespace kiso {
namespace {

// The largest ".ext" directory loaded into memory, 256 MiB.
constexpr size_t kMaxExtFileSize = size_t{256} << 20;

std::string WithExtension(const std::string& path, std::string_view extension) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const bool has = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    // Only a dot after the last '/' starts an extension: "a/game.dat" gives "a/game.ext", while
    // "b.d/game" gives "b.d/game.ext".
    return path.substr(0, has ? dot : path.size()) + std::string(extension);
}

// A program with an archive after it ends with the archive's int32 start and "kv".
constexpr int64_t kTrailerSize = 6;

// A Windows program is known by its extension; its trailer is taken as it is.
bool IsProgramName(const std::string& path) {
    return HasExtension(path, ".exe") || HasExtension(path, ".scr");
}

// The archive start the trailer of a file of at least kTrailerSize bytes names.
int32_t ReadTrailerStart(TKsBigStream& file, int64_t size) {
    file.SetPosition(size - kTrailerSize);
    int32_t start;
    file.ReadExact(&start, sizeof start);
    return start;
}

int64_t ProgramTrailerStart(TKsBigStream& file) {
    const int64_t size = file.Size();
    if (size < kTrailerSize) file.Fail("no archive trailer", 0);
    const int32_t start = ReadTrailerStart(file, size);
    // The start must leave room for the six trailer bytes. Since a program's trailer is taken
    // without checking "kv", this range check is all that guards it.
    if (start < 0 || start > size - kTrailerSize) {
        file.Fail("archive start " + std::to_string(start) + " outside the file",
                  size - kTrailerSize);
    }
    return start;
}

// The start a "kv" trailer names in a file without the archive magic, when it lies inside the
// file past its first byte. A Linux program has no extension to tell it by, and a version-0
// archive (no magic) may end in "kv" by chance, so this is only a candidate.
std::optional<int64_t> TrailerStart(TKsBigStream& file) {
    const int64_t size = file.Size();
    if (size <= kTrailerSize) return std::nullopt;
    char head[2], tail[2];
    file.SetPosition(0);
    file.ReadExact(head, 2);
    file.SetPosition(size - 2);
    file.ReadExact(tail, 2);
    if (std::string_view(head, 2) == "vf" || std::string_view(tail, 2) != "kv") return std::nullopt;
    const int32_t start = ReadTrailerStart(file, size);
    // The start must lie past the first byte and before the trailer: with size 1000, a start of
    // 400 is a candidate, while 0 and 995 are not.
    if (start <= 0 || start > size - kTrailerSize) return std::nullopt;
    return start;
}

std::optional<std::string> ExtSibling(const std::string& path) {
    for (const char* extension : {".ext", ".EXT"}) {
        std::string sibling = WithExtension(path, extension);
        // A file itself named ".ext" maps to its own name, and this comparison keeps it from being
        // read as its own directory.
        if (sibling != path && platform::FileExists(sibling)) return sibling;
    }
    return std::nullopt;
}

}  // namespace

EKisoError FileNotFound(std::string_view name) {
    return EKisoError(std::string(name) + Utf8ToCp932(":ファイルがありません"));
}

std::string FolderPart(std::string_view name) {
    size_t end = LastDelimiter(name, '\\');
    // For a drive-letter name or one starting with two backslashes, a colon after the last '\'
    // also ends the folder, so "C:x.dat" gives "C:".
    const bool rooted = name.starts_with("\\\\") || (name.size() >= 2 && name[1] == ':');
    if (rooted) {
        const size_t colon = LastDelimiter(name, ':');
        if (colon != std::string_view::npos && (end == std::string_view::npos || colon > end))
            end = colon;
    }
    return end == std::string_view::npos ? std::string() : std::string(name.substr(0, end + 1));
}

void TVrFileCollection::Open(const std::string& file_name) {
    // Entries and the archive are reset first, so an empty name leaves an empty collection.
    Clear();
    archive_.reset();
    file_name_ = file_name;
    folder_.clear();
    if (file_name.empty()) return;
    if (!platform::FileExists(file_name)) {
        // A name that is not a file becomes a folder of loose files, with '/' added when missing.
        folder_ = file_name.back() == '/' ? file_name : file_name + '/';
        return;
    }
    folder_ = platform::FolderOf(file_name);
    archive_ = std::make_unique<TKsBigFileStream>(file_name, TKsBigFileStream::TMode::Read);
    try {
        OpenArchive();
    } catch (...) {
        Clear();
        archive_.reset();
        throw;
    }
}

void TVrFileCollection::OpenArchive() {
    TKsBigFileStream& file = *archive_;
    const int64_t size = file.Size();
    if (IsProgramName(file_name_)) {
        ReadArchiveDirectory(file, ProgramTrailerStart(file), size, *this);
    } else if (const auto ext = ExtSibling(file_name_)) {
        TKsBigMemoryStream directory(Utf8ToCp932(*ext));
        directory.LoadFromFile(*ext, kMaxExtFileSize);
        // The directory comes from the sibling, but its offsets index the archive file, so they
        // are checked against the archive's size, counted from 0.
        ReadArchiveDirectory(directory, 0, size, *this);
    } else if (const auto start = TrailerStart(file)) {
        // A file that reads as an archive from its start is one, whatever its last bytes are; a
        // program never does (an ELF header makes an absurd entry count).
        try {
            ReadArchiveDirectory(file, 0, size, *this);
            return;
        } catch (const EReadError&) {
            // Entries added before the failure are cleared, so the retry at the trailer's start
            // begins empty.
            Clear();
        }
        ReadArchiveDirectory(file, *start, size, *this);
    } else {
        ReadArchiveDirectory(file, 0, size, *this);
    }
}

TVrFile* TVrFileCollection::FindEntry(std::string_view name) const {
    return static_cast<TVrFile*>(FindNewest(name));
}

TVrFile& TVrFileCollection::AddEntry(std::string_view name) {
    TVrFile& entry = Add(std::make_unique<TVrFile>());
    entry.SetName(name);
    return entry;
}

TVrFile& TVrFileCollection::AddMemoryEntry(std::string_view name) {
    TVrFile& entry = AddEntry(name);
    entry.content.emplace();
    return entry;
}

void TVrFileCollection::DeleteEntry(std::string_view name) {
    const int index = IndexOf(name);
    if (index >= 0) Delete(index);
}

std::optional<std::string> TVrFileCollection::LooseFile(std::string_view name) {
    if (folder_.empty()) return std::nullopt;
    auto path = loose_files_.FindFile(folder_, name);
    if (path && archive_ && platform::SameFile(*path, file_name_)) return std::nullopt;
    return path;
}

std::string TVrFileCollection::ReadEntry(std::string_view name) {
    const TVrFile* entry = FindEntry(name);
    // An entry with neither content nor archived data falls through to the folder's loose files.
    if (entry && (entry->content || (archive_ && entry->archived))) return ReadEntryData(*entry);
    if (const auto path = LooseFile(name)) {
        // kUnsplit keeps a loose file from being joined with siblings such as "name.001".
        TKsBigFileStream file(*path, TKsBigFileStream::TMode::Read, TKsBigFileStream::kUnsplit);
        TKsBigMemoryStream bytes(Utf8ToCp932(*path));
        bytes.CopyFrom(file, file.Size());
        return bytes.TakeBytes();
    }
    throw FileNotFound(name);
}

void TVrFileCollection::ReadEntryData(const TVrFile& entry, TKsBigStream& destination) {
    if (entry.content) {
        destination.WriteBytes(*entry.content);
        return;
    }
    if (!archive_ || !entry.archived) throw FileNotFound(entry.Name());
    // An empty entry writes nothing and never touches the archive.
    if (entry.size == 0) return;
    archive_->SetPosition(entry.offset);
    if (entry.stored) {
        destination.CopyFrom(*archive_, entry.size);
        return;
    }
    std::string bytes = Decompress(archive_->ReadBytes(static_cast<size_t>(entry.size)),
                                   archive_->Name() + ": " + entry.Name());
    auto* memory = dynamic_cast<TKsBigMemoryStream*>(&destination);
    // An empty memory destination takes the inflated string whole instead of copying it. Moving to
    // its end leaves it as if the bytes had been written.
    if (memory && memory->Size() == 0) {
        memory->SetBytes(std::move(bytes));
        memory->SetPosition(memory->Size());
    } else {
        destination.WriteBytes(bytes);
    }
}

std::string TVrFileCollection::ReadEntryData(const TVrFile& entry) {
    TKsBigMemoryStream bytes;
    ReadEntryData(entry, bytes);
    return bytes.TakeBytes();
}

std::unique_ptr<TRangeStream> TVrFileCollection::OpenRange(std::string_view name) {
    const TVrFile* entry = FindEntry(name);
    if (!entry) return nullptr;
    if (entry->content) return std::make_unique<TMemoryRangeStream>(*entry->content);
    if (!archive_ || !entry->archived) return nullptr;
    // A compressed entry is inflated: the media library must see the bytes themselves.
    if (!entry->stored || entry->size == 0) {
        return std::make_unique<TMemoryRangeStream>(ReadEntryData(*entry));
    }
    // A stored entry is read in place through a file stream opened for this range alone, so its
    // position is shared with neither archive_ nor other ranges.
    return std::make_unique<TFileRangeStream>(file_name_, entry->offset, entry->size);
}

void TVrFileCollection::ListFolder(std::string_view folder, std::vector<std::string>& list) const {
    std::unordered_set<std::string> listed;
    for (const std::string& name : list)
        listed.insert(AnsiLowerCase(name));
    for (int i = 0; i < Count(); ++i) {
        const std::string& name = Entry(i).Name();
        if (!SameText(FolderPart(name), folder)) continue;
        // Names are compared in lower case, so a name the list already holds in any case is
        // skipped, as is a second entry with the same name. Only entries whose folder part is
        // exactly folder count, not those in its subfolders.
        if (listed.insert(AnsiLowerCase(name)).second) list.push_back(name);
    }
}

}  // namespace kiso
