#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytestream.h"
#include "base/lists.h"
#include "display/timerlist.h"
#include "expr/store.h"
#include "expr/sysfuncs.h"
#include "script/page.h"
#include "script/scripthost.h"

namespace kiso {

// A save request of the save command, carried out by the project at the end of the frame.
struct TSaveRequest {
    int32_t slot = -1;
    std::string caption;
    std::string resume_page;
    int32_t resume_target = 0;
};

// What the interpreter asks of the project: page files and the save and load requests.
class IPageSource {
  public:
    virtual ~IPageSource() = default;
    // True when the file can be read, after asking for its disc where that is needed.
    virtual bool EnsureFile(std::string_view name) = 0;
    // The file's bytes; raises when it cannot be read.
    virtual std::string ReadFile(std::string_view name) = 0;
    virtual void RequestSave(TSaveRequest request) = 0;
    virtual void RequestLoad(int32_t slot) = 0;
};

// Everything the interpreter works with; all must outlive it.
struct TScriptEnv {
    TParamCollection& params;
    const TSysFuncMan& funcs;
    IScriptHost& host;
    IPageSource& pages;
};

// One call frame: where a call or an interrupted flow continues.
struct TStack {
    std::string page_name;
    int32_t pc = 0;
    bool begun = false;
    bool continues = false;
    std::string result_variable;
    TArrayString arguments;
    int32_t sender = 0;  // component handle; 0 for none
    std::optional<std::string> wait_state;
    // A frame pushed by a call holds the called page's return value; one pushed by an event or
    // a resume page holds none.
    std::unique_ptr<TCustomParam> return_value;

    bool IsCall() const { return return_value != nullptr; }
};

// The call stack, bottom first, and the spare frame that receives the frame popped last. Its
// size is the current local-variable depth of the store.
class TStackList {
  public:
    explicit TStackList(TParamCollection& params) : params_(params) {}

    int Count() const { return static_cast<int>(frames_.size()); }
    bool Empty() const { return frames_.empty(); }
    TStack& Frame(int index) { return frames_[static_cast<size_t>(index)]; }
    const TStack& Frame(int index) const { return frames_[static_cast<size_t>(index)]; }
    TStack& Top() { return frames_.back(); }
    TStack& Push();
    // Moves the top frame into the spare frame and returns it; raises "スタックエラー" when empty.
    TStack& Pop();
    void Clear();
    TStack& Spare() { return spare_; }
    const TStack& Spare() const { return spare_; }

  private:
    void Publish() { params_.SetCurrentLevel(Count()); }

    std::vector<TStack> frames_;
    TStack spare_;
    TParamCollection& params_;
};

// The interpreter: runs the commands of the current page frame by frame, keeps the page cache,
// the call stack and the event levels.
class TCallMan {
  public:
    // The most pages kept loaded.
    static constexpr size_t kPageCacheSize = 10;

    explicit TCallMan(TScriptEnv env);
    ~TCallMan();
    TCallMan(const TCallMan&) = delete;
    TCallMan& operator=(const TCallMan&) = delete;

    // Makes the page current from its first command with a fresh stack, and drops the events
    // that handlers of the old flow were running. Raises when the page cannot be loaded.
    void Start(std::string_view page_name);
    // Runs commands until one ends the frame or yields, or the player is stopping.
    void Run();

    int32_t ArgCount() const { return static_cast<int32_t>(arguments_.size()); }
    // The empty string out of range.
    std::string Arg(int32_t index) const;
    // The sender component's name while a handler runs and the component exists; else empty.
    std::string SenderName() const;
    // The return value of the topmost frame (@Result), or nullptr.
    TCustomParam* CurrentResult();

    // The interpreter block of a game save. Load raises EReadError for damaged data.
    void SaveState(TByteWriter& out) const;
    void LoadState(TByteReader& in, int32_t version);
    // After a game is loaded: the page runs first, from target (from its first command for a
    // target of 0 or below); a frame keeps the loaded flow, with the state of its begun command,
    // and the flow goes on there when the page ends. Raises when the page cannot be loaded.
    void ResumeWith(std::string_view page_name, int32_t target);

    // For the commands and the project.
    TParamCollection& Params() const { return env_.params; }
    const TSysFuncMan& Funcs() const { return env_.funcs; }
    IScriptHost& Host() const { return env_.host; }
    IPageSource& Pages() const { return env_.pages; }
    TPage* CurrentPage() const { return page_; }
    int32_t Pc() const { return pc_; }
    bool Begun() const { return begun_; }
    bool ContinueFlag() const { return continue_; }
    void SetContinueFlag(bool continues) { continue_ = continues; }
    int32_t State() const { return state_; }
    int32_t Level() const { return level_; }
    int32_t Sender() const { return sender_; }
    TStackList& Stack() { return stack_; }
    const TArrayString& Arguments() const { return arguments_; }

    // Finds a loaded page by exact name (moved to the front when asked) or loads it.
    TPage& GetPage(std::string_view name, bool to_front);
    // The pages loaded, most recently used first.
    std::vector<std::string> CachedPages() const;
    // A loaded page of that name, ignoring case, or nullptr; nothing is loaded or reordered.
    TPage* FindLoadedPage(std::string_view name) const;
    // Ends the current call: the next step returns to the caller.
    void EndCall() { page_ = nullptr; }
    // Continues at pc of the page, which becomes current.
    void JumpTo(std::string_view page_name, int32_t pc);
    // Calls the page at target: a frame keeps the way back.
    void CallPage(std::string_view page_name, int32_t target, int32_t return_pc,
                  const std::string& result_variable, TArrayString arguments);
    // The program-counter resets of the PCReset command.
    void FullReset(std::string_view page_name, int32_t target);
    void RedirectMainFlow(std::string_view page_name, int32_t target, int32_t& pc);

  private:
    bool IsValidPc(const TPage* page, int32_t pc) const {
        return page && pc >= 0 && pc < page->Count();
    }
    // Runs the command at pc; answers whether it yields the frame.
    bool ExecuteCommand();
    int StepFlow();
    int PopFrame(int result);
    // A handler state with no flow left to run ends in the idle main flow.
    void BackToMainFlow();
    void AssignResult(const TStack& frame);
    bool StartEvent(int32_t level);
    void DropEvent(const TTimerData& entry, std::string_view why);
    // "%.8x : " with the clock, the prefix, the page name and the line in parentheses.
    void Trace(const char* prefix, const TPage& page, int32_t line);
    void EvictPages();
    void SaveFrame(TByteWriter& out, const TStack& frame) const;
    void LoadFrame(TByteReader& in, TStack& frame, int32_t version);
    TPage* PageOrNone(const std::string& name);

    TScriptEnv env_;
    std::vector<std::unique_ptr<TPage>> pages_;  // most recently used first
    TPage* page_ = nullptr;
    int32_t pc_ = 0;
    bool continue_ = false;
    TStackList stack_;
    bool begun_ = false;
    TArrayString arguments_;
    int32_t state_ = 0;
    int32_t sender_ = 0;
    int32_t level_ = 2;
    const TCommand* last_traced_ = nullptr;
};

}  // namespace kiso
