#include "script/savefile.h"

#include <algorithm>
#include <exception>

#include "base/cp932.h"
#include "base/errors.h"
#include "base/sjis.h"
#include "db/dbmanager.h"
#include "display/baselist.h"
#include "expr/paramhost.h"
#include "history/histories.h"
#include "platform/files.h"
#include "platform/native_file.h"
#include "script/gameblock.h"
#include "vfs/bigstreams.h"

namespace kiso {
namespace {

constexpr std::string_view kSlotPrefix = "GAMESAVEDATA";
constexpr std::string_view kScriptFilePrefix = "save:";
// Slot numbers are int32 values written in decimal.
constexpr size_t kMaxSlotDigits = 10;

// The new save file written straight into its replacement: the slots kept are copied once, from
// the old file to the new one.
class TReplacementStream : public TKsBigStream {
  public:
    explicit TReplacementStream(platform::NativeFile& file)
        : TKsBigStream(Utf8ToCp932(file.Path())), file_(file) {}
    int64_t Size() const override { return size_; }
    int64_t Position() const override { return position_; }
    void SetPosition(int64_t position) override {
        position_ = std::clamp<int64_t>(position, 0, size_);
    }
    size_t Write(const void* data, size_t count) override {
        file_.WriteAt(data, count, position_);
        position_ += static_cast<int64_t>(count);
        size_ = std::max(size_, position_);
        return count;
    }
    size_t Read(void*, size_t) override { return 0; }
    // The kept slots go from the old file to the new one inside the kernel.
    void CopyFrom(TKsBigStream& source, int64_t count) override {
        auto* file = dynamic_cast<TKsBigFileStream*>(&source);
        if (!file || !file->CopyOut(file_, position_, count))
            return TKsBigStream::CopyFrom(source, count);
        position_ += count;
        size_ = std::max(size_, position_);
    }

  private:
    platform::NativeFile& file_;
    int64_t size_ = 0;
    int64_t position_ = 0;
};

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

}  // namespace

std::string SlotEntryName(int32_t slot) {
    return std::string(kSlotPrefix) + std::to_string(slot);
}

int32_t SlotOfEntryName(std::string_view name) {
    if (!name.starts_with(kSlotPrefix)) return -1;
    const std::string_view digits = name.substr(kSlotPrefix.size());
    if (digits.empty() || digits.size() > kMaxSlotDigits) return -1;
    int64_t slot = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return -1;
        slot = slot * 10 + (c - '0');
    }
    return slot > INT32_MAX ? -1 : static_cast<int32_t>(slot);
}

void TSaveFile::Open(TProject& project, TVrFileCollection& archive) {
    const std::string& path = project.SaveFilePath();
    if (path.empty() || !platform::FileExists(path)) {
        archive.Open("");
        return;
    }
    try {
        archive.Open(path);
        return;
    } catch (const EKisoError& e) {
        // Writing over it would lose whatever the reader can still rescue from it.
        const std::string reason = e.what();
        archive.Open("");
        try {
            const std::string aside = platform::MoveAside(path, ".broken-" + parts_.stamp());
            Report(project,
                   Utf8ToCp932("セーブファイルが読めないため ") + Utf8ToCp932(aside) +
                       Utf8ToCp932(" に移しました"),
                   reason);
        } catch (const EKisoError& moved) {
            // Left where it is, the file would be replaced by the next save.
            Report(project, Utf8ToCp932("セーブファイルが読めません"), moved.what());
            throw;
        }
    }
}

void TSaveFile::Replace(TProject& project, TVrFileCollection& archive) {
    platform::TFileReplacement replacement(project.SaveFilePath());
    TReplacementStream stream(replacement.File());
    archive.WriteArchive(stream);
    replacement.Commit();
}

void TSaveFile::PutStatus(TProject& project, TVrFileCollection& archive) {
    if (!project.StoreStatus()) return;
    std::string block;
    TByteWriter out(block);
    WriteStatusBlock(out, {project.Params(), parts_.reads, parts_.images(), dither_, parts_.db});
    archive.DeleteEntry(kStatusEntryName);
    archive.AddMemoryEntry(kStatusEntryName).content = std::move(block);
}

void TSaveFile::Report(TProject& project, std::string_view what, const std::string& reason) {
    const std::string text = std::string(what) + "\r\n" + reason;
    IScriptHost& host = project.Host();
    if (platform::ITraceSink* sink = host.TraceSink()) sink->Trace(text);
    host.ShowMessage(text, project.Title(), TMsgIcon::Warning, TMsgButtons::Ok);
}

void TSaveFile::ReadStatusData(TProject& project) {
    // One player runs a game at a time: what a killed one was writing is nobody's now.
    if (!project.SaveFilePath().empty())
        platform::RemoveAbandonedReplacements(project.SaveFilePath());
    TVrFileCollection archive;
    try {
        Open(project, archive);
    } catch (const EKisoError&) {
        return;  // reported; the game starts without its status data
    }
    if (TVrFile* status = archive.FindEntry(kStatusEntryName)) {
        try {
            ReadStatusBlock(archive.ReadEntryData(*status),
                            {project.Params(), parts_.reads, parts_.images(), dither_, parts_.db});
        } catch (const EKisoError& e) {
            if (platform::ITraceSink* sink = project.Host().TraceSink()) sink->Trace(e.what());
        }
    }
    TVrFileCollection& memory = parts_.files.Archive(0);
    for (int i = 0; i < archive.Count(); ++i) {
        const TVrFile& entry = archive.Entry(i);
        if (!StartsWithIgnoringCase(entry.Name(), kScriptFilePrefix)) continue;
        try {
            std::string content = archive.ReadEntryData(entry);
            memory.DeleteEntry(entry.Name());
            memory.AddMemoryEntry(entry.Name()).content = std::move(content);
        } catch (const EKisoError&) {
            // An entry that cannot be read is not offered.
        }
    }
}

void TSaveFile::RebuildSlotCaptions(TProject& project) {
    std::vector<std::pair<std::string, int32_t>> captions;
    TVrFileCollection archive;
    try {
        Open(project, archive);
    } catch (const EKisoError&) {
        archive.Open("");  // reported; no slot is offered
    }
    for (int i = 0; i < archive.Count(); ++i) {
        const TVrFile& entry = archive.Entry(i);
        const int32_t slot = SlotOfEntryName(entry.Name());
        if (slot < 0) continue;
        try {
            const std::string block = archive.ReadEntryData(entry);
            TByteReader in(block, entry.Name());
            in.Skip(4);
            captions.emplace_back(in.ReadString(), slot);
        } catch (const EKisoError&) {
            // A slot that cannot be read has no caption.
        }
    }
    project.SetSlotCaptions(std::move(captions));
}

void TSaveFile::WriteStatusData(TProject& project) {
    const std::string& path = project.SaveFilePath();
    if (!project.StoreStatus() || path.empty() ||
        !platform::DirectoryExists(platform::FolderOf(path)))
        return;
    try {
        TVrFileCollection archive;
        Open(project, archive);
        PutStatus(project, archive);
        Replace(project, archive);
    } catch (const EKisoError& e) {
        // The reader is told of failed saves; status data goes at every save and at the end,
        // and a folder that cannot be written is said once, by the save.
        if (platform::ITraceSink* sink = project.Host().TraceSink()) sink->Trace(e.what());
    }
}

void TSaveFile::SaveGame(TProject& project, const TSaveRequest& request) {
    if (request.caption.empty() || !project.HasCallMan() || project.SaveFilePath().empty()) return;
    std::string block;
    TByteWriter out(block);
    WriteGameBlock(out,
                   {kGameBlockVersion, request.caption, request.resume_page, request.resume_target},
                   GameParts(project));
    try {
        TVrFileCollection archive;
        Open(project, archive);
        const std::string name = SlotEntryName(request.slot);
        archive.DeleteEntry(name);
        archive.AddMemoryEntry(name).content = std::move(block);
        // The status data goes in the same replacement: one write of the file, not two.
        PutStatus(project, archive);
        Replace(project, archive);
        project.SetSlotCaption(request.slot, request.caption);
    } catch (const EKisoError& e) {
        Report(project, Utf8ToCp932("セーブできませんでした"), e.what());
    }
}

TGameParts TSaveFile::GameParts(TProject& project) const {
    return {parts_.bases, parts_.histories, project.CallMan(), project.Params(), parts_.db};
}

void TSaveFile::LoadGame(TProject& project, int32_t slot) {
    const std::string& path = project.SaveFilePath();
    if (path.empty() || !platform::FileExists(path) || !project.HasCallMan()) return;
    std::string block;
    const std::string name = SlotEntryName(slot);
    try {
        TVrFileCollection archive;
        Open(project, archive);
        TVrFile* entry = archive.FindEntry(name);
        if (!entry) return;
        block = archive.ReadEntryData(*entry);
    } catch (const EKisoError& e) {
        Report(project, Utf8ToCp932("このセーブデータは使用できません"), e.what());
        return;
    }
    try {
        CheckGameBlock(project, name, block);
    } catch (const std::exception& e) {
        Report(project, Utf8ToCp932("このセーブデータは使用できません"), e.what());
        return;
    }
    const TGameParts parts = GameParts(project);
    // The game as it is, to go back to should the block fail after all.
    std::string before;
    TByteWriter out(before);
    WriteGameBlock(out, {}, parts);
    try {
        TByteReader in(block, name);
        const TGameBlockHead head = ReadGameBlockHead(in);
        ReadGameBlockBody(in, head.version, parts);
        // Run first, before the flow the block holds; the flow goes on when it ends.
        if (!head.resume_page.empty())
            project.CallMan().ResumeWith(head.resume_page, head.resume_target);
        ReloadMessageWindows(parts.bases);
    } catch (const std::exception& e) {
        Report(project, Utf8ToCp932("このセーブデータは使用できません"), e.what());
        Restore(project, before);
    }
}

void TSaveFile::CheckGameBlock(TProject& project, const std::string& name,
                               const std::string& block) {
    TKisoBaseList bases;
    const TTextContext text;
    TKisoHistoryFormatManager histories(&text);
    TParamHost params_host;
    TParamCollection params(params_host);
    TDBManager db;
    TCallMan call_man(TScriptEnv{params, project.CallMan().Funcs(), project.Host(), project});
    TByteReader in(block, name);
    const TGameBlockHead head = ReadGameBlockHead(in);
    ReadGameBlockBody(in, head.version, {bases, histories, call_man, params, db});
    if (!head.resume_page.empty()) call_man.ResumeWith(head.resume_page, head.resume_target);
}

void TSaveFile::Restore(TProject& project, const std::string& block) {
    try {
        TByteReader in(block, "game");
        ReadGameBlockBody(in, ReadGameBlockHead(in).version, GameParts(project));
        ReloadMessageWindows(parts_.bases);
    } catch (const std::exception& e) {
        // The game cannot go on in a half-loaded state.
        project.Host().SetTerminating(true);
        Report(project, Utf8ToCp932("このセーブデータは使用できません\r\n終了してください"),
               e.what());
    }
}

}  // namespace kiso
