// The commands that work on components: creation, single properties, deletion, cabinets, the
// flip between the two bases, and the targets of media stop and text insert.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp932.h"
#include "base/errors.h"
#include "base/stringlists.h"
#include "display/baselist.h"
#include "display/compofuncs.h"
#include "display/imagecontext.h"
#include "display/images.h"
#include "display/kitems.h"
#include "display/mes.h"
#include "display/particle.h"
#include "display/propmotion.h"
#include "display/props.h"
#include "history/histories.h"
#include "history/readlist.h"
#include "script/actioncoms.h"
#include "script/callman.h"
#include "wipes/wipes.h"

namespace kiso {

namespace {

// The snapshot that hides the carrying of a flip; the naming rule turns an older one into
// "\x01\x01_N" when flips overlap.
constexpr std::string_view kSnapshotName = "\x01\x01";

// The bare snapshot name matches, and so does the renamed form with at least one digit after the
// underscore; the prefix alone is three bytes long and fails the size test.
bool IsSnapshotName(std::string_view name) {
    if (name == kSnapshotName) return true;
    if (name.size() < 4 || name.substr(0, 3) != "\x01\x01_") return false;
    for (char c : name.substr(3)) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

uint8_t ComponentKindOf(uint8_t command_kind) {
    // Component commands map to the kind that CreateComponent takes; every other command kind
    // gives LT_NONE.
    switch (command_kind) {
        case ckBoxNew:
            return LT_BOX;
        case ckImgNew:
            return LT_IMAGES;
        case ckMesNew:
            return LT_MES;
        case ckTimer:
            return LT_TIMER;
        case ckMovie:
            return LT_VIDEO;
        case ckCinema:
            return LT_CINEMA;
        case ckCaption:
            return LT_LABEL;
        case ckMenu:
            return LT_MENU;
        case ckBtnNew:
            return LT_BUTTON;
        case ckParticleNew:
            return LT_PARTICLE;
        case ckFireNew:
            return LT_FIRE;
        case ckSound:
            return LT_SOUND;
        case ckEditNew:
            return LT_EDIT;
        case ckMemoNew:
            return LT_MEMO;
        case ckMapImgNew:
            return LT_MAPIMG;
        case ckWaveNew:
            return LT_WAVE;
        case ckTileNew:
            return LT_TILE;
        case ckSliderNew:
            return LT_SLIDER;
        case ckScrollbarNew:
            return LT_SCROLLBAR;
        case ckGaugeNew:
            return LT_GAUGE;
        case ckCGCaption:
            return LT_CGLABEL;
        case ckPrevMenuNew:
            return LT_PREVMENU;
        default:
            return LT_NONE;
    }
}

// The property identifier of a GetProp or SetProp; a missing one is a script error. Identifiers
// are one byte, so the script's number is cut to its low byte, as the functions of the same names
// cut it.
uint8_t PropertyId(TKisoParser& expr, TCallMan& cm) {
    const TCustomParam* id = Evaluate(expr, cm);
    if (!id) throw EKisoError(Utf8ToCp932("プロパティ指定が不正です"));
    // Only the low byte counts: a script number of 300 becomes 300 & 0xFF = 44.
    return static_cast<uint8_t>(id->GetInt() & 0xFF);
}

// The texts of the expressions that yield a value, in order.
std::vector<std::string> ValueTexts(TExprList& exprs, TCallMan& cm) {
    std::vector<std::string> texts;
    for (const auto& expr : exprs) {
        // Expressions that yield no value are skipped, so the result can be shorter than exprs.
        if (const TCustomParam* value = Evaluate(*expr, cm)) texts.push_back(value->GetStr());
    }
    return texts;
}

// Cabinets: false moves only the listed components, true all but them.
bool CabinetSelects(const std::string& name, const std::vector<std::string>& names, bool mode) {
    for (const std::string& listed : names) {
        // With mode true and names {"a"}, "a" stays where it is and every other child moves; with
        // mode false only "a" moves.
        if (listed == name) return !mode;
    }
    return mode;
}

// The names of a flip's carry lists: each value may list several, one a line.
std::vector<std::string_view> CarryNames(const std::vector<std::string>& lists) {
    std::vector<std::string_view> names;
    for (const std::string& list : lists) {
        // The views point into the strings of lists, so lists must outlive the result; Flip's
        // Begin keeps both as locals for the whole call.
        for (std::string_view line : SplitLines(list))
            names.push_back(line);
    }
    return names;
}

// The flip: 1 carries only the listed components, 0 all but them, anything else none.
bool FlipSelects(std::string_view name, const std::vector<std::string_view>& names, int mode) {
    for (std::string_view listed : names) {
        // With a mode of 2, listed and unlisted names both give false, so nothing is carried.
        if (listed == name) return mode == 1;
    }
    return mode == 0;
}

// Moves the selected children of from, the last first, into to.
template <class Selects>
void MoveChildren(TKisoControl& from, TKisoControl& to, Selects selects) {
    // The walk goes over a copy of the child list, because SetParent can change from's children
    // while the loop runs.
    const std::vector<TKisoControl*> children = from.Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (selects(**it)) (*it)->SetParent(&to);
    }
}

TKisoControl* FindCabinet(TKisoBaseList& bases, const std::string& name) {
    // An empty name never matches, and a component of that name that is not a cabinet counts as
    // none.
    if (name.empty()) return nullptr;
    TKisoObject* object = bases.FindComponent(name);
    TKisoControl* control = object ? object->AsControl() : nullptr;
    return control && control->IsCabinet() ? control : nullptr;
}

// A still of the active base as the screen shows it now, on top of the base's children.
void TakeSnapshot(TKisoBaseList& bases) {
    // Drawing first puts the current frame on the active base's surface before it is copied.
    bases.Draw();
    auto owned = std::make_unique<TKisoCustomImage>(&bases);
    TKisoCustomImage& snapshot = *owned;
    // Ownership passes to the base list; the reference stays valid because the image itself is on
    // the heap and does not move.
    bases.RegisterObject(std::move(owned));
    snapshot.SetName(kSnapshotName);
    TDIBX& picture = snapshot.OwnPicture();
    const TCustomDIBX* frame = bases.FrameSurface();
    // The bit depth follows the frame surface, and is 32 when there is none.
    picture.SetSize(bases.Width(), bases.Height(), frame ? frame->GetBitCount() : 32);
    const TCustomDIBX* screen = bases.ActiveBase().GetSurface();
    // If either surface is empty no copy is made, and the snapshot stays blank.
    if (screen && !screen->IsEmpty() && !picture.IsEmpty())
        picture.Draw(0, 0, *screen, TRect{0, 0, picture.Width(), picture.Height()}, false, false,
                     false);
    picture.SetTransparentColor(-1);
    // A plain image shows no picture of its own without a source; it is handed its own one,
    // which lives exactly as long as the image.
    snapshot.SetExternal(&picture, nullptr);
    snapshot.SetWidth(picture.Width());
    snapshot.SetHeight(picture.Height());
    // Parented to the active base, so a carry that moves the other children to the back base
    // leaves the snapshot on the screen.
    snapshot.SetParent(&bases.ActiveBase());
    snapshot.SetProp(PR_IGNOREMOUSE, TPropValue{TPropType::Int, IM_ALL, 0, {}});
}

// The media stop's test of a fading component's source: "CD_" tracks always, else the game's
// files must hold the name.
bool MediaFileExists(const TKisoBaseList& bases, const std::string& source) {
    // Sources with the "CD_" prefix are not checked against the files.
    if (source.starts_with("CD_")) return true;
    const TImageContext* context = TImageContext::Of(&bases);
    // With no image context or no file test the source counts as missing, and the media stop does
    // not fade.
    return context && context->file_exists && context->file_exists(source);
}

TKisoMes* FindMessageWindow(TKisoBaseList& bases, const std::string& name) {
    // An empty name skips the lookup, and a container of any kind other than LT_MES gives nullptr.
    TKisoControl* window = name.empty() ? nullptr : bases.FindContainer(name);
    return window && window->Kind() == LT_MES ? static_cast<TKisoMes*>(window) : nullptr;
}

}  // namespace

void TComComponent::Execute(TCallMan& cm, int32_t& pc) {
    // pc moves on before anything else, so the command still finishes when there are no bases or
    // creation fails.
    ++pc;
    TKisoBaseList* bases = cm.Host().Bases();
    if (!bases) return;
    TKisoObject* object = bases->CreateComponent(ComponentKindOf(Kind()));
    if (!object) return;
    if (Kind() == ckImgNew) {
        // The image set gets its own copy of the delay expression as the wait of its last frame;
        // the original stays in props_.
        TKisoParser* delay = props_.Find(PR_DELAY);
        auto* images = dynamic_cast<TKisoCustomImages*>(object);
        if (delay && images) {
            auto wait = std::make_unique<TKisoParser>();
            wait->CopyFrom(*delay);
            images->SetLastFrameWait(std::move(wait));
        }
    }
    if (Kind() == ckParticleNew) {
        // The particle gets pointers into props_ itself, and nullptr for each expression the kind
        // does not store.
        if (auto* particle = dynamic_cast<TKisoParticle*>(object))
            particle->SetExpressions(props_.Find(PR_APPEARX), props_.Find(PR_APPEARY),
                                     props_.Find(PR_DELAY));
    }
    // The callback has three answers: nullopt when the kind does not store the identifier, nullptr
    // when the stored expression yields no value, and the value otherwise.
    ApplyProperties(*object, [this, &cm](uint8_t id) -> std::optional<const TCustomParam*> {
        TKisoParser* expr = props_.Find(id);
        if (!expr) return std::nullopt;
        return Evaluate(*expr, cm);
    });
    // Media start at once: fading in when they have a fade time, else at full volume. A menu
    // opens with its animation.
    if (Kind() == ckSound || Kind() == ckMovie)
        object->SetPlayState(GetPropertyById(*object, PR_DELAY).i != 0 ? 1 : 0);
    if (Kind() == ckMenu) object->SetPlayState(1);
}

void TComGetProp::Execute(TCallMan& cm, int32_t& pc) {
    ++pc;
    TKisoBaseList* bases = cm.Host().Bases();
    // The component name is evaluated first; when no such component exists the command ends before
    // the property identifier is evaluated, so a bad identifier raises nothing.
    const TKisoObject* object = bases ? bases->FindComponent(EvalText(component_, cm)) : nullptr;
    if (!object) return;
    const uint8_t id = PropertyId(property_, cm);
    // The identifier is evaluated, and can raise, before the empty variable name is checked.
    if (variable_.empty()) return;
    // When no variable of that name is found, nothing is stored.
    if (TParamCollectionItem* variable = cm.Params().Find(variable_))
        StorePropertyValue(*variable, GetPropertyById(*object, id));
}

void TComSetProp::Execute(TCallMan& cm, int32_t& pc) {
    ++pc;
    TKisoBaseList* bases = cm.Host().Bases();
    TKisoObject* object = bases ? bases->FindComponent(EvalText(component_, cm)) : nullptr;
    if (!object) return;
    const uint8_t id = PropertyId(property_, cm);
    // A value expression that yields nothing leaves the property as it was.
    if (const TCustomParam* value = Evaluate(value_, cm)) SetPropertyById(*object, id, *value);
}

void TComObjDel::Execute(TCallMan& cm, int32_t& pc) {
    ++pc;
    const std::string name = EvalText(name_, cm);
    TKisoBaseList* bases = cm.Host().Bases();
    // An empty name, or no bases, does nothing.
    if (name.empty() || !bases) return;
    // The component is handed to ScheduleRelease instead of being destroyed here.
    if (TKisoObject* object = bases->FindComponent(name)) bases->ScheduleRelease(*object);
}

void TComMenuClose::Execute(TCallMan& cm, int32_t& pc) {
    ++pc;
    const std::string name = EvalText(name_, cm);
    TKisoBaseList* bases = cm.Host().Bases();
    if (name.empty() || !bases) return;
    // An unknown name is ignored.
    if (TKisoObject* object = bases->FindComponent(name)) object->SetPlayState(3);
}

void TComCabinet::Execute(TCallMan& cm, int32_t& pc) {
    ++pc;
    TKisoBaseList* bases = cm.Host().Bases();
    if (!bases) return;
    TKisoParser* name_expr = props_.Find(PR_NAME);
    // A kind whose property set lacks PR_NAME has an empty name, which finds no cabinet.
    const std::string name = name_expr ? EvalText(*name_expr, cm) : std::string();
    TKisoControl* cabinet = FindCabinet(*bases, name);
    TKisoControl* from = nullptr;
    TKisoControl* to = nullptr;
    // Save moves children from the back base into the cabinet, and load moves them from the
    // cabinet back to the back base.
    if (Kind() == ckCabinetSave) {
        if (!cabinet) {
            // A save with no cabinet of that name creates one, even when the name is empty.
            cabinet = bases->CreateComponent(LT_CABINET)->AsControl();
            // A component of another kind holding the name is renamed by the naming rule; the
            // script's own component loses its name to the cabinet.
            if (!name.empty()) cabinet->SetName(name);
            // New cabinets hang under base 0, whichever base is active.
            cabinet->SetParent(&bases->Base(0));
        }
        from = &bases->BackBase();
        to = cabinet;
    } else {
        // A load with no cabinet of that name does nothing.
        if (!cabinet) return;
        from = cabinet;
        to = &bases->BackBase();
    }
    // The mode and the name list are evaluated only after the cabinet has been found or made.
    const bool mode = IsTrue(mode_, cm);
    const std::vector<std::string> names = ValueTexts(names_, cm);
    MoveChildren(*from, *to, [&](const TKisoControl& child) {
        return CabinetSelects(child.Name(), names, mode);
    });
    // A cabinet left with no children is released, both after a load that took all of them and
    // after a save that moved none into a new cabinet.
    if (cabinet->Children().empty()) bases->ScheduleRelease(*cabinet);
}

void TComFlip::Begin(TCallMan& cm) {
    state_ = 0;
    const TCustomParam* kind_value = Evaluate(kind_, cm);
    // Only the low byte of the wipe kind counts, and no value gives 0.
    int kind = kind_value ? kind_value->GetInt() & 0xFF : 0;
    // Kinds above kWipeKindCount fall back to 0; a kind equal to kWipeKindCount is kept.
    if (kind > kWipeKindCount) kind = 0;
    const TCustomParam* duration = Evaluate(duration_, cm);
    // A missing or non-positive duration makes the flip untimed, and the wipe is given 1 ms.
    timed_ = duration && duration->GetInt() > 0;
    const int32_t duration_ms = timed_ ? duration->GetInt() : 1;
    const bool reverse = IsTrue(reverse_, cm);
    uninterruptible_ = IsTrue(uninterruptible_expr_, cm);
    discard_old_flag_ = IsTrue(discard_old_, cm);
    const TCustomParam* carry = Evaluate(carry_mode_, cm);
    // With no carry mode nothing is carried; with one, FlipSelects applies its low byte.
    const std::optional<int> mode =
        carry ? std::optional<int>(carry->GetInt() & 0xFF) : std::nullopt;
    const std::vector<std::string> lists = ValueTexts(name_lists_, cm);
    const std::vector<std::string_view> names = CarryNames(lists);

    TKisoBaseList* bases = cm.Host().Bases();
    if (!bases) return;
    TKisoBase& active = bases->ActiveBase();
    // Carrying happens in Begin, before any wipe, so the carried children are already on the back
    // base when the switch shows it.
    if (mode) {
        if (timed_) {
            // Sorted above its siblings by its name, it keeps the screen still while the
            // carried components leave.
            TakeSnapshot(*bases);
        } else {
            // An untimed carry skips the wipe completely, and state 3 makes Execute finish on its
            // first call.
            state_ = 3;
        }
        MoveChildren(active, bases->BackBase(), [&](const TKisoControl& child) {
            // The snapshot is compared by its exact name, so it never moves with the carried
            // components.
            return child.Name() != kSnapshotName && FlipSelects(child.Name(), names, *mode);
        });
    }
    if (state_ == 3) return;
    TCustomWipe* wipe = bases->SetActiveBase(bases->Active(), kind, reverse, true, 0, duration_ms);
    if (!wipe) return;
    // Parameters 0 and 1 are set only when their expressions yield a value; otherwise the wipe
    // keeps its own.
    for (int i = 0; i < 2; ++i) {
        if (const TCustomParam* value = Evaluate(i == 0 ? param0_ : param1_, cm))
            wipe->SetParam(i, value->GetInt());
    }
    if (const TCustomParam* rule = Evaluate(rule_, cm)) wipe->SetRuleName(rule->GetStr());
    // Prepare comes after the parameters and the rule, so the wipe is set up with them.
    wipe->Prepare();
}

void TComFlip::Execute(TCallMan& cm, int32_t& pc) {
    TKisoBaseList* bases = cm.Host().Bases();
    // State 0 uses one frame, state 1 stores the start time on the next frame, state 2 advances
    // the wipe until its duration has passed, and state 3 finishes at once. Every step that does
    // not finish ends with the continue flag cleared, so the frame ends.
    switch (state_) {
        case 0:
            state_ = 1;
            break;
        case 1:
            // The clock starts one frame after Begin, not when Begin runs.
            start_time_ = cm.Host().TickCount();
            state_ = 2;
            break;
        case 2:
        case 3: {
            // The engine clock wraps at 32 bits; the difference does not.
            const auto elapsed = static_cast<int32_t>(static_cast<uint32_t>(cm.Host().TickCount()) -
                                                      static_cast<uint32_t>(start_time_));
            // Without bases, or once elapsed reaches the transition's duration, the flip finishes
            // and pc moves past it.
            if (state_ == 2 && bases && elapsed < bases->GetTransitionDuration()) {
                bases->SetTransitionElapsed(elapsed);
                break;
            }
            Finish(cm, true);
            ++pc;
            return;
        }
        default:
            return;
    }
    cm.SetContinueFlag(false);
}

void TComFlip::Abort(TCallMan& cm) {
    Finish(cm, false);
}

void TComFlip::Finish(TCallMan& cm, bool keep_cabinets) {
    TKisoBaseList* bases = cm.Host().Bases();
    if (!bases) return;
    // XOR with 1 switches the active base between 0 and 1.
    bases->SetActiveBase(bases->Active() ^ 1);
    // Every snapshot is released, including renamed ones from overlapping flips.
    for (TKisoObject* object : bases->Objects()) {
        if (IsSnapshotName(object->Name())) bases->ScheduleRelease(*object);
    }
    if (!discard_old_flag_) return;
    // After the switch, the children of the back base are released. A normal finish keeps
    // cabinets; an abort releases them too.
    const std::vector<TKisoControl*> old_children = bases->BackBase().Children();
    for (TKisoControl* child : old_children) {
        if (!keep_cabinets || !child->IsCabinet()) bases->ScheduleRelease(*child);
    }
}

void TComFlip::SaveState(TByteWriter& out, const TCallMan&) const {
    // Tag first, so LoadState can tell this layout from older data.
    WriteSaveTag(out);
    out.WriteBool(uninterruptible_);
    out.WriteBool(discard_old_flag_);
}

void TComFlip::LoadState(TByteReader& in, TCallMan&) {
    // Without a tag, or with one below 100, nothing is read and both flags keep their current
    // values.
    if (ReadSaveTag(in) < 100) return;
    uninterruptible_ = in.ReadBool();
    discard_old_flag_ = in.ReadBool();
}

void TComMovieStop::Begin(TCallMan& cm) {
    uninterruptible_ = IsTrue(uninterruptible_expr_, cm);
    waiting_ = false;
    target_ = 0;
    const std::string name = EvalText(component_, cm);
    TKisoBaseList* bases = cm.Host().Bases();
    TKisoObject* object = name.empty() || !bases ? nullptr : bases->FindComponent(name);
    if (!object) return;
    const int32_t fade = EvalInt(fade_, cm);
    // A fade of 0 or less stops the media at once and releases it, and there is no target to wait
    // for.
    if (fade <= 0) {
        object->SetPlayState(2);
        bases->ScheduleRelease(*object);
    } else if (MediaFileExists(*bases, GetPropertyById(*object, PR_SOURCE).s)) {
        // A positive fade applies only when the source exists and the play state is 0 or 1;
        // otherwise there is no target.
        const int32_t state = object->GetPlayState();
        if (state == 0 || state == 1) {
            TParamInt delay;
            delay.SetInt(fade);
            SetPropertyById(*object, PR_DELAY, delay);
            object->SetPlayState(3);
            // A handle is kept instead of a pointer, and Execute resolves it each frame, so
            // waiting ends once the faded component is gone.
            target_ = object->Handle();
        }
    }
    // The wait flag stays false when its expression yields no value.
    if (const TCustomParam* wait = Evaluate(wait_, cm)) waiting_ = wait->GetFlag() != 0;
}

void TComMovieStop::Execute(TCallMan& cm, int32_t& pc) {
    TKisoBaseList* bases = cm.Host().Bases();
    // pc moves on when not waiting, when there are no bases, or when the target no longer
    // resolves; otherwise the frame ends and the command runs again on the next one.
    if (!waiting_ || !bases || !bases->Resolve(target_)) {
        ++pc;
        return;
    }
    cm.SetContinueFlag(false);
}

void TComMovieStop::SaveState(TByteWriter& out, const TCallMan& cm) const {
    TKisoBaseList* bases = cm.Host().Bases();
    const TKisoObject* target = bases ? bases->Resolve(target_) : nullptr;
    WriteSaveTag(out);
    // The name is saved instead of the handle; LoadState looks it up again among the loaded
    // components, and an empty name means no target.
    out.WriteString(target ? target->Name() : std::string());
    out.WriteBool(waiting_);
    out.WriteBool(uninterruptible_);
}

void TComMovieStop::LoadState(TByteReader& in, TCallMan& cm) {
    const int32_t tag = ReadSaveTag(in);
    const std::string name = in.ReadString();
    TKisoBaseList* bases = cm.Host().Bases();
    const TKisoObject* target = name.empty() || !bases ? nullptr : bases->FindComponent(name);
    target_ = target ? target->Handle() : 0;
    waiting_ = in.ReadBool();
    // Data tagged 99 or lower, or untagged, has no uninterruptible byte, so that flag keeps its
    // current value.
    if (tag > 99) uninterruptible_ = in.ReadBool();
}

void TComMediaPlay::Execute(TCallMan& cm, int32_t& pc) {
    ++pc;
    const std::string name = EvalText(name_, cm);
    TKisoBaseList* bases = cm.Host().Bases();
    if (name.empty() || !bases) return;
    // An empty or unknown name does nothing.
    if (TKisoObject* object = bases->FindComponent(name)) object->RestartMedia();
}

void TComPropMotion::Execute(TCallMan& cm, int32_t& pc) {
    ++pc;
    TKisoBaseList* bases = cm.Host().Bases();
    if (!bases) return;
    auto* motion = static_cast<TKisoPropMotion*>(bases->CreateComponent(LT_PROPMOTION));
    // The name, and the target name below, are set only when the value is non-empty text.
    if (const TCustomParam* name = Evaluate(name_, cm); name && !name->GetStr().empty())
        motion->SetName(name->GetStr());
    if (const TCustomParam* target = Evaluate(target_, cm); target && !target->GetStr().empty())
        motion->SetTargetName(target->GetStr());
    // Without an identifier the motion stays, and goes away at its first update.
    motion->SetPropertyId(PropertyId(property_, cm));
    // Each setting is applied only when its expression yields a value, so the motion keeps its own
    // values for the rest.
    if (const TCustomParam* end = Evaluate(end_value_, cm)) motion->SetEndValue(end->GetFloat());
    if (const TCustomParam* duration = Evaluate(duration_, cm))
        motion->SetDuration(duration->GetInt());
    if (const TCustomParam* type = Evaluate(motion_type_, cm))
        motion->SetMotionType(static_cast<uint8_t>(type->GetInt() & 0xFF));
    if (const TCustomParam* paused = Evaluate(paused_, cm))
        SetPropertyById(*motion, PR_PAUSED, *paused);
}

void TComTextIns::Begin(TCallMan& cm) {
    target_ = 0;
    // The wait flag is taken only with a window: an insert that finds none keeps the flag of its
    // last run, and yields by it.
    uninterruptible_ = IsTrue(uninterruptible_expr_, cm);
    // An insert with no glyphs looks for no window, so Execute finds no target and moves on at
    // once.
    if (glyphs_.empty()) return;
    TKisoBaseList* bases = cm.Host().Bases();
    TKisoMes* window = bases ? FindMessageWindow(*bases, EvalText(window_, cm)) : nullptr;
    if (!window) return;
    target_ = window->Handle();
    // The window is given this command's page name and its index in that page, together with the
    // history flag.
    window->ShowTextCommand(Page().Name(), Page().IndexOf(*this), IsTrue(record_history_, cm));
    // waiting_ is updated only here, after a window has been found.
    waiting_ = IsTrue(wait_, cm);
}

void TComTextIns::Execute(TCallMan& cm, int32_t& pc) {
    TKisoBaseList* bases = cm.Host().Bases();
    const TKisoObject* window = bases ? bases->Resolve(target_) : nullptr;
    // The command holds while it waits and the target still resolves to a message window that
    // holds the reader; otherwise pc moves on.
    if (window && waiting_ && window->Kind() == LT_MES &&
        static_cast<const TKisoMes*>(window)->HoldsReader()) {
        cm.SetContinueFlag(false);
        return;
    }
    ++pc;
}

void TComTextIns::SaveState(TByteWriter& out, const TCallMan& cm) const {
    TKisoBaseList* bases = cm.Host().Bases();
    const TKisoObject* window = bases ? bases->Resolve(target_) : nullptr;
    WriteSaveTag(out);
    // Saved by name, for the same reason as the media stop.
    out.WriteString(window ? window->Name() : std::string());
    out.WriteBool(waiting_);
    out.WriteBool(uninterruptible_);
}

void TComTextIns::LoadState(TByteReader& in, TCallMan& cm) {
    const int32_t tag = ReadSaveTag(in);
    const std::string name = in.ReadString();
    TKisoBaseList* bases = cm.Host().Bases();
    // On load only a message window of that name becomes the target; anything else gives 0.
    const TKisoMes* window = bases ? FindMessageWindow(*bases, name) : nullptr;
    target_ = window ? window->Handle() : 0;
    waiting_ = in.ReadBool();
    // As with the media stop, old data keeps the current uninterruptible flag.
    if (tag > 99) uninterruptible_ = in.ReadBool();
}

// Text and history commands.

void TComTextClr::Execute(TCallMan& cm, int32_t& pc) {
    ++pc;
    TKisoBaseList* bases = cm.Host().Bases();
    // An empty name or a component that is not a message window is ignored.
    if (TKisoMes* window = bases ? FindMessageWindow(*bases, EvalText(name_, cm)) : nullptr)
        window->ClearText();
}

void TComClrHist::Execute(TCallMan& cm, int32_t& pc) {
    ++pc;
    // No format manager or read list on the host means nothing is cleared.
    if (TKisoHistoryFormatManager* formats = cm.Host().HistoryFormats()) formats->ClearAll();
}

void TComClrRead::Execute(TCallMan& cm, int32_t& pc) {
    ++pc;
    if (TKisoReadList* reads = cm.Host().ReadMarks()) reads->ClearAll();
}

// Shows part of a history in a message window: start and amount count pixels for a history in
// height mode, entries for one in page mode.
void TComCallHist::Execute(TCallMan& cm, int32_t& pc) {
    ++pc;
    TKisoBaseList* bases = cm.Host().Bases();
    TKisoMes* window = bases ? FindMessageWindow(*bases, EvalText(window_, cm)) : nullptr;
    if (!window) return;
    const TCustomParam* start_value = Evaluate(start_, cm);
    // With no start value nothing is shown, while a missing amount falls back to 1.
    if (!start_value) return;
    int32_t start = start_value->GetInt();
    int32_t amount = EvalInt(amount_, cm, 1);
    const std::string format_name = EvalText(format_, cm);
    TKisoHistoryFormatManager* formats = cm.Host().HistoryFormats();
    TKisoHistoryFormat* format = formats ? formats->Find(format_name) : nullptr;
    if (!format) return;
    const bool stack = IsTrue(stack_, cm);
    // A negative start counts as 0.
    start = std::max(start, 0);
    const int32_t total = format->History.Total();
    // The sum is formed in 64 bits so that a large start plus amount cannot overflow. With a total
    // of 50, start 45 and amount 10, amount becomes 5; with start 60, amount becomes -10 and
    // nothing is shown.
    if (int64_t{total} < int64_t{start} + amount) amount = total - start;
    if (amount <= 0) return;
    // The stack mode is changed only when something will be shown.
    window->SetStackMode(stack);
    format->History.Show(start, amount, *window);
}

// Defines a history format from a template window's font and size, or without a template.
void TComEntryHist::Execute(TCallMan& cm, int32_t& pc) {
    ++pc;
    const std::string window_name = EvalText(window_, cm);
    TKisoBaseList* bases = cm.Host().Bases();
    const TKisoObject* window =
        window_name.empty() || !bases ? nullptr : bases->FindComponent(window_name);
    TKisoHistoryFormatManager* formats = cm.Host().HistoryFormats();
    if (!formats) return;
    // The format is found or made under the evaluated name, so running the command again
    // overwrites that format's fields.
    TKisoHistoryFormat& format = formats->FindOrAdd(EvalText(format_, cm));
    // Without a template window, all six fields become 0.
    const auto take = [window](uint8_t id) { return window ? GetPropertyById(*window, id).i : 0; };
    format.FontHeight = take(PR_FONTHEIGHT);
    format.FontBorder = take(PR_FONTBORDER);
    format.FontShadow = take(PR_FONTSHADOW);
    format.Width = take(PR_WIDTH);
    format.Height = take(PR_HEIGHT);
    format.LineSpace = take(PR_LINESPACE);
}

}  // namespace kiso
