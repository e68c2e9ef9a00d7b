/*
 * Declares the script commands for variables, properties, the flip, media, text, history and save
 * requests. Each derives from TCommand: Kind gives its command code, VisitFields presents its
 * record's fields to a visitor, and Execute runs it against the interpreter and moves pc. The
 * timed commands add Begin, which runs before the first Execute at a position. They also add
 * YieldsAfter, which the interpreter reads after Begin and before each Execute. SaveState and
 * LoadState let an event handler interrupt a begun command and later resume it. Small templates
 * build the one-field, field-less and component-creating commands from a command code.
 */
#pragma once

// The commands that act outside the interpreter: variables, properties, the flip, media, text,
// history, save requests. Their records are read and kept here; those that need components,
// history or the database take effect when those parts exist.
#include "script/command.h"

namespace kiso {

class TComFlip : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckFlip; }
    // While this command is begun and this returns true, StartEvent starts no event handler, so
    // waiting events stay queued until the command leaves its position.
    bool IsUninterruptible() const override { return uninterruptible_; }
    void VisitFields(TFieldVisitor& v) override;
    void Begin(TCallMan& cm) override;
    void Execute(TCallMan& cm, int32_t& pc) override;
    // FullReset calls this for a begun command in a frame whose saved sender is 0, so the command
    // can end what it began before the reset.
    void Abort(TCallMan& cm) override;
    // The interpreter reads this after Begin and before Execute in the same step, so a change
    // Execute makes to timed_ shows only on the next step. True makes the step count as a yield,
    // which ends a Run pass while a handler runs.
    bool YieldsAfter() const override { return timed_; }
    // StartEvent saves a begun command's state into the frame it pushes. PopFrame hands that state
    // to LoadState when the handler returns, and a state that LoadState rejects by throwing is
    // ignored.
    void SaveState(TByteWriter& out, const TCallMan& cm) const override;
    void LoadState(TByteReader& in, TCallMan& cm) override;

    TKisoParser kind_, duration_, reverse_, carry_mode_;
    TExprList name_lists_;
    TKisoParser discard_old_, param0_, param1_, rule_, uninterruptible_expr_;

  private:
    // Swaps the bases, drops the snapshots and, with discard-old, the old base's children
    // (its cabinets too when keep_cabinets is false).
    void Finish(TCallMan& cm, bool keep_cabinets);

    // 0 begun, 1 first frame passed, 2 transition running, 3 no transition.
    int32_t state_ = 0;
    // The engine clock when the transition's time began.
    int32_t start_time_ = 0;
    bool timed_ = false;  // the duration's last value was above 0
    bool uninterruptible_ = false;
    bool discard_old_flag_ = false;
};

class TComCalc : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckCalc; }
    // The value of the expression is discarded; the command runs only for the expression's
    // effects.
    void VisitFields(TFieldVisitor& v) override { v.Expr({"do", true}, expr_); }
    void Execute(TCallMan& cm, int32_t& pc) override;
    TKisoParser expr_;
};

class TComVarNew : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckVarNew; }
    void VisitFields(TFieldVisitor& v) override;
    void Execute(TCallMan& cm, int32_t& pc) override;
    // An empty name makes Execute throw after pc has advanced.
    std::string name_;
    uint8_t type_ = 1;  // 1 integer, 2 float, 3 boolean, 4 string
    TKisoParser initial_;
    uint8_t scope_ = 0;  // 0 global, 1 auto-destroy, 2 local, 3 status
};

class TComVarDel : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckVarDel; }
    void VisitFields(TFieldVisitor& v) override { v.Str({"name", true}, name_); }
    void Execute(TCallMan& cm, int32_t& pc) override;
    std::string name_;
};

class TComGetProp : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckGetProp; }
    // The result goes to a variable named by a plain string, not by an expression.
    void VisitFields(TFieldVisitor& v) override {
        v.Expr({"component", true}, component_);
        v.Expr({"property", true}, property_);
        v.Str({"into", true}, variable_);
    }
    void Execute(TCallMan& cm, int32_t& pc) override;
    TKisoParser component_, property_;
    std::string variable_;
};

class TComSetProp : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckSetProp; }
    void VisitFields(TFieldVisitor& v) override {
        v.Expr({"component", true}, component_);
        v.Expr({"property", true}, property_);
        v.Expr({"value", true}, value_);
    }
    void Execute(TCallMan& cm, int32_t& pc) override;
    TKisoParser component_, property_, value_;
};

// The commands whose whole record is one expression naming a component or window.
template <uint8_t K>
class TComNamed : public TCommand {
  public:
    using TCommand::TCommand;
    // K fixes the command code, so each alias below has its own Kind while sharing the name field.
    uint8_t Kind() const override { return K; }
    void VisitFields(TFieldVisitor& v) override { v.Expr({"name", true}, name_); }
    TKisoParser name_;
};
// Takes the name field and Kind from the template and adds only its own Execute.
class TComObjDel : public TComNamed<ckObjDel> {
  public:
    using TComNamed::TComNamed;
    void Execute(TCallMan& cm, int32_t& pc) override;
};
class TComMenuClose : public TComNamed<ckMenuClose> {
  public:
    using TComNamed::TComNamed;
    void Execute(TCallMan& cm, int32_t& pc) override;
};
class TComTextClr : public TComNamed<ckTextClr> {
  public:
    using TComNamed::TComNamed;
    void Execute(TCallMan& cm, int32_t& pc) override;
};
class TComMediaPlay : public TComNamed<ckMediaPlay> {
  public:
    using TComNamed::TComNamed;
    void Execute(TCallMan& cm, int32_t& pc) override;
};

// The commands without a record of their own.
template <uint8_t K>
class TComPlain : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return K; }
    // Visits nothing, so these commands read no fields from their records.
    void VisitFields(TFieldVisitor&) override {}
};
class TComClrHist : public TComPlain<ckClrHist> {
  public:
    using TComPlain::TComPlain;
    void Execute(TCallMan& cm, int32_t& pc) override;
};
class TComClrRead : public TComPlain<ckClrRead> {
  public:
    using TComPlain::TComPlain;
    void Execute(TCallMan& cm, int32_t& pc) override;
};

class TComTextIns : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckTextIns; }
    bool IsUninterruptible() const override { return uninterruptible_; }
    void VisitFields(TFieldVisitor& v) override;
    void Begin(TCallMan& cm) override;
    void Execute(TCallMan& cm, int32_t& pc) override;
    // The interpreter reads waiting_ before Execute on each step, as with the flip's timed_.
    bool YieldsAfter() const override { return waiting_; }
    void SaveState(TByteWriter& out, const TCallMan& cm) const override;
    void LoadState(TByteReader& in, TCallMan& cm) override;

    std::string glyphs_;  // the message's glyph stream
    TKisoParser window_, record_history_, wait_, uninterruptible_expr_;

  private:
    int32_t target_ = 0;  // the message window (a component handle)
    bool waiting_ = false;
    bool uninterruptible_ = false;
};

class TComMovieStop : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckMovieStop; }
    bool IsUninterruptible() const override { return uninterruptible_; }
    void VisitFields(TFieldVisitor& v) override;
    void Begin(TCallMan& cm) override;
    void Execute(TCallMan& cm, int32_t& pc) override;
    bool YieldsAfter() const override { return waiting_; }
    void SaveState(TByteWriter& out, const TCallMan& cm) const override;
    void LoadState(TByteReader& in, TCallMan& cm) override;

    TKisoParser component_, fade_, wait_, uninterruptible_expr_;

  private:
    int32_t target_ = 0;  // a component handle
    bool waiting_ = false;
    bool uninterruptible_ = false;
};

class TComCallHist : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckCallHist; }
    void VisitFields(TFieldVisitor& v) override;
    void Execute(TCallMan& cm, int32_t& pc) override;
    TKisoParser window_, start_, amount_, stack_, format_;
};

class TComGameSave : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckGameSave; }
    // False is stored in the interpreter's continue_ flag when this command runs. In the main flow
    // (state 0), Run then returns after this command instead of taking the next one in the same
    // pass.
    bool ContinuesFrame() const override { return false; }
    void VisitFields(TFieldVisitor& v) override;
    void Execute(TCallMan& cm, int32_t& pc) override;
    TKisoParser slot_;
    std::string resume_page_;
    int32_t resume_target_ = 0;
    TKisoParser caption_;
};

class TComGameLoad : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckGameLoad; }
    // Like the save command, this stops the main flow's pass after it runs.
    bool ContinuesFrame() const override { return false; }
    void VisitFields(TFieldVisitor& v) override { v.Expr({"slot", true}, slot_); }
    void Execute(TCallMan& cm, int32_t& pc) override;
    TKisoParser slot_;
};

class TComPropMotion : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckPropMotion; }
    void VisitFields(TFieldVisitor& v) override;
    void Execute(TCallMan& cm, int32_t& pc) override;
    TKisoParser name_, target_, property_, end_value_, duration_, motion_type_, paused_;
};

class TComEntryHist : public TCommand {
  public:
    using TCommand::TCommand;
    uint8_t Kind() const override { return ckEntryHist; }
    void VisitFields(TFieldVisitor& v) override;
    void Execute(TCallMan& cm, int32_t& pc) override;
    TKisoParser window_, format_;
};

// Commands that carry a property list: the creation commands and the cabinets.
class TComComponent : public TCommand {
  public:
    // kind selects the page's property set for props_. This class gives no Kind of its own;
    // TComCreation supplies it.
    TComComponent(TPage& page, uint8_t kind);
    void VisitFields(TFieldVisitor& v) override { v.Props(props_); }
    // Creates the command's component kind and applies the list.
    void Execute(TCallMan& cm, int32_t& pc) override;
    // Laid out by the constructor from the kind's property set, then filled by VisitFields.
    TPropList props_;
};

// The creation commands of visual components.
class TComControl : public TComComponent {
  public:
    using TComComponent::TComComponent;
};

// K is both the kind passed to Base's constructor and the value Kind returns, so a creation
// command's property set matches its command code.
template <uint8_t K, class Base>
class TComCreation : public Base {
  public:
    // Takes only the page; the kind comes from K, so no caller can pass a mismatched one.
    explicit TComCreation(TPage& page) : Base(page, K) {}
    uint8_t Kind() const override { return K; }
};
using TComBoxNew = TComCreation<ckBoxNew, TComControl>;
using TComImgNew = TComCreation<ckImgNew, TComControl>;
using TComMesNew = TComCreation<ckMesNew, TComControl>;
using TComTimer = TComCreation<ckTimer, TComComponent>;
using TComMovie = TComCreation<ckMovie, TComControl>;
using TComCinema = TComCreation<ckCinema, TComControl>;
using TComCaption = TComCreation<ckCaption, TComControl>;
using TComMenu = TComCreation<ckMenu, TComControl>;
using TComBtnNew = TComCreation<ckBtnNew, TComControl>;
using TComParticleNew = TComCreation<ckParticleNew, TComControl>;
using TComFireNew = TComCreation<ckFireNew, TComControl>;
using TComSound = TComCreation<ckSound, TComComponent>;
using TComEditNew = TComCreation<ckEditNew, TComControl>;
using TComMemoNew = TComCreation<ckMemoNew, TComControl>;
using TComMapImgNew = TComCreation<ckMapImgNew, TComControl>;
using TComWaveNew = TComCreation<ckWaveNew, TComControl>;
using TComTileNew = TComCreation<ckTileNew, TComControl>;
using TComSliderNew = TComCreation<ckSliderNew, TComControl>;
using TComScrollbarNew = TComCreation<ckScrollbarNew, TComControl>;
using TComGaugeNew = TComCreation<ckGaugeNew, TComControl>;
using TComCGCaption = TComCreation<ckCGCaption, TComControl>;
using TComPrevMenuNew = TComCreation<ckPrevMenuNew, TComControl>;

// Adds a mode and a list of names to the property list. The save and load forms differ only in K,
// which selects their property set and code.
class TComCabinet : public TComComponent {
  public:
    using TComComponent::TComComponent;
    void VisitFields(TFieldVisitor& v) override;
    void Execute(TCallMan& cm, int32_t& pc) override;
    TKisoParser mode_;
    TExprList names_;
};
using TComCabinetSave = TComCreation<ckCabinetSave, TComCabinet>;
using TComCabinetLoad = TComCreation<ckCabinetLoad, TComCabinet>;

}  // namespace kiso
