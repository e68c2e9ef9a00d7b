/*
 * Defines the record layouts and run-time steps of several script commands. Each VisitFields hands
 * the command's fields to a visitor, and some fields are visited only when the page's version is
 * above a given threshold. Each Execute here advances pc before doing its work. So when a command
 * throws, the interpreter's catch steps over it instead of running it again.
 */
#include "script/actioncoms.h"

#include "base/cp932.h"
#include "base/errors.h"
#include "script/callman.h"
#include "script/page.h"

namespace kiso {

void TComFlip::VisitFields(TFieldVisitor& v) {
    v.Expr({"kind", true}, kind_);
    v.Expr({"ms"}, duration_);
    v.Expr({"reverse"}, reverse_);
    v.Expr({"carry"}, carry_mode_);
    v.ExprList({"names"}, name_lists_);
    v.Expr({"discard"}, discard_old_);
    v.Expr({"param0"}, param0_);
    v.Expr({"param1"}, param1_);
    // Pages at version 100 or below have no rule field, and pages at 106 or below have no
    // uninterruptible field.
    if (PageVersion() > 100) v.Expr({"rule"}, rule_);
    if (PageVersion() > 106) v.Expr({"uninterruptible"}, uninterruptible_expr_);
}

void TComCalc::Execute(TCallMan& cm, int32_t& pc) {
    ++pc;
    Evaluate(expr_, cm);
}

void TComVarNew::VisitFields(TFieldVisitor& v) {
    v.Str({"name", true}, name_);
    v.Byte({"type", true}, type_);
    v.Expr({"value"}, initial_);
    v.Byte({"scope"}, scope_);
}

void TComVarNew::Execute(TCallMan& cm, int32_t& pc) {
    ++pc;
    // The throw comes after pc has moved on, so the interpreter skips this command instead of
    // retrying it.
    if (name_.empty()) throw EKisoError(Utf8ToCp932("変数名がありません"));
    bool created = false;
    TParamCollectionItem& variable =
        cm.Params().Declare(name_, type_, static_cast<TVarScope>(scope_), created);
    // A status variable that already existed keeps its value: declaring it again neither evaluates
    // initial_ nor assigns to it.
    if (!created && variable.IsStatus()) return;
    const TCustomParam* value = Evaluate(initial_, cm);
    // An initial expression that yields no value leaves the variable as Declare made it.
    if (!value) return;
    // Only the four type codes are assigned; any other byte declares the variable and leaves it
    // unassigned.
    switch (type_) {
        case PT_INT:
            variable.SetInt(value->GetInt());
            break;
        case PT_FLOAT:
            variable.SetFloat(value->GetFloat());
            break;
        case PT_BOOL:
            variable.SetFlag(value->GetFlag());
            break;
        case PT_STR:
            variable.SetStr(value->GetStr());
            break;
    }
}

void TComVarDel::Execute(TCallMan& cm, int32_t& pc) {
    ++pc;
    // An empty name, or a name Find does not know, deletes nothing and raises no error.
    if (name_.empty()) return;
    if (TParamCollectionItem* variable = cm.Params().Find(name_))
        cm.Params().Delete(variable->Index());
}

void TComTextIns::VisitFields(TFieldVisitor& v) {
    v.Data({"text", true}, glyphs_);
    v.Expr({"window"}, window_);
    v.Expr({"history"}, record_history_);
    v.Expr({"wait"}, wait_);
    if (PageVersion() > 106) v.Expr({"uninterruptible"}, uninterruptible_expr_);
}

void TComMovieStop::VisitFields(TFieldVisitor& v) {
    v.Expr({"name", true}, component_);
    v.Expr({"fade"}, fade_);
    v.Expr({"wait"}, wait_);
    if (PageVersion() > 106) v.Expr({"uninterruptible"}, uninterruptible_expr_);
}

void TComCallHist::VisitFields(TFieldVisitor& v) {
    v.Expr({"window", true}, window_);
    v.Expr({"start"}, start_);
    v.Expr({"amount"}, amount_);
    v.Expr({"stack"}, stack_);
    if (PageVersion() > 110) v.Expr({"format"}, format_);
}

void TComGameSave::VisitFields(TFieldVisitor& v) {
    v.Expr({"slot", true}, slot_);
    v.Str({"resume"}, resume_page_);
    // Pages at version 104 or below have no target, so resume_target_ stays 0.
    if (PageVersion() > 104) v.Target({"target"}, resume_target_);
    v.Expr({"caption"}, caption_);
}

void TComGameSave::Execute(TCallMan& cm, int32_t& pc) {
    ++pc;
    TSaveRequest request;
    // Slot and caption are evaluated when the command runs, not when the page loads. The save
    // itself is only requested from the page manager, which takes the request by move.
    request.slot = EvalInt(slot_, cm);
    request.resume_page = resume_page_;
    request.resume_target = resume_target_;
    request.caption = EvalText(caption_, cm);
    cm.Pages().RequestSave(std::move(request));
}

void TComGameLoad::Execute(TCallMan& cm, int32_t& pc) {
    ++pc;
    cm.Pages().RequestLoad(EvalInt(slot_, cm));
}

void TComPropMotion::VisitFields(TFieldVisitor& v) {
    v.Expr({"name", true}, name_);
    v.Expr({"target"}, target_);
    v.Expr({"property"}, property_);
    v.Expr({"end"}, end_value_);
    v.Expr({"ms"}, duration_);
    v.Expr({"type"}, motion_type_);
    if (PageVersion() > 107) v.Expr({"paused"}, paused_);
}

void TComEntryHist::VisitFields(TFieldVisitor& v) {
    v.Expr({"window", true}, window_);
    if (PageVersion() > 110) v.Expr({"format"}, format_);
}

TComComponent::TComComponent(TPage& page, uint8_t kind) : TCommand(page) {
    // The property list is built from the set the page gives for this kind before any VisitFields
    // call fills it, so the list takes its kind's layout.
    props_.Create(page.PropertySet(kind));
}

void TComCabinet::VisitFields(TFieldVisitor& v) {
    // The property list comes first, then the mode and the item names; this replaces the base
    // visit, which covers only the properties.
    v.Props(props_);
    v.Expr({"mode"}, mode_);
    v.ExprList({"item"}, names_);
}

}  // namespace kiso
