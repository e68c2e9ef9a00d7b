// The interpreter block of a game save: the call manager and its frames.
#include <algorithm>

#include "base/stringlists.h"
#include "script/callman.h"

namespace kiso {

namespace {

// The level is stored from this game-save version on.
constexpr int32_t kLevelVersion = 116;
// Levels grow by one for each handler nested in a waiting one; no game nests this deep.
constexpr int32_t kMaxLevel = 1 << 20;

}  // namespace

void TCallMan::SaveFrame(TByteWriter& out, const TStack& frame) const {
    out.WriteString(frame.page_name);
    out.WriteInt32(frame.pc);
    out.WriteBool(frame.begun);
    out.WriteBool(frame.continues);
    out.WriteString(frame.result_variable);
    WriteArrayString(out, frame.arguments);
    out.WriteString(frame.sender ? env_.host.ComponentName(frame.sender) : std::string());
    const std::string& state = frame.wait_state ? *frame.wait_state : std::string();
    out.WriteString(state);
    if (!frame.return_value) {
        out.WriteByte(0);
        return;
    }
    out.WriteByte(ClassKind(*frame.return_value));
    frame.return_value->WriteToStream(out);
}

void TCallMan::LoadFrame(TByteReader& in, TStack& frame, int32_t) {
    frame.page_name = in.ReadString();
    frame.pc = in.ReadInt32();
    frame.begun = in.ReadBool();
    frame.continues = in.ReadBool();
    frame.result_variable = in.ReadString();
    frame.arguments = ReadArrayString(in);
    const std::string sender = in.ReadString();
    frame.sender = sender.empty() ? 0 : env_.host.FindComponent(sender);
    std::string state = in.ReadString();
    frame.wait_state.reset();
    if (!state.empty()) frame.wait_state = std::move(state);
    frame.return_value.reset();
    const size_t kind_at = in.Position();
    const uint8_t kind = in.ReadByte();
    if (kind == 0) return;
    frame.return_value = NewParam(kind);
    if (!frame.return_value || frame.return_value->IsReference())
        in.Fail("unknown return value kind", kind_at);
    frame.return_value->ReadFromStream(in);
}

void TCallMan::SaveState(TByteWriter& out) const {
    out.WriteString(page_ ? page_->Name() : std::string());
    out.WriteInt32(pc_);
    out.WriteBool(continue_);
    out.WriteBool(begun_);
    out.WriteInt32(state_);
    out.WriteString(sender_ ? env_.host.ComponentName(sender_) : std::string());
    WriteArrayString(out, arguments_);
    SaveFrame(out, stack_.Spare());
    out.WriteCount(static_cast<size_t>(stack_.Count()));
    for (int i = 0; i < stack_.Count(); ++i)
        SaveFrame(out, stack_.Frame(i));
    out.WriteInt32(level_);
    if (begun_ && IsValidPc(page_, pc_)) page_->Command(pc_).SaveState(out, *this);
}

void TCallMan::LoadState(TByteReader& in, int32_t version) {
    // The smallest frame record: two empty strings, pc, two flags, an empty argument list, two
    // more empty strings and the value kind.
    constexpr size_t kMinFrameBytes = 4 + 4 + 1 + 1 + 4 + 4 + 4 + 4 + 1;
    const std::string page_name = in.ReadString();
    page_ = PageOrNone(page_name);
    pc_ = in.ReadInt32();
    continue_ = in.ReadBool();
    begun_ = in.ReadBool();
    const size_t state_at = in.Position();
    state_ = in.ReadInt32();
    if (state_ < 0 || state_ > 3) in.Fail("interpreter state out of range", state_at);
    const std::string sender = in.ReadString();
    sender_ = sender.empty() ? 0 : env_.host.FindComponent(sender);
    arguments_ = ReadArrayString(in);
    stack_.Clear();
    LoadFrame(in, stack_.Spare(), version);
    const int32_t count = in.ReadCount(kMinFrameBytes);
    for (int32_t i = 0; i < count; ++i)
        LoadFrame(in, stack_.Push(), version);
    const size_t level_at = in.Position();
    level_ = version >= kLevelVersion ? in.ReadInt32() : 2;
    if (level_ < 2 || level_ > kMaxLevel) in.Fail("event level out of range", level_at);
    if (begun_ && IsValidPc(page_, pc_)) page_->Command(pc_).LoadState(in, *this);
}

void TCallMan::ResumeWith(std::string_view page_name, int32_t target) {
    TPage& resume = GetPage(page_name, true);
    if (page_) {
        TStack& frame = stack_.Push();
        frame.page_name = page_->Name();
        frame.pc = pc_;
        frame.begun = begun_;
        frame.continues = continue_;
        frame.sender = sender_;
        frame.arguments = arguments_;
        // The begun command keeps its wait: the resume page may run the same command object
        // before the flow comes back to it.
        if (begun_ && IsValidPc(page_, pc_)) {
            std::string state;
            TByteWriter out(state);
            page_->Command(pc_).SaveState(out, *this);
            frame.wait_state = std::move(state);
        }
    }
    page_ = &resume;
    pc_ = std::max(target, 0);
    // The resume page's command has not begun, whatever the loaded flow had.
    begun_ = false;
}

}  // namespace kiso
