#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "display/imagelist.h"
#include "display/images.h"
#include "display/kmotion.h"

namespace kiso {

class TKisoParser;
class TKisoParticle;
class TKisoParticleImages;

// PR_PARTMOTION: stop, swaying fall, radial, swaying rise, tornado.
inline constexpr uint8_t PM_NONE = 0;
inline constexpr uint8_t PM_SNOW = 1;
inline constexpr uint8_t PM_STAR = 2;
inline constexpr uint8_t PM_FLUFF = 3;
inline constexpr uint8_t PM_TWISTER = 4;

// Where and how often a cinema scene's emitter spawns: a base and a random range each.
struct TKisoParticleParam {
    int32_t x_base = 0, y_base = 0, x_range = 0, y_range = 0;
    int32_t interval_base = 0, interval_range = 0;
};

// The numbers in the names of an emitter's particles: the smallest one not in use is taken, in
// O(log n) from the numbers handed back rather than by trying names from 0 upwards.
class TParticleNumbers {
  public:
    int32_t Take();
    void Give(int32_t number) { free_.insert(number); }
    void Clear();

  private:
    std::set<int32_t> free_;
    int32_t next_ = 0;
};

// The motion of an emitter whose source is a motion file, shared by all its particles: bound to
// one particle at a time, it shows the frame of that particle's elapsed time.
class TKisoMotionParticle : public TKisoMotion {
  public:
    explicit TKisoMotionParticle(std::unique_ptr<TMotionFilm> film)
        : TKisoMotion(std::move(film)) {}

    // True when the particle's time is at or beyond the last frame (which it then shows).
    bool Step(TKisoParticleImages& particle);
    // Some particle has reached the last frame.
    bool ReachedEnd() const { return reached_end_; }

  private:
    bool reached_end_ = false;
};

// One particle: a system-named child of its emitter showing the emitter's frames, moved in whole
// steps of kStepMs by the formula of its motion type. It is never saved.
class TKisoParticleImages : public TKisoCustomImages {
  public:
    explicit TKisoParticleImages(TKisoBaseList* owner) : TKisoCustomImages(owner) {}
    uint8_t Kind() const override { return LT_NONE; }
    bool WantsAutoName() const override { return false; }

    // The formula's starting state; draws from the generator by the type's rule.
    void Start();
    // n whole steps at once.
    void Advance(int32_t n);
    bool Finished() const { return finished_; }
    int32_t Elapsed() const { return elapsed_; }

    TKisoImageList* GetFrameList() override;
    // The emitter's motion, which places the particle while it plays.
    TKisoMotion* GetMotion() const override;
    bool Update() override;
    bool GetProp(uint8_t id, TPropValue& value) const override;

    Extended p[3] = {0, 0, 0};
    uint8_t motion_type = PM_NONE;

  protected:
    bool Repeating() const override { return true; }

  private:
    TKisoParticle* Emitter() const;
    // The end test a motion-driven particle adds for its motion type.
    bool LeftTheParent() const;
    double Real() const;
    // The parent's width and height; 0 without one.
    int32_t ParentWidth() const;
    int32_t ParentHeight() const;
    // The screen rectangle relative to the parent's screen corner.
    TRect LocalRect() const;

    Extended x_accumulator_ = 0, y_accumulator_ = 0;
    Extended amplitude_ = 0, phase_step_ = 0, phase_ = 0, radius_ = 0;
    int32_t base_x_ = 0, base_y_ = 0;
    Extended max_distance_ = 0;
    bool finished_ = false;
    int32_t elapsed_ = 0;
};

// Kind 14: the emitter. It spawns particles at the points and intervals its expressions (or a
// scene's parameter record) give, runs a pre-run of PR_INDEX ms at its start, emits for
// PR_DURATION ms (0: for ever) and then destroys itself once its last particle has ended.
class TKisoParticle : public TKisoControl {
  public:
    // The particles' time step: simulation advances in whole steps, carrying the remainder.
    static constexpr int32_t kStepMs = 16;
    // Particles one emitter keeps alive at most; a spawn beyond it is skipped, so a pre-run or
    // interval out of all proportion cannot take the player's memory and time.
    static constexpr size_t kMaxParticles = 10000;
    // States.
    static constexpr int kStart = 0;
    static constexpr int kEmitting = 1;
    static constexpr int kDraining = 2;

    explicit TKisoParticle(TKisoBaseList* owner);
    ~TKisoParticle() override;
    uint8_t Kind() const override { return LT_PARTICLE; }

    // The creation command's PR_APPEARX, PR_APPEARY and PR_DELAY expressions (nullptr: empty).
    void SetExpressions(const TKisoParser* x, const TKisoParser* y, const TKisoParser* interval);
    void SetParam(std::optional<TKisoParticleParam> param) { param_ = param; }
    const std::optional<TKisoParticleParam>& Param() const { return param_; }
    void Emit(int32_t steps, bool with_emission);

    int State() const { return state_; }
    TKisoImageList& Frames() { return frames_; }
    // The motion of a ".kmt" source, or nullptr.
    TKisoMotionParticle* Motion() const { return motion_.get(); }
    // The living particles, oldest first.
    std::vector<TKisoParticleImages*> Particles() const;
    // The generator's draws as the particles take them; 0 without one.
    int32_t Random(int32_t n) const;
    double RandomReal() const;

    // A particle that leaves the emitter, whoever takes it away, is forgotten and its number
    // handed back.
    void ChildLeaving(TKisoControl& child) override;
    // The particles' shared motion goes while the registry can still be searched.
    void FreeMotions() override;
    bool Update() override;
    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

  private:
    // A particle with the number in its name.
    struct TLiving {
        TKisoParticleImages* particle;
        int32_t number;
    };

    void SetSource(const std::string& source);
    void DestroyParticles();
    // The smallest free number whose name no other component holds.
    int32_t TakeNumber();
    void Spawn(int32_t x, int32_t y, int64_t left);
    // The spawn point and interval of the next particle, drawn or evaluated in that order.
    void NextSpawn(int32_t& x, int32_t& y, int32_t& interval);
    std::optional<int32_t> Evaluate(TKisoParser& expression) const;

    int state_ = kStart;
    std::unique_ptr<TKisoParser> x_expr_, y_expr_, interval_expr_;
    std::optional<TKisoParticleParam> param_;
    std::string source_;
    TKisoImageList frames_;
    std::unique_ptr<TKisoMotionParticle> motion_;
    std::vector<TLiving> living_;
    uint8_t motion_type_ = PM_NONE;
    Extended p_[3] = {0, 0, 0};
    int32_t alpha_ = 255;
    int64_t countdown_ = 0;
    int32_t accumulator_ = 0;
    int32_t pre_run_ = 0;
    bool paused_ = false;
    int32_t duration_ = 0;
    TParticleNumbers numbers_;
};

}  // namespace kiso
