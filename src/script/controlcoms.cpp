/*
 * Runs the control commands of a page. Each Execute gets the call manager and the program counter
 * by reference, and either leaves pc at the next command to run or passes control to the call
 * manager for jumps, calls, ends and resets. Blocks are found through each command's depth_: If
 * scans forward for a matching Elseif or Else, and when execution reaches those after a finished
 * branch, they skip the rest of the chain. Wait keeps its countdown in fields that Begin sets and
 * that are saved and loaded with the state.
 */
#include "script/controlcoms.h"

#include "script/callman.h"
#include "script/page.h"

namespace kiso {

void TComIf::Execute(TCallMan& cm, int32_t& pc) {
    // Stepping past the If first means a true condition falls straight into its body. Otherwise
    // only same-depth commands matter. Example: an If at depth 1 on pc 10, body at 11-12, a false
    // Elseif at 13 with its body at 14, and an Else at 15 leave pc at 16.
    ++pc;
    if (IsTrue(condition_, cm)) return;
    const TPage& page = Page();
    for (; pc < page.Count(); ++pc) {
        TCommand& next = page.Command(pc);
        if (next.depth_ > depth_) continue;
        // A shallower command closes the enclosing block, so no branch runs and pc stays on that
        // command.
        if (next.depth_ < depth_) return;
        if (next.Kind() == ckElseif) {
            if (IsTrue(static_cast<TComElseif&>(next).condition_, cm)) {
                ++pc;
                return;
            }
            continue;
        }
        // Any other same-depth command ends the chain with no branch taken. Running off the page
        // leaves pc at Count().
        if (next.Kind() == ckElse) ++pc;
        return;
    }
}

namespace {

// Past the rest of an If chain: every following command deeper than the one at pc.
void SkipDeeper(const TCommand& command, int32_t& pc) {
    const TPage& page = command.Page();
    // Reached only after a branch body has finished. The skip stops at the next same-depth Elseif
    // or Else, which skips again in turn, so the chain is passed one member at a time.
    ++pc;
    while (pc < page.Count() && page.Command(pc).depth_ > command.depth_)
        ++pc;
}

}  // namespace

void TComElseif::Execute(TCallMan&, int32_t& pc) {
    SkipDeeper(*this, pc);
}

void TComElse::Execute(TCallMan&, int32_t& pc) {
    SkipDeeper(*this, pc);
}

void TComJump::VisitFields(TFieldVisitor& v) {
    v.Str({"page", true}, page_name_);
    v.Target({"target", true}, target_);
    v.Expr({"if", false, "TRUE"}, condition_);
}

void TComJump::Execute(TCallMan& cm, int32_t& pc) {
    // pc is advanced first, so a false condition or a failed EnsureFile falls through to the next
    // command.
    ++pc;
    if (IsTrue(condition_, cm) && cm.Pages().EnsureFile(page_name_)) cm.JumpTo(page_name_, target_);
}

void TComCall::VisitFields(TFieldVisitor& v) {
    v.Str({"page", true}, page_name_);
    v.Target({"target", true}, target_);
    v.Str({"result"}, result_);
    v.Expr({"if", false, "TRUE"}, condition_);
    v.ExprList({"arg"}, arguments_);
}

void TComCall::Execute(TCallMan& cm, int32_t& pc) {
    // CallPage receives pc already past this command. An argument that evaluates to null is left
    // out, so later arguments move up a place.
    ++pc;
    if (!IsTrue(condition_, cm) || !cm.Pages().EnsureFile(page_name_)) return;
    TArrayString arguments;
    for (auto& argument : arguments_) {
        if (const TCustomParam* value = Evaluate(*argument, cm))
            arguments.push_back(value->GetStr());
    }
    cm.CallPage(page_name_, target_, pc, result_, std::move(arguments));
}

void TComExit::Execute(TCallMan& cm, int32_t& pc) {
    // When the condition holds, pc is left on this command and EndCall takes over.
    if (IsTrue(condition_, cm))
        cm.EndCall();
    else
        ++pc;
}

void TComWait::VisitFields(TFieldVisitor& v) {
    v.Expr({"if"}, condition_);
    v.Expr({"ms", true}, duration_);
    if (PageVersion() > 106) v.Expr({"uninterruptible"}, uninterruptible_expr_);
}

void TComWait::Begin(TCallMan& cm) {
    remaining_ = EvalInt(duration_, cm);
    first_frame_ = 1;
    uninterruptible_ = IsTrue(uninterruptible_expr_, cm);
}

void TComWait::Execute(TCallMan& cm, int32_t& pc) {
    // A null condition keeps the wait going. Only a condition whose flag is zero ends it at once.
    const TCustomParam* condition = Evaluate(condition_, cm);
    if (condition && condition->GetFlag() == 0) {
        ++pc;
        return;
    }
    // Example with ms 50 and a FrameDelta of 16: the starting frame is free, then 34, 18, 2 and
    // -14 remain, and pc advances on the fifth frame. A remaining_ of zero never counts down, so
    // only the condition ends such a wait.
    if (remaining_ != 0) {
        // The frame in which the wait began is not counted, however short the wait.
        if (first_frame_ > 0) {
            --first_frame_;
        } else {
            remaining_ -= cm.Host().FrameDelta();
            if (remaining_ <= 0) {
                ++pc;
                return;
            }
        }
    }
    // Still waiting: pc stays on the Wait and the continue flag is cleared.
    cm.SetContinueFlag(false);
}

void TComWait::SaveState(TByteWriter& out, const TCallMan&) const {
    WriteSaveTag(out);
    out.WriteInt32(remaining_);
    out.WriteInt32(first_frame_);
    out.WriteBool(uninterruptible_);
}

void TComWait::LoadState(TByteReader& in, TCallMan&) {
    const int32_t tag = ReadSaveTag(in);
    remaining_ = in.ReadInt32();
    first_frame_ = in.ReadInt32();
    // Only state saved with a tag of at least 100 holds the flag. Older saves keep the current
    // value.
    if (tag >= 100) uninterruptible_ = in.ReadBool();
}

void TComWhile::Execute(TCallMan& cm, int32_t& pc) {
    ++pc;
    if (!IsTrue(condition_, cm)) pc = exit_target_;
}

void TComWhileInit::Execute(TCallMan& cm, int32_t& pc) {
    ++pc;
    Evaluate(init_, cm);
}

void TComWhileLoop::Execute(TCallMan& cm, int32_t& pc) {
    // The step runs on every pass back to the head, before the head tests its condition again.
    pc = head_target_;
    Evaluate(step_, cm);
}

void TComBreak::Execute(TCallMan& cm, int32_t& pc) {
    // A negative target_ ends the whole call instead of jumping.
    if (!IsTrue(condition_, cm)) {
        ++pc;
    } else if (target_ < 0) {
        cm.EndCall();
    } else {
        pc = target_;
    }
}

void TComContinue::Execute(TCallMan& cm, int32_t& pc) {
    // Unlike Break, pc is advanced before the test, so it has already moved on when EndCall runs.
    ++pc;
    if (!IsTrue(condition_, cm)) return;
    if (target_ < 0)
        cm.EndCall();
    else
        pc = target_;
}

void TComPCReset::Execute(TCallMan& cm, int32_t& pc) {
    if (full_)
        cm.FullReset(page_name_, target_);
    else
        cm.RedirectMainFlow(page_name_, target_, pc);
}

void TComReset::Execute(TCallMan& cm, int32_t& pc) {
    // The world reset and the variable clearing come before Start, and pc is set only after Start
    // has run.
    cm.Host().ResetWorld();
    cm.Params().ClearVariables();
    cm.Start(page_name_);
    pc = target_;
}

void TComTerminate::Execute(TCallMan& cm, int32_t&) {
    cm.Host().SetTerminating(true);
    cm.Host().PostClose();
}

}  // namespace kiso
