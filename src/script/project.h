#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expr/store.h"
#include "expr/sysfuncs.h"
#include "history/histories.h"
#include "script/callman.h"
#include "script/projectsetting.h"
#include "script/scripthost.h"
#include "vfs/vrmanager.h"

namespace kiso {

class TProject;

// What the project asks of the save file at its start and its end. The engine, which owns every
// part the save file keeps, provides it.
class IProjectSaves {
  public:
    virtual ~IProjectSaves() = default;
    // The start, before the initial variables are declared: the persistent state of the status
    // entry, and the "save:" entries offered as files.
    virtual void ReadStatusData(TProject& project) = 0;
    // The start, once the game is about to run.
    virtual void RebuildSlotCaptions(TProject& project) = 0;
    // The end, after the exit page.
    virtual void WriteStatusData(TProject& project) = 0;
    // The requests of a frame, carried out at its end.
    virtual void SaveGame(TProject& project, const TSaveRequest& request) = 0;
    virtual void LoadGame(TProject& project, int32_t slot) = 0;
};

// How the player was started, as far as the project start needs it.
struct TProjectLaunch {
    std::string exe_folder;          // native, ending in '/'
    bool config = false;             // the first argument is /config: the game data is not located
    IProjectSaves* saves = nullptr;  // none: the game has no save file
};

// The running game (Project): the project file's settings, the interpreter, the save requests
// and the slot captions. Creating it starts the game; destroying it runs the exit page.
class TProject : public IPageSource, public ITextCommands, private IDiscPrompt {
  public:
    // Locates the game data, reads kiso.kpb and starts the start page. When that fails the
    // host's Terminating flag stays set and StartFailure says why.
    TProject(TVrFileManager& files, TParamCollection& params, const TSysFuncMan& funcs,
             IScriptHost& host, const TProjectLaunch& launch);
    ~TProject() override;
    TProject(const TProject&) = delete;
    TProject& operator=(const TProject&) = delete;

    // Why the start stopped (Shift-JIS): the message shown, or for the silent stops a note for
    // the log. Empty when the game started.
    const std::string& StartFailure() const { return start_failure_; }
    // The interpreter step of a frame.
    void Run();
    // Called when the game has ended: after the exit page has run, while the variables still
    // exist. Must not raise.
    void OnEnded(std::function<void()> ended) { ended_ = std::move(ended); }
    // The interpreter; there is none when the start failed.
    bool HasCallMan() const { return call_man_ != nullptr; }
    TParamCollection& Params() { return params_; }
    IScriptHost& Host() { return host_; }
    TCallMan& CallMan() { return *call_man_; }

    const std::string& Title() const { return title_; }
    int32_t ScreenWidth() const { return screen_width_; }
    int32_t ScreenHeight() const { return screen_height_; }
    int32_t FullScreenWidth() const { return fullscreen_width_; }
    int32_t FullScreenHeight() const { return fullscreen_height_; }
    const std::string& StartPage() const { return start_page_; }
    const std::string& ExitPage() const { return exit_page_; }
    const std::string& RegistryKey() const { return registry_key_; }
    int32_t ImageParam() const { return image_param_; }
    uint8_t StoreStatus() const { return store_status_; }
    uint8_t WaitOption() const { return wait_option_; }
    const std::string& MediaExts() const { return media_exts_; }
    bool PauseInactive() const { return pause_inactive_; }
    const std::string& DiscPrompt() const { return disc_prompt_; }
    const std::string& ExitPrompt() const { return exit_prompt_; }
    const TFolderDiskList& FolderDisks() const { return folder_disks_; }
    // The native path of save.dat, asked of the host once.
    const std::string& SaveFilePath();

    // The save and load requests of the frame; -1 for none.
    int32_t PendingLoadSlot() const { return pending_load_; }
    const TSaveRequest& PendingSave() const { return pending_save_; }
    void ClearPendingRequests();
    // The frame's load, then its save; true when a load was asked for (the frame is then not
    // drawn). A request for a negative slot is ignored.
    bool RunPendingSaveLoad();

    // Slot captions: the caption of the first item for the slot, or empty.
    std::string GetSlotCaption(int32_t slot) const;
    void SetSlotCaption(int32_t slot, std::string caption);
    void SetSlotCaptions(std::vector<std::pair<std::string, int32_t>> captions) {
        slot_captions_ = std::move(captions);
    }
    const std::vector<std::pair<std::string, int32_t>>& SlotCaptions() const {
        return slot_captions_;
    }

    // IPageSource.
    bool EnsureFile(std::string_view name) override;
    std::string ReadFile(std::string_view name) override;

    // ITextCommands: the text commands of the game's pages, from the pages the interpreter holds
    // or read for the asking.
    bool PageExists(std::string_view page_name) override;
    std::optional<std::string> TextStream(std::string_view page_name,
                                          int32_t command_index) override;
    void RequestSave(TSaveRequest request) override { pending_save_ = std::move(request); }
    void RequestLoad(int32_t slot) override { pending_load_ = slot; }

  private:
    bool Start(const TProjectLaunch& launch);
    bool LocateGameData(const std::string& exe_folder);
    bool SearchDisc(std::string_view disc_id);
    bool ReadProject(TProjectSetting& setting);
    void ApplySetting(const TProjectSetting& setting);
    void DeclareInitialVariables(const std::vector<TInitialVariable>& variables);
    void ReadOriginalProject();
    void StartFirstPage();
    void RunExitPage();
    void Stop(std::string why);
    void Warn(std::string_view message_utf8, std::string_view caption_utf8, TMsgIcon icon);

    // IDiscPrompt.
    bool AskForDisc(int32_t disc) override;
    bool ConfirmExit() override;

    TVrFileManager& files_;
    TParamCollection& params_;
    const TSysFuncMan& funcs_;
    IScriptHost& host_;
    IProjectSaves* saves_;

    std::string title_;
    int32_t screen_width_ = 0;
    int32_t screen_height_ = 0;
    int32_t fullscreen_width_ = 0;
    int32_t fullscreen_height_ = 0;
    std::string start_page_;
    std::string exit_page_;
    std::string registry_key_;
    int32_t image_param_ = 0;
    uint8_t store_status_ = 1;
    uint8_t wait_option_ = 1;
    std::string media_exts_ = "wav.wma.ogg";
    bool pause_inactive_ = false;
    std::unique_ptr<TCallMan> call_man_;
    int32_t pending_load_ = -1;
    TSaveRequest pending_save_;
    std::vector<std::pair<std::string, int32_t>> slot_captions_;
    TFolderDiskList folder_disks_;
    std::string save_file_path_;
    bool save_file_path_known_ = false;
    std::string disc_prompt_;
    std::string exit_prompt_;

    std::string disc_id_;  // from install.dat
    std::string start_failure_;
    std::function<void()> ended_;
};

}  // namespace kiso
