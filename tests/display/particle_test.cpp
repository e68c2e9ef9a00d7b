/*
 * Tests the particle emitter: pre-run, duration and draining, seeded repeatability, each motion
 * formula, spawn expressions, reuse of particle numbers, source changes, and save/load. Every test
 * builds an emitter named "snow" on the shared list from EffectsTest, sets its motion and its
 * three float parameters, then drives it with Frame(ms). Particles are looked up in the list by a
 * name built from the emitter's name and the particle's number. Tests that reseed random_, replace
 * context_.evaluate or clear context_.random change state that the emitter reads while it spawns
 * and moves particles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "display/particle.h"
#include "effects_fixture.h"
#include "expr/compiler.h"
#include "expr/parser.h"

namespace kiso {
namespace {

using testing::EffectsTest;
using testing::GetInt;
using testing::SetInt;
using testing::SetStr;

// Writes a fractional value such as 0.01 to a float property through a TParamFloat, the path
// script floats take; SetInt could only carry whole numbers.
void SetReal(TKisoObject& object, int id, double value) {
    TParamFloat param;
    param.SetFloat(value);
    SetPropertyById(object, id, param);
}

class ParticleTest : public EffectsTest {
  protected:
    // A 640 x 480 emitter at the base's corner.
    TKisoParticle& Emitter(uint8_t motion, double p0, double p1, double p2) {
        // The name "snow" must match the prefix that Particle() searches for.
        auto& emitter = Make<TKisoParticle>(LT_PARTICLE, "snow");
        emitter.SetWidth(640);
        emitter.SetHeight(480);
        // Motion and parameters are set before any frame, so the first spawn already uses them.
        SetInt(emitter, PR_PARTMOTION, motion);
        SetReal(emitter, PR_PARAM1, p0);
        SetReal(emitter, PR_PARAM2, p1);
        SetReal(emitter, PR_PARAM3, p2);
        return emitter;
    }

    // Gives null when no particle holds that number; the duration test relies on this to count
    // spawns by probing upward.
    TKisoParticleImages* Particle(int number) const {
        return dynamic_cast<TKisoParticleImages*>(
            list_->FindComponent("\x01snow\x01" + std::to_string(number)));
    }

    // Every particle's place, by number.
    std::vector<std::pair<int32_t, int32_t>> Places(const TKisoParticle& emitter) const {
        std::vector<std::pair<int32_t, int32_t>> out;
        // Keeps the order of emitter.Particles(), so two runs compare place by place.
        for (const TKisoParticleImages* p : emitter.Particles())
            out.emplace_back(p->Left(), p->Top());
        return out;
    }
};

TEST_F(ParticleTest, PreRunShowsTwoSecondsOfRisingParticlesOnTheFirstFrame) {
    TKisoParticle& emitter = Emitter(PM_FLUFF, 0.01, 0.5, 0.5);
    // Starts the particles at (100, 200) and spawns one every 100 ms, the numbers that the checks
    // below are built from.
    emitter.SetParam(TKisoParticleParam{100, 200, 0, 0, 100, 0});
    // Two seconds of pre-run; the first Frame call simulates them all.
    SetInt(emitter, PR_INDEX, 2000);
    Frame(15);
    // Particle k was born 100 (k + 1) ms into the pre-run and has since moved in whole 16-ms
    // steps: right by 0.5 a step, up by 0.01 t^2. The last two were born at its very end.
    ASSERT_EQ(emitter.Particles().size(), 21u);
    for (int k = 0; k < 21; ++k) {
        const TKisoParticleImages* p = Particle(k);
        ASSERT_NE(p, nullptr) << k;
        const int left_ms = 2000 - 100 * (k + 1);
        // Particles born at or after the end of the pre-run have taken no step and still sit at
        // (100, 200).
        const int steps = left_ms > 0 ? left_ms / 16 : 0;
        // Places are truncated, not rounded, toward zero.
        EXPECT_EQ(p->Left(), static_cast<int32_t>(std::trunc(100 + 0.5 * steps))) << k;
        EXPECT_EQ(p->Top(), 200 - static_cast<int32_t>(std::trunc(0.01 * steps * steps))) << k;
        EXPECT_EQ(p->Elapsed(), steps * 16) << k;
    }
}

TEST_F(ParticleTest, DurationEndsEmissionAndTheEmitterGoesWithItsLastParticle) {
    TKisoParticle& emitter = Emitter(PM_FLUFF, 0.05, 0.0, 0.0);
    emitter.SetParam(TKisoParticleParam{100, 200, 0, 0, 100, 0});
    // Emission stops after 1000 ms; particles already out keep moving.
    SetInt(emitter, PR_DURATION, 1000);
    // The handle outlives the emitter; the reference becomes invalid once the emitter destroys
    // itself, so liveness is checked only through Resolve.
    const int32_t handle = emitter.Handle();
    int spawned = 0;
    int frames = 0;
    // The 400-frame cap stops the loop if the emitter never goes away.
    for (; list_->Resolve(handle) && frames < 400; ++frames) {
        Frame(16);
        for (int n = spawned; Particle(n); ++n)
            spawned = n + 1;
        // Past 1200 ms no new particle is due, but some are still falling, so the emitter must be
        // draining rather than gone.
        if (frames * 16 > 1200 && list_->Resolve(handle)) {
            EXPECT_EQ(emitter.State(), TKisoParticle::kDraining);
        }
    }
    EXPECT_EQ(list_->Resolve(handle), nullptr) << "the emitter destroyed itself";
    // One a 100 ms over the second of emission, no more; 200 - 0.05 t^2 < 0 after 64 steps.
    EXPECT_LE(spawned, 11);
    EXPECT_GE(spawned, 10);
    // Bound: about 63 frames of emission, plus 64 steps for the last particle to pass the top
    // (0.05 × 63² = 198.45 < 200, 0.05 × 64² = 204.8), plus a few frames of slack.
    EXPECT_LT(frames, 64 + 63 + 5);
    // Every particle and the emitter have been released.
    EXPECT_EQ(list_->GetObjectCount(), 0);
}

TEST_F(ParticleTest, SeededRunsRepeatAndOtherSeedsDiffer) {
    // Each run reseeds the shared generator, records every particle's place on every frame and
    // releases its emitter, so the next run starts from an empty list.
    const auto run = [this](uint32_t seed) {
        random_.SetSeed(seed);
        TKisoParticle& emitter = Emitter(PM_STAR, 2.0, 1.05, 0.05);
        emitter.SetParam(TKisoParticleParam{320, 240, 0, 0, 30, 40});
        std::vector<std::pair<int32_t, int32_t>> places;
        for (int i = 0; i < 40; ++i) {
            Frame(15);
            for (const auto& place : Places(emitter))
                places.push_back(place);
        }
        list_->Release(emitter);
        return places;
    };
    const auto first = run(7);
    // Guards against two runs matching only because both produced almost nothing.
    EXPECT_GT(first.size(), 100u);
    EXPECT_EQ(run(7), first);
    EXPECT_NE(run(8), first);
}

TEST_F(ParticleTest, FormulasFromTheirStart) {
    // Without a generator every draw is 0, so the starts are fixed. Each particle starts at
    // (50, 60) in a 640 x 480 emitter and advances once by `steps`, then by `end_steps` a call
    // until it ends.
    context_.random = nullptr;
    struct Case {
        uint8_t motion;
        double p0, p1, p2;
        int steps;
        int32_t left, top;
        int end_steps, end_calls;
    };
    const Case cases[] = {
        // Swaying fall, P0 0: 0.1 a step (1.5 after 15 steps), sideways sin(0.02 * 15) * 3.
        {PM_SNOW, 0, 3, 0, 15, 51, 61, 10000, 1},
        // Radial: phase 0, radius 1.1 grown twice to 4.4 and shown; it ends past the farthest
        // corner, hypot(420, 590).
        {PM_STAR, 1, 2, 0, 3, 54, 60, 8, 1},
        // Swaying rise: right 0.5 a step, up 0.25 t^2.
        {PM_FLUFF, 0.25, 0.5, 0.5, 4, 52, 56, 20, 1},
        // Tornado at phase 0: full size in front, rising by P0 once per call whatever the steps.
        {PM_TWISTER, 3, 40, 0, 5, 50, 57, 100, 20},
        // No formula: over at once.
        {PM_NONE, 0, 0, 0, 1, 50, 60, 1, 0},
    };
    for (const Case& c : cases) {
        // A PM_NONE emitter spawns nothing of its own; it only supplies the 640 × 480 area that
        // decides when a particle has ended.
        TKisoParticle& emitter = Emitter(PM_NONE, 0, 0, 0);
        // The list owns the particle from here; p stays usable while it is registered.
        auto owned = std::make_unique<TKisoParticleImages>(list_.get());
        TKisoParticleImages& p = *owned;
        list_->RegisterObject(std::move(owned));
        p.SetParent(&emitter);
        p.SetLeft(50);
        p.SetTop(60);
        p.motion_type = c.motion;
        p.p[0] = c.p0;
        p.p[1] = c.p1;
        p.p[2] = c.p2;
        // Start comes before the first Advance, so each formula runs from its starting state.
        p.Start();
        p.Advance(c.steps);
        // Widened to int so that failure messages print the motion as a number, not as a
        // character.
        const int motion = c.motion;
        // PM_NONE ends on its first advance, so it has no place to check mid-flight.
        if (c.motion != PM_NONE) {
            EXPECT_EQ(p.Left(), c.left) << motion;
            EXPECT_EQ(p.Top(), c.top) << motion;
            EXPECT_FALSE(p.Finished()) << motion;
        }
        int calls = 0;
        // The 1000-call cap keeps a formula that never ends from hanging the test.
        while (!p.Finished() && calls < 1000) {
            p.Advance(c.end_steps);
            ++calls;
        }
        EXPECT_EQ(calls, c.end_calls) << motion;
        if (c.motion == PM_TWISTER) {
            EXPECT_EQ(p.Priority(), 1000);
        }
        list_->Release(emitter);
    }
}

TEST_F(ParticleTest, SpawnsWhereItsExpressionsSayInTheirOrder) {
    // The interval is asked first, then x, then y.
    std::vector<int32_t> answers = {40, 111, 222, 40, 333, 444};
    size_t asked = 0;
    // Every expression is evaluated through this hook, so the compiled texts matter only as
    // distinct parsers; the order of calls picks the answers.
    context_.evaluate = [&](TKisoParser&) -> std::optional<int32_t> {
        return asked < answers.size() ? answers[asked++] : 1000;
    };
    TKisoParser x, y, interval;
    CompileExpression("1", x);
    CompileExpression("2", y);
    CompileExpression("3", interval);
    TKisoParticle& emitter = Emitter(PM_FLUFF, 0, 0, 0);
    // The third argument is the spawn interval; the first spawn reads it before x and y.
    emitter.SetExpressions(&x, &y, &interval);
    for (int i = 0; i < 4; ++i)
        Frame(16);  // 0, 16, 32, 48 ms: the second spawn is due at 40
    ASSERT_NE(Particle(1), nullptr);
    EXPECT_EQ(Particle(0)->Left(), 111);
    EXPECT_EQ(Particle(0)->Top(), 222);
    EXPECT_EQ(Particle(1)->Left(), 333);
    EXPECT_EQ(Particle(1)->Top(), 444);
}

TEST_F(ParticleTest, FreedNumbersAreTakenAgainSmallestFirst) {
    TKisoParticle& emitter = Emitter(PM_FLUFF, 0.0, 0.0, 0.0);
    // One spawn per 16-ms frame, and zero parameters keep the particles in place.
    emitter.SetParam(TKisoParticleParam{10, 10, 0, 0, 16, 0});
    for (int i = 0; i < 5; ++i)
        Frame(16);
    ASSERT_NE(Particle(4), nullptr);
    // Frees numbers 1 and 3 while 0, 2 and 4 stay alive.
    list_->Release(*Particle(1));
    list_->Release(*Particle(3));
    // Two frames give two spawns, which take 1 and then 3 instead of 5 and 6.
    Frame(16);
    Frame(16);
    EXPECT_NE(Particle(1), nullptr);
    EXPECT_NE(Particle(3), nullptr);
    EXPECT_EQ(emitter.Particles().size(), 5u);
    EXPECT_EQ(Particle(5), nullptr);
}

TEST_F(ParticleTest, SourceChangeClearsTheParticlesAndRestarts) {
    // A 4 × 6 picture in the fixture's file table for the emitter to load.
    files_["flake.brm"] = testing::CellStrip({0xFFFFFF}, 4, 6);
    TKisoParticle& emitter = Emitter(PM_SNOW, 1, 0, 0);
    emitter.SetParam(TKisoParticleParam{10, 10, 0, 0, 50, 0});
    SetStr(emitter, PR_SOURCE, "flake.brm");
    for (int i = 0; i < 10; ++i)
        Frame(16);
    ASSERT_FALSE(emitter.Particles().empty());
    const TKisoParticleImages& first = *emitter.Particles().front();
    // The particle takes the picture's width.
    EXPECT_EQ(first.Width(), 4);
    TPropValue offset;
    first.GetProp(PR_OFFSETX, offset);
    EXPECT_EQ(offset.i, 2) << "anchored at the centre";
    // An empty source releases every particle and puts the emitter back at its start; only the
    // emitter remains in the list.
    SetStr(emitter, PR_SOURCE, "");
    EXPECT_TRUE(emitter.Particles().empty());
    EXPECT_EQ(emitter.State(), TKisoParticle::kStart);
    EXPECT_EQ(list_->GetObjectCount(), 1);
}

TEST_F(ParticleTest, SaveLoadSaveRestartsAndEveryGate) {
    // Fractional and negative parameters check that floats survive the save exactly, compared at
    // 508.
    TKisoParticle& emitter = Emitter(PM_SNOW, 0.1, 1.0 / 3, -2.5);
    TKisoParser x, y;
    CompileExpression("320", x);
    CompileExpression("Random(640)", y);
    // No interval expression; a null parser is allowed and saved as well.
    emitter.SetExpressions(&x, &y, nullptr);
    SetInt(emitter, PR_INDEX, 500);
    SetInt(emitter, PR_DURATION, 3000);
    SetInt(emitter, PR_ALPHA, 128);
    SetStr(emitter, PR_ONIDLE, "idle");
    Frame(16);
    ASSERT_FALSE(emitter.Particles().empty());
    const std::string bytes = Save(emitter);
    auto& copy = dynamic_cast<TKisoParticle&>(Load(LT_PARTICLE, bytes, 138));
    // Loading at version 138 and saving again must give the same bytes.
    EXPECT_EQ(Save(copy), bytes);
    // Particles are not saved; the copy begins emitting again.
    EXPECT_EQ(copy.State(), TKisoParticle::kStart) << "loading starts the emitter again";
    EXPECT_TRUE(copy.Particles().empty());
    for (int id : {PR_PARAM1, PR_PARAM2, PR_PARAM3})
        EXPECT_EQ(GetPropertyById(copy, id).f, GetPropertyById(emitter, id).f) << id;

    // Before 104 the block ends after the alpha.
    for (int32_t version : {103, 104}) {
        test::Bytes b;
        // The shared control part of the block, under the name "old", 640 × 480, at the old
        // version.
        testing::PutControlBlock(b, "old", 640, 480, version);
        std::string empty;
        TByteWriter none(empty);
        // Saving a default parser gives an empty compiled expression, written three times for x, y
        // and interval.
        TKisoParser().WriteCompiled(none);
        for (int i = 0; i < 3; ++i)
            b.out += empty;
        b.Str("").U8(PM_STAR);
        // Zero bytes fill the fields between the motion byte and the alpha.
        b.out.append(30, '\0');
        b.I32(200);
        // Version 104 adds the index, the idle handler, one byte and the duration.
        if (version > 103) b.I32(1000).Str("idle").U8(1).I32(5000);
        auto& old = dynamic_cast<TKisoParticle&>(Load(LT_PARTICLE, b.out, version));
        EXPECT_EQ(GetInt(old, PR_PARTMOTION), PM_STAR);
        EXPECT_EQ(GetInt(old, PR_ALPHA), 200);
        // Blocks older than 104 leave index and duration at 0.
        EXPECT_EQ(GetInt(old, PR_INDEX), version > 103 ? 1000 : 0);
        EXPECT_EQ(GetInt(old, PR_DURATION), version > 103 ? 5000 : 0);
    }
}

}  // namespace
}  // namespace kiso
