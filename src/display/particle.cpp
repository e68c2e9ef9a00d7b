/*
 * Runs an emitter control that spawns child image controls (particles) on a fixed step clock. The
 * particles move by one of four formulas (snow, star, fluff, twister), or by a loaded motion film.
 * TKisoParticle::Update turns frame time into whole kStepMs steps. The first update after a start
 * runs the pre-run; later updates advance the living particles and spawn new ones whenever the
 * countdown runs out. Once the duration has run out, the emitter drains until no particle is left.
 * Each particle is registered with the owner under a name built from the emitter's name and a
 * number from TParticleNumbers, which takes back the numbers of departing particles. A particle
 * reads its randomness, motion and frames through its parent emitter. Saving keeps only the
 * emitter's settings, and loading starts it over.
 */
#include "display/particle.h"

#include <cmath>
#include <numbers>

#include "base/paths.h"
#include "base/rands.h"
#include "display/baselist.h"
#include "display/controlparts.h"
#include "expr/parser.h"

namespace kiso {
namespace {

// One full turn in radians; the twister's phase wraps by this.
constexpr Extended kTurn = 2 * std::numbers::pi_v<Extended>;

// Rounds to the nearest integer, then clamps into the int32 range.
int32_t RoundToInt(Extended v) {
    return SaturateToInt32(Nearest(static_cast<double>(v)));
}

// NaN gives 0. The clamp to ±4e18 keeps the cast to int64 in range before saturating to int32. So
// 3.9 gives 3, -3.9 gives -3, and 1e30 gives INT32_MAX.
int32_t TruncToInt(Extended v) {
    if (std::isnan(v)) return 0;
    return SaturateToInt32(
        static_cast<int64_t>(std::clamp<Extended>(std::trunc(v), -4.0e18L, 4.0e18L)));
}

}  // namespace

// TParticleNumbers

int32_t TParticleNumbers::Take() {
    // A number given back earlier is reused before a new one is minted from next_.
    if (free_.empty()) return next_++;
    const int32_t number = *free_.begin();
    free_.erase(free_.begin());
    return number;
}

// Restarts the numbering at 0. DestroyParticles calls this only after releasing every particle.
void TParticleNumbers::Clear() {
    free_.clear();
    next_ = 0;
}

// TKisoMotionParticle

bool TKisoMotionParticle::Step(TKisoParticleImages& particle) {
    // The frame comes from the elapsed time at 60 frames per second: 100 ms gives frame 6. Past
    // the end, it holds the last frame and reports finished. A film of 0 frames gives frame -1, so
    // nothing is sought and the particle finishes at once.
    TMotionFilm& film = Film();
    film.Bind(particle);
    const int32_t count = film.Duration();
    int32_t frame = SaturateToInt32(Nearest(particle.Elapsed() / 16.666666666666668));
    bool finished = false;
    if (frame >= count) {
        frame = count - 1;
        finished = true;
    }
    // Relative films are placed at the particle's position; others are placed at the origin.
    if (film.Relative())
        film.SetPlacement(particle.Left(), particle.Top());
    else
        film.SetPlacement(0, 0);
    if (frame >= 0) film.Seek(frame);
    // Once the end is reached, reached_end_ stays set; PR_PLAYING reads it.
    reached_end_ = reached_end_ || finished;
    return finished;
}

// TKisoParticleImages

TKisoParticle* TKisoParticleImages::Emitter() const {
    // Only a particle-control parent counts as the emitter. Without one, randomness reads 0 and
    // motion and frames read null.
    TKisoControl* parent = Parent();
    return parent && parent->Kind() == LT_PARTICLE ? static_cast<TKisoParticle*>(parent) : nullptr;
}

double TKisoParticleImages::Real() const {
    const TKisoParticle* emitter = Emitter();
    return emitter ? emitter->RandomReal() : 0;
}

int32_t TKisoParticleImages::ParentWidth() const {
    return Parent() ? Parent()->Width() : 0;
}

int32_t TKisoParticleImages::ParentHeight() const {
    return Parent() ? Parent()->Height() : 0;
}

// Converts the screen rectangle to the parent's coordinates in int64, then saturates. With no
// parent, the rectangle stays in screen coordinates.
TRect TKisoParticleImages::LocalRect() const {
    TRect r = GetScreenRect();
    if (const TKisoControl* parent = Parent()) {
        const int32_t x = parent->GetScreenLeft(), y = parent->GetScreenTop();
        r = {SaturateToInt32(int64_t{r.Left} - x), SaturateToInt32(int64_t{r.Top} - y),
             SaturateToInt32(int64_t{r.Right} - x), SaturateToInt32(int64_t{r.Bottom} - y)};
    }
    return r;
}

TKisoMotion* TKisoParticleImages::GetMotion() const {
    const TKisoParticle* emitter = Emitter();
    return emitter ? emitter->Motion() : nullptr;
}

TKisoImageList* TKisoParticleImages::GetFrameList() {
    TKisoParticle* emitter = Emitter();
    return emitter ? &emitter->Frames() : nullptr;
}

// The anchor is the centre, so every formula moves the middle of the picture.
void TKisoParticleImages::Start() {
    // Snow: p[0] is the fall per step (0.1 when not positive). The sideways swing is p[1] plus a
    // random extra below p[2] - p[1], and the phase step lies between 0.02 and 0.04.
    SetOffsetX(Width() / 2);
    SetOffsetY(Height() / 2);
    switch (motion_type) {
        case PM_SNOW:
            base_x_ = Left();
            base_y_ = Top();
            amplitude_ = 0;
            phase_step_ = Real() * 0.02 + 0.02;
            if (p[0] <= 0) p[0] = 0.1L;
            if (p[2] > p[1]) amplitude_ = Real() * (p[2] - p[1]);
            break;
        case PM_STAR: {
            base_x_ = Left();
            base_y_ = Top();
            // Star: a random angle and a radius of p[0] + 0.1 put the particle on a circle around
            // its spawn point.
            phase_ = Real() * kTurn;
            radius_ = p[0] + 0.1L;
            MoveQuietly(SaturateToInt32(int64_t{RoundToInt(radius_ * std::cos(phase_))} + base_x_),
                        SaturateToInt32(int64_t{RoundToInt(radius_ * std::sin(phase_))} + base_y_));
            // The farthest corner of the parent.
            const int32_t w = ParentWidth(), h = ParentHeight();
            // For example, in an 800 x 600 parent a base at (100, 500) gives the corner (800, 0),
            // so max_distance_ is hypot(500, 700), about 860.
            const Extended cx = base_x_ >= w / 2 ? 0 : w;
            const Extended cy = base_y_ >= h / 2 ? 0 : h;
            max_distance_ = std::hypot(std::fabs(cy - base_y_), std::fabs(cx - base_x_));
            // The angular step becomes 0.7 to 1.0 times p[2]. This changes only the particle's own
            // copy of p, which Spawn filled.
            p[2] = Real() * 0.3L * p[2] + 0.7L * p[2];
            break;
        }
        case PM_FLUFF:
            // Fluff: the horizontal speed is drawn between p[1] and p[2].
            p[1] = (p[2] - p[1]) * Real() + p[1];
            x_accumulator_ = Left();
            base_y_ = Top();
            break;
        case PM_TWISTER:
            base_x_ = Left();
            y_accumulator_ = Top();
            // Twister: the sway is 0.95 to 1.0 times p[1] / 2, and the phase speed is drawn
            // between p[2] / 2 and p[2].
            amplitude_ = Real() * (p[1] / 2 * 0.05L) + p[1] / 2 * 0.95L;
            // The radius field holds the phase speed here.
            radius_ = Real() * p[2] / 2 + p[2] / 2;
            break;
        default:
            break;
    }
}

// Some terms run once per call rather than per step (the radial turn, the tornado's rise), so
// they go by the frame rate; that is how emitters have always looked.
void TKisoParticleImages::Advance(int32_t n) {
    // elapsed_ counts the particle's age in milliseconds; a motion film picks its frame from it.
    elapsed_ = SaturateToInt32(int64_t{elapsed_} + int64_t{n} * TKisoParticle::kStepMs);
    switch (motion_type) {
        case PM_SNOW: {
            phase_ += phase_step_ * n;
            const int32_t left = SaturateToInt32(
                int64_t{RoundToInt(std::sin(phase_) * (p[1] + amplitude_))} + base_x_);
            int32_t top = Top();
            // The fall collects fractions and moves only whole pixels. With p[0] = 0.3 the sum
            // goes 0.3, 0.6, 0.9, 1.2, so the particle moves 1 pixel on the fourth step and keeps
            // 0.2.
            y_accumulator_ += n * p[0];
            if (y_accumulator_ >= 1) {
                const int32_t whole = TruncToInt(y_accumulator_);
                top = SaturateToInt32(int64_t{top} + whole);
                y_accumulator_ -= whole;
            }
            MoveQuietly(left, top);
            if (LocalRect().Top >= ParentHeight()) finished_ = true;
            break;
        }
        case PM_STAR: {
            // Over n steps the radius grows by p[1]^(n-1) before the move and by p[1] once after,
            // so it ends at p[1]^n times its start.
            if (n > 1) radius_ *= std::pow(p[1], static_cast<Extended>(n - 1));
            // The negated test also catches NaN and infinity, not just radii past INT32_MAX.
            if (!(std::fabs(radius_) <= INT32_MAX)) {
                finished_ = true;
                break;
            }
            MoveQuietly(SaturateToInt32(int64_t{RoundToInt(std::cos(phase_) * radius_)} + base_x_),
                        SaturateToInt32(int64_t{RoundToInt(std::sin(phase_) * radius_)} + base_y_));
            radius_ *= p[1];
            if (radius_ >= max_distance_) finished_ = true;
            phase_ += p[2];
            break;
        }
        case PM_FLUFF: {
            // Horizontal travel is linear and the rise is quadratic in the step count: with p[0] =
            // 0.5, after 4 steps the particle is 8 pixels above base_y_.
            x_accumulator_ += n * p[1];
            y_accumulator_ += n;
            MoveQuietly(TruncToInt(x_accumulator_),
                        SaturateToInt32(int64_t{base_y_} -
                                        TruncToInt(p[0] * y_accumulator_ * y_accumulator_)));
            const TRect r = LocalRect();
            // The particle finishes on whichever side it travels towards, or once it is wholly
            // above the top.
            if (p[1] >= 0 ? r.Left >= ParentWidth() : int64_t{r.Left} + Width() < 0)
                finished_ = true;
            if (int64_t{r.Top} + Height() < 0) finished_ = true;
            break;
        }
        case PM_TWISTER: {
            phase_ += n * radius_;
            if (phase_ > kTurn) phase_ -= kTurn;
            // g runs from 0.5 to 1, so the zoom runs from 128 to 256.
            const Extended g = std::fabs(std::cos(phase_ / 2)) * 0.5L + 0.5L;
            const int32_t zoom = RoundToInt(g * 256);
            SetProp(PR_ZOOMX, PropValue(TPropType::Int, zoom));
            SetProp(PR_ZOOMY, PropValue(TPropType::Int, zoom));
            y_accumulator_ -= p[0];
            MoveQuietly(
                SaturateToInt32(int64_t{TruncToInt(g * std::sin(phase_) * amplitude_)} + base_x_),
                TruncToInt(y_accumulator_));
            // The nearer side of the turn is drawn in front.
            const int32_t priority = RoundToInt((g - 0.5L) / 0.5L * 2000 - 1000);
            if (priority != Priority()) SetPriority(priority);
            if (int64_t{LocalRect().Top} + Height() < 0) finished_ = true;
            break;
        }
        default:
            // An unknown motion type finishes on its first step.
            finished_ = true;
            break;
    }
}

// Applies the formulas' exit tests to particles driven by a film. Star has no such test here, and
// the twister uses its bottom edge.
bool TKisoParticleImages::LeftTheParent() const {
    const TRect r = LocalRect();
    switch (motion_type) {
        case PM_SNOW:
            return r.Top >= ParentHeight();
        case PM_FLUFF:
            return (p[1] >= 0 ? r.Left >= ParentWidth() : int64_t{r.Left} + Width() < 0) ||
                   int64_t{r.Top} + Height() < 0;
        case PM_TWISTER:
            return r.Bottom < 0;
        default:
            return false;
    }
}

bool TKisoParticleImages::Update() {
    if (finished_) return true;
    TKisoParticle* emitter = Emitter();
    if (TKisoMotionParticle* motion = emitter ? emitter->Motion() : nullptr) {
        // A film-driven particle ends when its film ends or when it leaves the parent. Once
        // finished, every later call returns true at once.
        finished_ = motion->Step(*this) || LeftTheParent();
        return finished_;
    }
    TKisoCustomImages::Update();
    return finished_;
}

bool TKisoParticleImages::GetProp(uint8_t id, TPropValue& value) const {
    if (id == PR_REPEAT) {
        // Reads as repeating for every particle, whatever was set.
        value = PropValue(TPropType::Bool, 1);
        return true;
    }
    return TKisoCustomImages::GetProp(id, value);
}

// TKisoParticle

TKisoParticle::TKisoParticle(TKisoBaseList* owner)
    : TKisoControl(owner),
      x_expr_(std::make_unique<TKisoParser>()),
      y_expr_(std::make_unique<TKisoParser>()),
      interval_expr_(std::make_unique<TKisoParser>()) {}

TKisoParticle::~TKisoParticle() = default;

// Each expression gets a fresh parser. A null argument leaves it empty, and Evaluate treats an
// empty parser as absent.
void TKisoParticle::SetExpressions(const TKisoParser* x, const TKisoParser* y,
                                   const TKisoParser* interval) {
    const std::pair<std::unique_ptr<TKisoParser>*, const TKisoParser*> pairs[] = {
        {&x_expr_, x}, {&y_expr_, y}, {&interval_expr_, interval}};
    for (const auto& [field, given] : pairs) {
        *field = std::make_unique<TKisoParser>();
        if (given) (*field)->CopyFrom(*given);
    }
}

// Returns 0 when the owner has no image context or no generator.
int32_t TKisoParticle::Random(int32_t n) const {
    const TImageContext* context = TImageContext::Of(Owner());
    return context && context->random ? context->random->Next(n) : 0;
}

double TKisoParticle::RandomReal() const {
    const TImageContext* context = TImageContext::Of(Owner());
    return context && context->random ? context->random->NextReal() : 0;
}

// Returns nothing for an empty expression or a missing evaluator, so NextSpawn falls back to its
// defaults.
std::optional<int32_t> TKisoParticle::Evaluate(TKisoParser& expression) const {
    if (expression.Ops().empty()) return std::nullopt;
    const TImageContext* context = TImageContext::Of(Owner());
    if (!context || !context->evaluate) return std::nullopt;
    return context->evaluate(expression);
}

// Returns a snapshot of the pointers, so living_ may change while callers walk the list.
std::vector<TKisoParticleImages*> TKisoParticle::Particles() const {
    std::vector<TKisoParticleImages*> out;
    out.reserve(living_.size());
    for (const TLiving& living : living_)
        out.push_back(living.particle);
    return out;
}

// Returns the departing particle's number for reuse; a child that is not a living particle is
// ignored.
void TKisoParticle::ChildLeaving(TKisoControl& child) {
    const auto it = std::find_if(living_.begin(), living_.end(), [&child](const TLiving& living) {
        return living.particle == &child;
    });
    if (it == living_.end()) return;
    numbers_.Give(it->number);
    living_.erase(it);
}

void TKisoParticle::FreeMotions() {
    TKisoControl::FreeMotions();
    motion_.reset();
}

int32_t TKisoParticle::TakeNumber() {
    for (;;) {
        // Numbers skipped here are not given back, so they stay unused until Clear.
        const int32_t number = numbers_.Take();
        // A number whose name some other component has taken stays out of use.
        if (!Owner()->FindComponent("\x01" + Name() + "\x01" + std::to_string(number)))
            return number;
    }
}

void TKisoParticle::DestroyParticles() {
    // Releases every particle, then restarts the numbering.
    for (TKisoParticleImages* particle : Particles())
        Owner()->Release(*particle);
    numbers_.Clear();
}

void TKisoParticle::NextSpawn(int32_t& x, int32_t& y, int32_t& interval) {
    if (param_) {
        // With param_, each value is a base plus a random spread, and the interval is at least 2
        // ms.
        x = SaturateToInt32(int64_t{param_->x_base} + Random(param_->x_range));
        y = SaturateToInt32(int64_t{param_->y_base} + Random(param_->y_range));
        interval = SaturateToInt32(
            std::max<int64_t>(2, int64_t{param_->interval_base} + Random(param_->interval_range)));
        return;
    }
    // Without expressions, the interval is kStepMs and the position is (0, 0). The floor of 2 ms
    // keeps Emit's spawn loop finite.
    interval = std::max(2, Evaluate(*interval_expr_).value_or(kStepMs));
    x = Evaluate(*x_expr_).value_or(0);
    y = Evaluate(*y_expr_).value_or(0);
}

void TKisoParticle::Spawn(int32_t x, int32_t y, int64_t left) {
    const int32_t number = TakeNumber();
    auto owned = std::make_unique<TKisoParticleImages>(Owner());
    TKisoParticleImages& particle = *owned;
    // The name matches the one TakeNumber checks for.
    particle.StoreName("\x01" + Name() + "\x01" + std::to_string(number));
    Owner()->RegisterObject(std::move(owned));
    living_.push_back({&particle, number});
    particle.SetProp(PR_IGNOREMOUSE, PropValue(TPropType::Int, IM_ALL));
    particle.motion_type = motion_type_;
    particle.SetParent(this);
    particle.SetLeft(x);
    particle.SetTop(y);
    particle.SetProp(PR_ALPHA, PropValue(TPropType::Int, alpha_));
    // Each particle copies the parameters at birth, so later PR_PARAM changes affect only newer
    // particles.
    std::copy(std::begin(p_), std::end(p_), particle.p);
    if (frames_.Count() > 0) particle.SetIndex(0);
    particle.Start();
    // Born earlier within this step, it catches up with the time since.
    if (left > 0) particle.Advance(SaturateToInt32(left / kStepMs));
}

void TKisoParticle::Emit(int32_t steps, bool with_emission) {
    // countdown_ counts the milliseconds until the next spawn, and only emitting updates spend it.
    if (with_emission) countdown_ -= int64_t{steps} * kStepMs;
    // The particles move without redrawing themselves: the emitter redraws its whole area once,
    // which holds every place a particle can be drawn.
    if (steps > 0 && !living_.empty()) {
        const std::vector<TKisoParticleImages*> particles = Particles();
        for (auto it = particles.rbegin(); it != particles.rend(); ++it)
            (*it)->Advance(steps);
        Invalidate();
    }
    if (!with_emission || motion_type_ == PM_NONE) return;
    int64_t left = int64_t{steps} * kStepMs;
    // Each spawn adds its interval to the countdown. For example, a countdown of -50 with 20 ms
    // intervals spawns three times (-30, -10, +10). left shrinks with each spawn, so later births
    // catch up less.
    while (countdown_ <= 0) {
        int32_t x = 0, y = 0, interval = kStepMs;
        NextSpawn(x, y, interval);
        countdown_ += interval;
        left -= interval;
        // At the cap the spawn is dropped, and a countdown of at least 1 ends the loop for this
        // call.
        if (living_.size() >= kMaxParticles) {
            countdown_ = std::max<int64_t>(countdown_, 1);
            break;
        }
        Spawn(x, y, left);
        Invalidate();
    }
}

bool TKisoParticle::Update() {
    TKisoControl::Update();
    // While animation is paused nothing moves and no time is collected.
    if (AniPaused()) return false;
    const TImageContext* context = TImageContext::Of(Owner());
    const int32_t elapsed = context ? context->frame_elapsed_ms : 0;
    switch (state_) {
        case kStart:
            state_ = kEmitting;
            countdown_ = 0;
            // The pre-run runs as whole steps. Its remainder seeds the accumulator, and the zero
            // countdown spawns a particle at once.
            accumulator_ = pre_run_ % kStepMs;
            Emit(pre_run_ / kStepMs, true);
            break;
        case kEmitting:
            accumulator_ = SaturateToInt32(int64_t{accumulator_} + elapsed);
            Emit(accumulator_ / kStepMs, true);
            accumulator_ %= kStepMs;
            // A duration of 0 or less emits forever. Otherwise it counts down, and the emitter
            // then drains.
            if (duration_ > 0) {
                duration_ = SaturateToInt32(int64_t{duration_} - elapsed);
                if (duration_ <= 0) state_ = kDraining;
            }
            break;
        default:
            // Draining only moves the particles that are left, and returns true once none remain.
            if (living_.empty()) return true;
            accumulator_ = SaturateToInt32(int64_t{accumulator_} + elapsed);
            Emit(accumulator_ / kStepMs, false);
            accumulator_ %= kStepMs;
            break;
    }
    return false;
}

void TKisoParticle::SetSource(const std::string& source) {
    // Setting the same source again keeps the running particles. A new source kills them and loads
    // frames (.brm) or a motion film (.kmt).
    if (source == source_) return;
    source_ = source;
    DestroyParticles();
    frames_.Clear();
    motion_.reset();
    const TImageContext* context = TImageContext::Of(Owner());
    if (HasExtension(source, ".brm")) {
        frames_.Load(context ? context->cache : nullptr, source, false);
    } else if (HasExtension(source, ".kmt") && context && context->load_motion) {
        if (std::unique_ptr<TMotionFilm> film = context->load_motion(*this, source))
            motion_ = std::make_unique<TKisoMotionParticle>(std::move(film));
    }
    state_ = kStart;
}

bool TKisoParticle::GetProp(uint8_t id, TPropValue& value) const {
    auto number = [&value](int32_t v) { value = PropValue(TPropType::Int, v); };
    auto real = [&value](Extended f) {
        value.type = TPropType::Float;
        value.f = f;
    };
    switch (id) {
        case PR_SOURCE:
            value = PropText(source_);
            return true;
        case PR_PARTMOTION:
            number(motion_type_);
            return true;
        case PR_PARAM1:
            real(p_[0]);
            return true;
        case PR_PARAM2:
            real(p_[1]);
            return true;
        case PR_PARAM3:
            real(p_[2]);
            return true;
        case PR_ALPHA:
            number(alpha_);
            return true;
        case PR_INDEX:
            number(pre_run_);
            return true;
        case PR_DURATION:
            number(duration_);
            return true;
        case PR_PAUSED:
            value = PropValue(TPropType::Bool, paused_);
            return true;
        case PR_PLAYING:
            value = PropValue(TPropType::ReadOnly,
                              !paused_ && !AniPaused() && !(motion_ && motion_->ReachedEnd()));
            return true;
        default:
            return TKisoControl::GetProp(id, value);
    }
}

bool TKisoParticle::SetProp(uint8_t id, const TPropValue& value) {
    switch (id) {
        case PR_SOURCE:
            SetSource(value.s);
            return true;
        case PR_PARTMOTION: {
            // Choosing the same type again does not restart; a new type restarts the emitter at
            // the next update.
            const auto type = static_cast<uint8_t>(value.i);
            if (type == motion_type_) return true;
            motion_type_ = type;
            state_ = kStart;
            return true;
        }
        case PR_PARAM1:
            p_[0] = value.f;
            return true;
        case PR_PARAM2:
            p_[1] = value.f;
            return true;
        case PR_PARAM3:
            p_[2] = value.f;
            return true;
        case PR_ALPHA:
            alpha_ = value.i;
            return true;
        case PR_INDEX:
            // PR_INDEX holds the pre-run in milliseconds.
            pre_run_ = value.i;
            return true;
        case PR_DURATION:
            duration_ = value.i;
            return true;
        case PR_PAUSED:
            paused_ = value.i != 0;
            return true;
        default:
            return TKisoControl::SetProp(id, value);
    }
}

void TKisoParticle::SaveToStream(TByteWriter& out) const {
    TKisoControl::SaveToStream(out);
    // The field order here must match LoadFromStream.
    for (const auto* expression : {&x_expr_, &y_expr_, &interval_expr_})
        (*expression)->WriteCompiled(out);
    out.WriteString(source_);
    out.WriteByte(motion_type_);
    for (Extended v : p_)
        out.WriteExtended(v);
    out.WriteInt32(alpha_);
    out.WriteInt32(pre_run_);
    out.WriteString(Handler(PR_ONIDLE));
    out.WriteBool(paused_);
    out.WriteInt32(duration_);
}

// Particles are not saved: the emitter starts again, pre-run and all.
void TKisoParticle::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoControl::LoadFromStream(in, version);
    for (auto* expression : {&x_expr_, &y_expr_, &interval_expr_})
        (*expression)->ReadCompiled(in);
    // SetSource does nothing when the saved source is already the current one.
    SetSource(in.ReadString());
    motion_type_ = in.ReadByte();
    for (Extended& v : p_)
        v = in.ReadExtended();
    alpha_ = in.ReadInt32();
    // Data of version 103 and earlier leaves pre-run, the idle handler, the pause flag and the
    // duration as they were.
    if (version > 103) {
        pre_run_ = in.ReadInt32();
        TKisoControl::SetProp(PR_ONIDLE, PropText(in.ReadString()));
        paused_ = in.ReadBool();
        duration_ = in.ReadInt32();
    }
    state_ = kStart;
}

}  // namespace kiso
