/*
 * Declares the control commands as TCommand subclasses. Each one reports its kind, exposes its
 * fields to a TFieldVisitor under fixed keys, and, where it acts, overrides Execute. Conditions,
 * durations and steps are compiled TKisoParser expressions. Jump targets are int32 positions that
 * the visitor fills through Target fields. Wait alone keeps run-time state besides its fields, and
 * it overrides Begin, SaveState and LoadState so that a countdown survives across frames and
 * saves. Comment and DoEvent have no Execute of their own and only change how the interpreter
 * treats them through their flags.
 */
#pragma once

// The commands the interpreter runs itself: blocks, jumps, calls, loops, waits and resets.
#include "script/command.h"

namespace kiso {

// Holds the condition, which is tested once on entry. The Elseif and Else of the chain are found
// by depth, not through stored targets.
class TComIf : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckIf; }
    void VisitFields(TFieldVisitor& v) override { v.Expr({"if", true}, condition_); }
    void Execute(TCallMan& cm, int32_t& pc) override;
    TKisoParser condition_;
};

class TComElseif : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckElseif; }
    void VisitFields(TFieldVisitor& v) override { v.Expr({"if", true}, condition_); }
    void Execute(TCallMan& cm, int32_t& pc) override;
    TKisoParser condition_;
};

class TComElse : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckElse; }
    bool ContinuesFrame() const override { return true; }
    void VisitFields(TFieldVisitor&) override {}
    void Execute(TCallMan& cm, int32_t& pc) override;
};

class TComLabel : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckLabel; }
    // Matches the name exactly as stored, with no case folding.
    bool IsLabel(std::string_view name) const override { return name == name_; }
    void VisitFields(TFieldVisitor& v) override { v.Str({"name", true}, name_); }
    std::string name_;
};

class TComJump : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckJump; }
    void VisitFields(TFieldVisitor& v) override;
    void Execute(TCallMan& cm, int32_t& pc) override;
    std::string page_name_;
    // Position within page_name_, filled as a target field and passed to JumpTo.
    int32_t target_ = 0;
    TKisoParser condition_;
};

class TComCall : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckCall; }
    void VisitFields(TFieldVisitor& v) override;
    void Execute(TCallMan& cm, int32_t& pc) override;
    std::string page_name_;
    int32_t target_ = 0;
    std::string result_;
    TKisoParser condition_;
    // Each expression is evaluated when the call runs and is handed over as a string.
    TExprList arguments_;
};

class TComExit : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckExit; }
    void VisitFields(TFieldVisitor& v) override { v.Expr({"if", true, "TRUE"}, condition_); }
    void Execute(TCallMan& cm, int32_t& pc) override;
    TKisoParser condition_;
};

class TComWait : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckWait; }
    // Reports the value fixed by Begin. uninterruptible_expr_ is not evaluated again while
    // waiting.
    bool IsUninterruptible() const override { return uninterruptible_; }
    void VisitFields(TFieldVisitor& v) override;
    void Begin(TCallMan& cm) override;
    void Execute(TCallMan& cm, int32_t& pc) override;
    void SaveState(TByteWriter& out, const TCallMan& cm) const override;
    void LoadState(TByteReader& in, TCallMan& cm) override;
    bool YieldsAfter() const override { return true; }

    TKisoParser condition_;
    TKisoParser duration_;
    // Visited only for pages whose PageVersion is above 106. Otherwise VisitFields leaves it
    // untouched.
    TKisoParser uninterruptible_expr_;

  private:
    // Milliseconds still to wait, reduced by the host's frame delta each counted frame. It may end
    // below zero.
    int32_t remaining_ = 0;
    // Set to 1 by Begin, so the frame in which the wait starts is skipped.
    int32_t first_frame_ = 0;
    bool uninterruptible_ = false;
};

class TComComment : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckComment; }
    bool ContinuesFrame() const override { return false; }
    // Has no Execute of its own and always reports itself disabled.
    bool IsDisabled() const override { return true; }
    void VisitFields(TFieldVisitor& v) override { v.Str({"text", true}, text_); }
    std::string text_;
};

class TComWhile : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckWhile; }
    void VisitFields(TFieldVisitor& v) override {
        v.Expr({"if", true}, condition_);
        v.Target({"exit"}, exit_target_);
    }
    void Execute(TCallMan& cm, int32_t& pc) override;
    TKisoParser condition_;
    // Where pc goes when the condition is false.
    int32_t exit_target_ = 0;
};

class TComWhileInit : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckWhileInit; }
    bool ContinuesFrame() const override { return true; }
    void VisitFields(TFieldVisitor& v) override { v.Expr({"do", true}, init_); }
    void Execute(TCallMan& cm, int32_t& pc) override;
    TKisoParser init_;
};

class TComWhileLoop : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckWhileLoop; }
    void VisitFields(TFieldVisitor& v) override {
        v.Expr({"do", true}, step_);
        v.Target({"head"}, head_target_);
    }
    void Execute(TCallMan& cm, int32_t& pc) override;
    TKisoParser step_;
    // pc is set here before the step expression runs.
    int32_t head_target_ = 0;
};

class TComBreak : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckBreak; }
    void VisitFields(TFieldVisitor& v) override {
        v.Expr({"if", true, "TRUE"}, condition_);
        v.Target({"target"}, target_);
    }
    void Execute(TCallMan& cm, int32_t& pc) override;
    TKisoParser condition_;
    // A negative value ends the whole call rather than jumping. Otherwise pc is set to it when the
    // condition holds.
    int32_t target_ = 0;
};

class TComContinue : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckContinue; }
    void VisitFields(TFieldVisitor& v) override {
        v.Expr({"if", true, "TRUE"}, condition_);
        v.Target({"target"}, target_);
    }
    void Execute(TCallMan& cm, int32_t& pc) override;
    TKisoParser condition_;
    // Same rule as Break: a negative value ends the call. Otherwise it is the position to continue
    // from.
    int32_t target_ = 0;
};

class TComPCReset : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckPCReset; }
    void VisitFields(TFieldVisitor& v) override {
        v.Str({"page", true}, page_name_);
        v.Target({"target", true}, target_);
        v.Byte({"full"}, full_);
    }
    void Execute(TCallMan& cm, int32_t& pc) override;
    std::string page_name_;
    int32_t target_ = 0;
    // Any nonzero value selects FullReset. Zero redirects the main flow, keeping pc in the call.
    uint8_t full_ = 0;
};

class TComReset : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckReset; }
    void VisitFields(TFieldVisitor& v) override {
        v.Str({"page", true}, page_name_);
        v.Target({"target", true}, target_);
        v.Byte({"flag"}, unused_);
    }
    void Execute(TCallMan& cm, int32_t& pc) override;
    std::string page_name_;
    int32_t target_ = 0;
    uint8_t unused_ = 0;  // stored by the editor, not used
};

class TComTerminate : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckTerminate; }
    void VisitFields(TFieldVisitor&) override {}
    void Execute(TCallMan& cm, int32_t& pc) override;
};

class TComDoEvent : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckDoEvent; }
    bool ContinuesFrame() const override { return false; }
    // Has no Execute of its own. Like Wait, it yields after it runs.
    bool YieldsAfter() const override { return true; }
    void VisitFields(TFieldVisitor&) override {}
};

}  // namespace kiso
