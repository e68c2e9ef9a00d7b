/*
 * Starts the game and runs it until it ends. The constructor sets the host's Terminating flag
 * first, and only a complete Start clears it. Start locates the game data, reads kiso.kpb, applies
 * the settings, declares the initial variables and creates the interpreter. The first page starts
 * only after that. A failing step calls Stop or Warn, which records the reason in start_failure_
 * and leaves Terminating set. Each frame calls Run and then RunPendingSaveLoad. The destructor
 * runs the exit page, writes the status data, calls the ended callback, and only then destroys the
 * interpreter.
 */
#include "script/project.h"

#include <utility>

#include "base/cp932.h"
#include "base/errors.h"
#include "base/installset.h"
#include "base/sjis.h"
#include "platform/files.h"
#include "script/actioncoms.h"

namespace kiso {
namespace {

constexpr std::string_view kProjectFile = "kiso.kpb";
constexpr std::string_view kOriginalProjectFile = "/original_kiso.kpb";
constexpr std::string_view kInstallFile = "install.dat";
constexpr std::string_view kArchiveFile = "game.dat";
// install.dat is a few hundred bytes; anything this large is not one.
constexpr size_t kMaxInstallFileBytes = 1 << 20;

// The name's extension, lower-cased, with a dot before and after ("a\b.OGG" gives ".ogg.").
std::string DottedExtension(std::string_view name) {
    // Example: "a\b.OGG" gives ".ogg.", which EnsureFile finds in "wav.wma.ogg.". A name with no
    // dot gives ".", which is found in any such list.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return ".";
    return AnsiLowerCase(name.substr(dot)) + ".";
}

// Only the first "%d" is replaced; a prompt without one is returned unchanged.
std::string FormatDisc(const std::string& prompt, int32_t disc) {
    std::string text = prompt;
    const size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(disc));
    return text;
}

}  // namespace

// These three Shift-JIS defaults are in place before ApplySetting, so messages shown while the
// game data is still being located, such as the exit prompt in SearchDisc, have text.
TProject::TProject(TVrFileManager& files, TParamCollection& params, const TSysFuncMan& funcs,
                   IScriptHost& host, const TProjectLaunch& launch)
    : files_(files),
      params_(params),
      funcs_(funcs),
      host_(host),
      saves_(launch.saves),
      title_(Utf8ToCp932("情報")),
      disc_prompt_(Utf8ToCp932("ディスク%dを入れてから[OK]をクリックしてください")),
      exit_prompt_(Utf8ToCp932("終了します")) {
    // Set before anything can fail, so every early return leaves the host terminating; Start
    // clears the flag once the project has been read.
    host_.SetTerminating(true);
    if (!Start(launch)) return;
    StartFirstPage();
}

// The exit page and the status write both need the interpreter, so nothing runs when the start
// failed. ended_ is called before call_man_ is reset, while the variables still exist.
TProject::~TProject() {
    RunExitPage();
    if (saves_ && call_man_) saves_->WriteStatusData(*this);
    if (ended_) ended_();
    call_man_.reset();
}

// ReadStatusData comes before DeclareInitialVariables, and that step skips names that already
// exist, so restored values are not overwritten. ReadOriginalProject runs after ApplySetting and
// may replace folder_disks_.
bool TProject::Start(const TProjectLaunch& launch) {
    if (!launch.config && !LocateGameData(launch.exe_folder)) return false;
    TProjectSetting setting;
    if (!ReadProject(setting)) return false;
    ApplySetting(setting);
    if (saves_) saves_->ReadStatusData(*this);
    DeclareInitialVariables(setting.variables);
    host_.SetTerminating(false);
    if (saves_) saves_->RebuildSlotCaptions(*this);
    ReadOriginalProject();
    call_man_ = std::make_unique<TCallMan>(TScriptEnv{params_, funcs_, host_, *this});
    return true;
}

// Stop shows nothing; it only records the reason and keeps the host terminating.
void TProject::Stop(std::string why) {
    start_failure_ = std::move(why);
    host_.SetTerminating(true);
}

// The converted message is also what StartFailure returns.
void TProject::Warn(std::string_view message_utf8, std::string_view caption_utf8, TMsgIcon icon) {
    const std::string message = Utf8ToCp932(message_utf8);
    host_.ShowMessage(message, Utf8ToCp932(caption_utf8), icon, TMsgButtons::Ok);
    Stop(message);
}

// The executable's folder becomes the base folder only when none is set yet and install.dat sits
// beside the executable.
bool TProject::LocateGameData(const std::string& exe_folder) {
    if (files_.BaseFolder().empty() && platform::FileExists(exe_folder + std::string(kInstallFile)))
        files_.SetBaseFolder(exe_folder);
    TKisoInstallSet install;
    try {
        // An empty error sends a missing install.dat to the same warning as an unreadable one.
        if (!files_.VfmExists(kInstallFile)) throw EKisoError("");
        install = TKisoInstallSet::Load(files_.ReadFile(kInstallFile), std::string(kInstallFile));
    } catch (const EKisoError&) {
        Warn("インストールし直してください", "情報", TMsgIcon::Information);
        return false;
    }
    disc_id_ = install.disc_id;
    const std::string archive = exe_folder + std::string(kArchiveFile);
    if (platform::FileExists(archive)) {
        try {
            files_.AddArchive(archive);
        } catch (const EKisoError& e) {
            Stop(e.what());
            return false;
        }
    }
    // The disc is searched for unless install.dat marks the game installed and at least one
    // archive is open.
    if (install.installed && files_.ArchiveCount() > 0) return true;
    return SearchDisc(disc_id_);
}

// Repeats until a root holds both files and its install.dat carries the same disc id. OK on the
// insert prompt rescans the roots. Cancel asks whether to exit; declining that question starts the
// loop again.
bool TProject::SearchDisc(std::string_view disc_id) {
    for (;;) {
        for (const std::string& root : files_.CdRomRoots()) {
            const std::string archive = root + std::string(kArchiveFile);
            const std::string install = root + std::string(kInstallFile);
            if (!platform::FileExists(archive) || !platform::FileExists(install)) continue;
            try {
                const auto bytes = platform::ReadWholeFile(install, kMaxInstallFileBytes);
                // When no bytes come back, or the disc id differs, the next root is tried.
                if (!bytes || TKisoInstallSet::Load(*bytes, install).disc_id != disc_id) continue;
                files_.AddArchive(archive);
                return true;
            } catch (const EKisoError&) {
                // A damaged disc is not the game's disc.
            }
        }
        const TMsgAnswer answer =
            host_.ShowMessage(Utf8ToCp932("ディスクを入れてください"), Utf8ToCp932("情報"),
                              TMsgIcon::Information, TMsgButtons::OkCancel);
        if (answer == TMsgAnswer::Ok) continue;
        if (host_.ShowMessage(exit_prompt_, title_, TMsgIcon::Information, TMsgButtons::OkCancel) ==
            TMsgAnswer::Ok) {
            Stop(exit_prompt_);
            return false;
        }
    }
}

// Read and parse errors stop silently with the error text. Only an empty project file shows a
// warning. A version above kNewestProjectVersion is refused after the whole file has been parsed.
bool TProject::ReadProject(TProjectSetting& setting) {
    std::string bytes;
    try {
        bytes = files_.ReadFile(kProjectFile);
    } catch (const EKisoError& e) {
        Stop(e.what());
        return false;
    }
    if (bytes.empty()) {
        Warn("プロジェクトがありません", "警告", TMsgIcon::Warning);
        return false;
    }
    try {
        TByteReader in(bytes, std::string(kProjectFile));
        setting.Read(in);
    } catch (const EKisoError& e) {
        Stop(e.what());
        return false;
    }
    if (setting.version > kNewestProjectVersion) {
        Stop(std::string(kProjectFile) + ": version " + std::to_string(setting.version) +
             " is newer than " + std::to_string(kNewestProjectVersion));
        return false;
    }
    return true;
}

void TProject::ApplySetting(const TProjectSetting& s) {
    title_ = s.title;
    screen_width_ = s.screen_width;
    screen_height_ = s.screen_height;
    fullscreen_width_ = s.fullscreen_width;
    fullscreen_height_ = s.fullscreen_height;
    start_page_ = s.start_page;
    exit_page_ = s.exit_page;
    registry_key_ = s.registry_key;
    image_param_ = s.image_param;
    store_status_ = s.store_status;
    wait_option_ = s.wait_option;
    media_exts_ = s.media_exts;
    // Any nonzero byte turns the setting on.
    pause_inactive_ = s.pause_inactive != 0;
    disc_prompt_ = s.disc_prompt;
    exit_prompt_ = s.exit_prompt;
    folder_disks_ = s.folder_disks;
    host_.SetTitle(title_);
}

// If a name appears twice in the list, the first record wins, because the second finds the
// variable already declared.
void TProject::DeclareInitialVariables(const std::vector<TInitialVariable>& variables) {
    for (const TInitialVariable& v : variables) {
        if (params_.Find(v.name)) continue;
        if (v.type < PT_INT || v.type > PT_STR || !TParamCollectionItem::IsValidName(v.name)) {
            // The record carries no usable variable; the rest of the project still loads.
            if (platform::ITraceSink* sink = host_.TraceSink())
                sink->Trace("\"" + v.name + "\"" + Utf8ToCp932("：変数の型が不正です"));
            continue;
        }
        TParamCollectionItem& item = params_.AddVariable(v.type);
        item.SetName(v.name);
        item.SetSpareFlag(1);
        switch (v.type) {
            case PT_INT:
                item.SetInt(v.int_value);
                break;
            case PT_FLOAT:
                item.SetFloat(v.FloatValue());
                break;
            case PT_BOOL:
                item.SetFlag(v.flag_value);
                break;
            case PT_STR:
                item.SetStr(v.str_value);
                break;
        }
    }
}

// Only the folder-to-disc list is taken from this file. A bad file is traced and otherwise
// ignored, so the start goes on.
void TProject::ReadOriginalProject() {
    if (!files_.VfmExists(kOriginalProjectFile)) return;
    try {
        const std::string bytes = files_.ReadFile(kOriginalProjectFile);
        TByteReader in(bytes, std::string(kOriginalProjectFile));
        TProjectSetting original;
        original.Read(in);
        folder_disks_ = original.folder_disks;
    } catch (const EKisoError& e) {
        if (platform::ITraceSink* sink = host_.TraceSink()) sink->Trace(e.what());
    }
}

// call_man_ exists here, because the constructor calls this only after Start succeeded. After a
// failure here the interpreter remains, so the destructor still runs the exit page and writes the
// status data.
void TProject::StartFirstPage() {
    if (!files_.VfmExists(start_page_)) {
        Warn("スタートページがありません", "警告", TMsgIcon::Warning);
        return;
    }
    try {
        call_man_->Start(start_page_);
    } catch (const EKisoError& e) {
        Stop(e.what());
    }
}

// Terminating is cleared only while the exit page runs, so the interpreter does not stop at once.
// It is set again afterwards, whether the page ends normally or raises.
void TProject::RunExitPage() {
    if (!call_man_ || exit_page_.empty()) return;
    try {
        call_man_->Start(exit_page_);
        host_.SetTerminating(false);
        call_man_->Run();
        host_.SetTerminating(true);
    } catch (const EKisoError&) {
        host_.SetTerminating(true);
    }
}

void TProject::Run() {
    if (call_man_) call_man_->Run();
}

// The known flag also caches an empty path, so the host is asked only once.
const std::string& TProject::SaveFilePath() {
    if (!save_file_path_known_) {
        save_file_path_ = host_.SaveFilePath();
        save_file_path_known_ = true;
    }
    return save_file_path_;
}

void TProject::ClearPendingRequests() {
    pending_load_ = -1;
    pending_save_ = TSaveRequest();
}

// Both requests are taken and cleared before either runs, so a request made while loading or
// saving waits for the next frame. The result reports a requested load even when there are no
// saves.
bool TProject::RunPendingSaveLoad() {
    const int32_t load = std::exchange(pending_load_, -1);
    const TSaveRequest save = std::exchange(pending_save_, TSaveRequest());
    if (load >= 0 && saves_) saves_->LoadGame(*this, load);
    if (save.slot >= 0 && saves_) saves_->SaveGame(*this, save);
    return load >= 0;
}

std::string TProject::GetSlotCaption(int32_t slot) const {
    for (const auto& [caption, number] : slot_captions_) {
        if (number == slot) return caption;
    }
    return {};
}

// Replaces the caption of the first item for the slot, or appends a new item.
void TProject::SetSlotCaption(int32_t slot, std::string caption) {
    for (auto& [existing, number] : slot_captions_) {
        if (number == slot) {
            existing = std::move(caption);
            return;
        }
    }
    slot_captions_.emplace_back(std::move(caption), slot);
}

// Returns false without prompting when the file has no disc above zero or is a media file. When
// the disc change fails, the host is made to terminate and close.
bool TProject::EnsureFile(std::string_view name) {
    if (files_.VfmExists(name)) return true;
    const int32_t disc = folder_disks_.DiscOf(name);
    if (disc <= 0) return false;
    if ((AnsiLowerCase(media_exts_) + ".").find(DottedExtension(name)) != std::string::npos)
        return false;
    if (files_.ChangeDisc(disc, disc_id_, *this)) return true;
    host_.SetTerminating(true);
    host_.PostClose();
    return false;
}

std::string TProject::ReadFile(std::string_view name) {
    return files_.ReadFile(name);
}

bool TProject::PageExists(std::string_view page_name) {
    return files_.VfmExists(page_name);
}

// A page the interpreter holds is used directly. Otherwise the page is read into a temporary that
// lives only for this call; the glyphs are copied into the result before that page is destroyed.
std::optional<std::string> TProject::TextStream(std::string_view page_name, int32_t command_index) {
    TPage* page = call_man_ ? call_man_->FindLoadedPage(page_name) : nullptr;
    std::unique_ptr<TPage> read;
    if (!page) {
        try {
            const std::string bytes = files_.ReadFile(page_name);
            TByteReader in(bytes, std::string(page_name));
            read = std::make_unique<TPage>(std::string(page_name));
            read->Load(in);
        } catch (const EKisoError&) {
            return std::nullopt;
        }
        page = read.get();
    }
    // An index outside the page, or a command that is not a text command, gives no text.
    if (command_index < 0 || command_index >= page->Count() ||
        page->Command(command_index).Kind() != ckTextIns)
        return std::nullopt;
    return static_cast<const TComTextIns&>(page->Command(command_index)).glyphs_;
}

bool TProject::AskForDisc(int32_t disc) {
    return host_.ShowMessage(FormatDisc(disc_prompt_, disc), title_, TMsgIcon::Information,
                             TMsgButtons::OkCancel) == TMsgAnswer::Ok;
}

bool TProject::ConfirmExit() {
    return host_.ShowMessage(exit_prompt_, title_, TMsgIcon::Information, TMsgButtons::OkCancel) ==
           TMsgAnswer::Ok;
}

}  // namespace kiso
