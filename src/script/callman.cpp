/*
 * Runs the script interpreter. It keeps a position (page, pc, begun) that steps through a page's
 * commands, a stack of frames pushed both by page calls and by event handlers, and a
 * most-recently-used cache of loaded pages. Run is a state machine: in state 0 the main flow runs
 * and may start a handler at claim level 1, and state 1 steps that handler. When a handler yields,
 * state 2 tries to start a nested handler at level_ and state 3 runs it. Frames hold pages by name
 * and reload them through GetPage, so evicting a cached page leaves frames usable. Call frames
 * carry a return value and event frames do not, which is how PopFrame tells a returning call from
 * a finished handler.
 */
#include "script/callman.h"

#include <algorithm>
#include <cstdio>

#include "base/cp932.h"
#include "base/errors.h"
#include "base/sjis.h"
#include "expr/parser.h"
#include "script/command.h"

namespace kiso {
namespace {

// A step's answers: the flow ran a command, yielded, or its handler returned.
constexpr int kRan = 0;
// Run has no case for kRan, so a step that simply ran lets the loop take another step.
constexpr int kYielded = 2;
constexpr int kHandlerReturned = 1;
// Nothing to run and nowhere to return to: only a damaged save leaves a handler state so.
constexpr int kNothing = 3;

// Splits an event target "page:label" at its last colon when no dot or backslash follows it;
// second bytes of double-byte characters are not separators.
void SplitEventTarget(std::string_view target, std::string& page, std::string& label) {
    // Moves one character at a time with CharLength, so a second byte equal to a separator is
    // never taken for one; only the last of the three separators counts.
    size_t last = std::string_view::npos;
    for (size_t i = 0; i < target.size(); i += CharLength(target, i)) {
        const char c = target[i];
        if (c == ':' || c == '.' || c == '\\') last = i;
    }
    // Example: menu.kss:top gives page menu.kss and label top. In c:\game\menu.kss the last
    // separator is the dot, so the target stays whole and the label is empty.
    if (last != std::string_view::npos && target[last] == ':') {
        page = target.substr(0, last);
        label = target.substr(last + 1);
        return;
    }
    page = target;
    label.clear();
}

// The page part with its last three characters replaced by "ksb".
std::string HandlerPageFile(std::string page) {
    // Example: intro.kss becomes intro.ksb; a name of three bytes or fewer becomes just ksb.
    page.resize(page.size() - std::min<size_t>(page.size(), 3));
    return page + "ksb";
}

// Text as a string literal of the expression language: quotes and backslashes escaped, the
// second bytes of double-byte characters left alone.
std::string QuoteLiteral(std::string_view text) {
    std::string quoted = "\"";
    for (size_t i = 0; i < text.size();) {
        const size_t n = CharLength(text, i);
        // Only a single-byte quote or backslash is escaped. Example: the text a"b becomes "a\"b".
        if (n == 1 && (text[i] == '"' || text[i] == '\\')) quoted += '\\';
        quoted.append(text.substr(i, n));
        i += n;
    }
    return quoted + "\"";
}

}  // namespace

TStack& TStackList::Push() {
    frames_.emplace_back();
    Publish();
    return frames_.back();
}

TStack& TStackList::Pop() {
    // Popping an empty stack throws instead of doing nothing.
    if (frames_.empty()) throw EKisoError(Utf8ToCp932("スタックエラー"));
    // The popped frame is moved into spare_, so the returned reference stays valid after pop_back;
    // the next Pop overwrites it.
    spare_ = std::move(frames_.back());
    frames_.pop_back();
    Publish();
    return spare_;
}

void TStackList::Clear() {
    frames_.clear();
    Publish();
}

TCallMan::TCallMan(TScriptEnv env) : env_(env), stack_(env.params) {}

TCallMan::~TCallMan() {
    // page_ points at a page owned by pages_, so it is cleared before the cache is destroyed.
    page_ = nullptr;
    pages_.clear();
}

std::string TCallMan::Arg(int32_t index) const {
    // An index out of range, negative ones included, gives an empty string instead of an error.
    if (index < 0 || index >= ArgCount()) return {};
    return arguments_[static_cast<size_t>(index)];
}

std::string TCallMan::SenderName() const {
    return sender_ ? env_.host.ComponentName(sender_) : std::string();
}

TCustomParam* TCallMan::CurrentResult() {
    // Returns null both when the stack is empty and when the top frame belongs to an event, which
    // holds no return value.
    return stack_.Empty() ? nullptr : stack_.Top().return_value.get();
}

std::vector<std::string> TCallMan::CachedPages() const {
    std::vector<std::string> names;
    for (const auto& page : pages_)
        names.push_back(page->Name());
    return names;
}

TPage* TCallMan::FindLoadedPage(std::string_view name) const {
    // Compares names with SameText and only searches: the page is neither loaded nor moved to the
    // front.
    const auto found = std::find_if(pages_.begin(), pages_.end(),
                                    [&](const auto& page) { return SameText(page->Name(), name); });
    return found == pages_.end() ? nullptr : found->get();
}

TPage& TCallMan::GetPage(std::string_view name, bool to_front) {
    const auto found = std::find_if(pages_.begin(), pages_.end(),
                                    [&](const auto& page) { return page->Name() == name; });
    if (found != pages_.end()) {
        // to_front rotates the found page to the head, keeping most-recently-used order; the pages
        // it passes shift back by one.
        if (to_front) std::rotate(pages_.begin(), found, found + 1);
        return to_front ? *pages_.front() : **found;
    }
    // A page that is not cached is read and loaded before it joins the cache, so a load that
    // throws leaves the cache unchanged.
    auto page = std::make_unique<TPage>(std::string(name), &env_.params);
    const std::string bytes = env_.pages.ReadFile(name);
    TByteReader in(bytes, std::string(name));
    try {
        page->Load(in);
    } catch (const EPageRebuild& e) {
        env_.host.SetTerminating(true);
        env_.host.ShowMessage(e.what(), Utf8ToCp932("警告"), TMsgIcon::Warning, TMsgButtons::Ok);
        env_.host.PostClose();
        throw;
    }
    // Without to_front the page goes to the back and no eviction runs, so the cache can grow past
    // its size until the next insertion at the front.
    if (!to_front) {
        pages_.push_back(std::move(page));
        return *pages_.back();
    }
    pages_.insert(pages_.begin(), std::move(page));
    EvictPages();
    return *pages_.front();
}

void TCallMan::EvictPages() {
    // Drops the least recently used pages from the back, but stops at the running page, so the
    // cache stays above kPageCacheSize while that page is last.
    while (pages_.size() > kPageCacheSize && pages_.back().get() != page_)
        pages_.pop_back();
}

TPage* TCallMan::PageOrNone(const std::string& name) {
    // An empty name means no page; this is the name a frame records when it was pushed while no
    // page ran.
    return name.empty() ? nullptr : &GetPage(name, true);
}

void TCallMan::Start(std::string_view page_name) {
    TPage& page = GetPage(page_name, true);
    page_ = &page;
    pc_ = 0;
    begun_ = false;
    arguments_.clear();
    state_ = 0;
    stack_.Clear();
    sender_ = 0;
    // Claims from level 1 up to the current level_ are released before level_ goes back to 2, the
    // first level a nested handler takes.
    env_.host.Events().RemoveClaimRange(1, level_);
    level_ = 2;
}

void TCallMan::Trace(const char* prefix, const TPage& page, int32_t line) {
    platform::ITraceSink* sink = env_.host.TraceSink();
    if (!sink) return;
    char head[16];
    // Eight hex digits plus " : " take 11 bytes, which fits the 16-byte buffer.
    std::snprintf(head, sizeof head, "%.8x : ", static_cast<uint32_t>(env_.host.TickCount()));
    sink->Trace(std::string(head) + prefix + page.Name() + "(" + std::to_string(line) + ")");
}

bool TCallMan::ExecuteCommand() {
    TPage* const page = page_;
    const int32_t pc = pc_;
    // A pc outside the page, or no page at all, ends this flow: page_ becomes null, and StepFlow
    // then pops a frame or stops.
    if (!IsValidPc(page, pc)) {
        page_ = nullptr;
        return false;
    }
    TCommand& command = page->Command(pc);
    // A command is traced only when it differs from the last traced one, so a command that stays
    // put across steps is logged once.
    if (&command != last_traced_ && env_.host.TraceSink()) {
        Trace("", *page, command.line_);
        last_traced_ = &command;
    }
    // Asked after Begin, which may decide it; a skipped command never ends a handler's frame.
    bool yields = false;
    try {
        if (!begun_) {
            // A disabled command is passed over only before it begins, and the step reports no
            // yield.
            if (command.IsDisabled()) {
                ++pc_;
                return false;
            }
            // Set first, so that a Begin that fails does not run again on every step.
            begun_ = true;
            command.Begin(*this);
        }
        // continue_ and the yield answer are read before Execute, so what Execute changes applies
        // from the next step on.
        continue_ = command.ContinuesFrame();
        yields = command.YieldsAfter();
        command.Execute(*this, pc_);
    } catch (const std::exception&) {
        // A failing command is skipped over; it has left pc where it wanted.
    }
    // Example: a command at pc 5 that leaves pc at 5 keeps begun_ true and runs Execute again next
    // step without another Begin. If it sets pc to 6, begun_ becomes false, so the command at 6
    // gets its Begin.
    if (page_ != page || pc_ != pc) begun_ = false;
    return yields;
}

int TCallMan::StepFlow() {
    int result = kRan;
    // ran records whether any flow was active. With no page and an empty stack there is nothing to
    // do, and Run answers that by going back to the main flow.
    const bool ran = page_ != nullptr;
    if (ran) {
        result = ExecuteCommand() ? kYielded : kRan;
        if (page_) return result;
    }
    if (stack_.Empty()) {
        // The flow has finished: nothing runs until an event arrives.
        continue_ = false;
        return ran ? result : kNothing;
    }
    // The flow has left its page (page_ became null), so the frame below resumes.
    return PopFrame(result);
}

int TCallMan::PopFrame(int result) {
    // The variables of the level being left are freed before its frame goes; the frame count is
    // that level's number.
    env_.params.FreeLevel(stack_.Count());
    TStack& frame = stack_.Pop();
    if (!frame.result_variable.empty() && frame.return_value) AssignResult(frame);
    try {
        // The page is reloaded by name, since it may have left the cache. If loading fails, page_
        // stays null and the next step treats this flow as ended.
        page_ = PageOrNone(frame.page_name);
    } catch (const std::exception&) {
        page_ = nullptr;
    }
    pc_ = frame.pc;
    begun_ = frame.begun;
    continue_ = frame.continues;
    arguments_ = frame.arguments;
    sender_ = frame.sender;
    // Only an event frame saves a wait_state. It is restored only when the command had begun and
    // its pc still exists, so the interrupted command resumes instead of beginning again.
    if (frame.wait_state && begun_ && IsValidPc(page_, pc_)) {
        TByteReader in(*frame.wait_state, page_->Name());
        try {
            page_->Command(pc_).LoadState(in, *this);
        } catch (const std::exception&) {
            // A state that does not fit the command leaves it as it is.
        }
    }
    // A returning call passes the step's answer through; leaving an event frame tells Run that the
    // handler is done.
    return frame.IsCall() ? result : kHandlerReturned;
}

// Example: a result variable a[2] with the text value abc is not found as a plain variable, so
// a[2] = "abc" is evaluated.
void TCallMan::AssignResult(const TStack& frame) {
    // A plain variable takes the value converted to its own type.
    if (TParamCollectionItem* variable = env_.params.Find(frame.result_variable)) {
        variable->AssignConverted(*frame.return_value);
        return;
    }
    // Not a plain variable: an element such as a[2] receives the value through an assignment.
    EvaluateText(frame.result_variable + " = " + QuoteLiteral(frame.return_value->GetStr()),
                 env_.params, env_.funcs);
}

// why is either the load error's text or the name of the handler file that EnsureFile could not
// provide.
void TCallMan::DropEvent(const TTimerData& entry, std::string_view why) {
    if (platform::ITraceSink* sink = env_.host.TraceSink()) {
        char head[16];
        std::snprintf(head, sizeof head, "%.8x : ", static_cast<uint32_t>(env_.host.TickCount()));
        sink->Trace(std::string(head) + "<Event dropped>" + entry.handler + ": " +
                    std::string(why));
    }
    env_.host.Events().Remove(&entry);
}

bool TCallMan::StartEvent(int32_t level) {
    // While the current command is begun and uninterruptible, no event starts, and the event is
    // left in the list.
    if (begun_ && IsValidPc(page_, pc_) && page_->Command(pc_).IsUninterruptible()) return false;
    TTimerData* entry = env_.host.Events().NextWaiting();
    if (!entry) return false;
    std::string page_part, label;
    SplitEventTarget(entry->handler, page_part, label);
    // Example: the target menu.kss:top loads the handler page menu.ksb and starts at label top.
    const std::string file = HandlerPageFile(page_part);
    TPage* handler = nullptr;
    try {
        if (env_.pages.EnsureFile(file)) handler = &GetPage(file, true);
    } catch (const std::exception& e) {
        DropEvent(*entry, e.what());
        return false;
    }
    if (!handler) {
        DropEvent(*entry, file);
        return false;
    }
    // The frame saves the whole interrupted position. It gets no return value, which marks it as
    // an event frame.
    TStack& frame = stack_.Push();
    frame.page_name = page_ ? page_->Name() : std::string();
    frame.pc = pc_;
    frame.begun = begun_;
    frame.arguments = arguments_;
    frame.sender = sender_;
    frame.continues = continue_;
    // A begun command's state is serialized so that PopFrame can give it back to LoadState when
    // the handler returns.
    if (begun_ && IsValidPc(page_, pc_)) {
        std::string state;
        TByteWriter out(state);
        page_->Command(pc_).SaveState(out, *this);
        frame.wait_state = std::move(state);
    }
    page_ = handler;
    // A negative FindLabel result starts the handler at its first command.
    pc_ = std::max(handler->FindLabel(label), 0);
    if (env_.host.TraceSink()) {
        const int32_t line = IsValidPc(page_, pc_) ? page_->Command(pc_).line_ : 0;
        Trace("<Event>", *page_, line);
    }
    begun_ = false;
    // The claim ties the event to this handler depth, and Run releases claims by level when a
    // handler returns.
    entry->claim = level;
    arguments_ = entry->arguments;
    sender_ = entry->component;
    // State 1 is set for nested handlers too; Run's state 2 replaces it with 3 after a successful
    // start.
    state_ = 1;
    return true;
}

// Takes steps until one yields inside a handler, nothing is left to run, the host terminates, or
// the main flow runs a command that does not continue the frame.
void TCallMan::Run() {
    TTimerList& events = env_.host.Events();
    for (;;) {
        bool leave = false;
        switch (state_) {
            case 0:
                // In the main flow a waiting event takes over first. Otherwise one command runs,
                // and its yield answer is ignored.
                if (!StartEvent(1)) StepFlow();
                break;
            case 1:
                switch (StepFlow()) {
                    case kNothing:
                        BackToMainFlow();
                        leave = true;
                        break;
                    case kHandlerReturned:
                        // The finished level-1 handler releases its claims, and continue_ is
                        // forced so the same pass goes on with the main flow.
                        events.RemoveClaimRange(1, 1);
                        state_ = 0;
                        continue_ = true;
                        break;
                    case kYielded:
                        // A yielding level-1 handler leaves Run; on the next call, state 2 first
                        // offers nested handlers at level 2.
                        level_ = 2;
                        state_ = 2;
                        leave = true;
                        break;
                }
                break;
            case 2:
                // Example: a level-1 handler yields and level_ is 2. An event starts with claim 2,
                // level_ becomes 3, and state 3 runs it. Without an event, level_ 2 resumes the
                // level-1 handler in state 1, while a higher level_ resumes the innermost nested
                // handler in state 3.
                if (StartEvent(level_)) {
                    ++level_;
                    state_ = 3;
                } else {
                    state_ = level_ > 2 ? 3 : 1;
                }
                break;
            default:
                switch (StepFlow()) {
                    case kNothing:
                        BackToMainFlow();
                        leave = true;
                        break;
                    case kHandlerReturned:
                        // level_ drops back to the ended handler's claim level, and that level's
                        // claims are released. At level 2 the next pass again offers events before
                        // resuming the handler below.
                        --level_;
                        events.RemoveClaimRange(level_, level_);
                        if (level_ <= 2) state_ = 2;
                        break;
                    case kYielded:
                        state_ = 2;
                        leave = true;
                        break;
                }
                break;
        }
        // The loop ends on an explicit leave, on termination, or in the main flow once continue_
        // is false.
        if (leave || !(continue_ || state_ != 0) || env_.host.Terminating()) return;
    }
}

void TCallMan::BackToMainFlow() {
    state_ = 0;
    level_ = 2;
    env_.host.Events().RemoveAllClaimed();
}

void TCallMan::JumpTo(std::string_view page_name, int32_t pc) {
    // Moves without pushing a frame, so nothing returns to the old position.
    page_ = &GetPage(page_name, true);
    pc_ = pc;
}

void TCallMan::CallPage(std::string_view page_name, int32_t target, int32_t return_pc,
                        const std::string& result_variable, TArrayString arguments) {
    // The callee is loaded first, so a failed load throws before any frame is pushed or the
    // caller's state changes.
    TPage& callee = GetPage(page_name, true);
    TStack& frame = stack_.Push();
    frame.page_name = page_ ? page_->Name() : std::string();
    frame.pc = return_pc;
    frame.result_variable = result_variable;
    frame.continues = continue_;
    frame.sender = sender_;
    // The frame keeps the caller's arguments, sender and continue_ for PopFrame to restore; the
    // callee receives the new arguments.
    frame.arguments = std::move(arguments_);
    // A call frame always holds a value, which is what tells it from an event's frame.
    frame.return_value = NewParam(callee.ResultType());
    // A callee with no usable result type, or with a reference type, returns an integer. The frame
    // then still holds a value and counts as a call.
    if (!frame.return_value || frame.return_value->IsReference())
        frame.return_value = NewParam(PT_INT);
    arguments_ = std::move(arguments);
    page_ = &callee;
    pc_ = target;
}

void TCallMan::FullReset(std::string_view page_name, int32_t target) {
    // Frees every variable level, from the current depth down to 0.
    for (int32_t level = stack_.Count(); level >= 0; --level)
        env_.params.FreeLevel(level);
    for (int i = stack_.Count() - 1; i >= 0; --i) {
        const TStack& frame = stack_.Frame(i);
        // Only begun commands in frames whose saved sender is 0 are aborted, innermost frame
        // first.
        if (frame.sender != 0 || !frame.begun) continue;
        try {
            // With to_front false the page is read without reordering or evicting the cache.
            TPage& page = GetPage(frame.page_name, false);
            if (IsValidPc(&page, frame.pc)) page.Command(frame.pc).Abort(*this);
        } catch (const std::exception&) {
            // A page that cannot be read has no command left to end.
        }
    }
    // Start resets the position, stack and claims and sets pc_ to 0, which target then replaces;
    // after that all events are cleared.
    Start(page_name);
    pc_ = target;
    env_.host.Events().Clear();
}

void TCallMan::RedirectMainFlow(std::string_view page_name, int32_t target, int32_t& pc) {
    env_.params.FreeLevel(stack_.Count());
    // While a handler runs, the main flow waits in the lowest frame an event pushed.
    int main_frame = -1;
    if (state_ != 0) {
        for (int i = 0; i < stack_.Count() && main_frame < 0; ++i) {
            if (!stack_.Frame(i).IsCall()) main_frame = i;
        }
    }
    // With a handler running, the main flow's waiting frame is rewritten to resume at target once
    // the handlers return, and its saved command state is dropped. The handler itself goes on with
    // its next command. With no handler, the main flow jumps at once.
    if (main_frame >= 0) {
        env_.params.FreeLevel(main_frame);
        TStack& frame = stack_.Frame(main_frame);
        frame.page_name = std::string(page_name);
        frame.pc = target;
        frame.begun = false;
        frame.result_variable.clear();
        frame.arguments.clear();
        frame.wait_state.reset();
        ++pc;
    } else {
        JumpTo(page_name, target);
    }
    env_.host.Events().RemoveAllClaimed();
}

}  // namespace kiso
