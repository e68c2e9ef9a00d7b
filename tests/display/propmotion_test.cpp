// Property motions: the three curves, the first and last updates, the target's lookup and loss,
// and the save block.
#include "display/propmotion.h"

#include <gtest/gtest.h>

#include <map>

#include "display/baselist.h"
#include "display/imagecontext.h"
#include "display_helpers.h"
#include "support/le_bytes.h"

namespace kiso {
namespace {

using testing::GetInt;
using testing::NewBox;
using testing::SetInt;

constexpr int32_t kFrame = 15;

class PropMotionTest : public ::testing::Test {
  protected:
    PropMotionTest() {
        context_.frame_elapsed_ms = kFrame;
        TImageContext::Attach(&list_, &context_);
        list_.SetSize(64, 48);
    }

    TKisoPropMotion& NewMotion(const std::string& target, uint8_t id, Extended end,
                               int32_t duration, uint8_t type = MT_NORMAL) {
        auto& motion = static_cast<TKisoPropMotion&>(*list_.CreateComponent(LT_PROPMOTION));
        motion.SetTargetName(target);
        motion.SetPropertyId(id);
        motion.SetEndValue(end);
        motion.SetDuration(duration);
        motion.SetMotionType(type);
        return motion;
    }

    // A particle keeps its parameters as floats: the values arrive unrounded.
    TKisoObject& FloatTarget(Extended start) {
        TKisoObject& particle = *list_.CreateComponent(LT_PARTICLE);
        particle.SetName("p");
        TParamFloat value;
        value.SetFloat(start);
        SetPropertyById(particle, PR_PARAM1, value);
        return particle;
    }

    // The property after each update, until the motion is gone (at most `limit` updates).
    std::vector<Extended> Run(const TKisoObject& target, uint8_t id, int32_t handle,
                              int limit = 100) {
        std::vector<Extended> values;
        for (int i = 0; i < limit && list_.Resolve(handle); ++i) {
            list_.Update();
            const TPropValue v = GetPropertyById(target, id);
            values.push_back(v.type == TPropType::Float ? v.f : v.i);
        }
        return values;
    }

    TImageContext context_;
    TKisoBaseList list_;
};

// From 10 to 250 over 1000 ms: the start at the first update, the curve in between, and the end
// at the update whose elapsed time reached 999 ms, after which the motion is gone.
TEST_F(PropMotionTest, TheThreeCurvesEndAtTheSameUpdate) {
    struct Case {
        uint8_t type;
        Extended at15, at495, at990;
    };
    const Case cases[] = {
        {MT_NORMAL, 13.6L, 128.8L, 247.6L},
        {MT_INC, 10.075794572008022L, 79.23143746977152L, 246.60719295087213L},
        {MT_DEC, 15.654343560066437L, 178.36754218500536L, 249.97039179559854L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        TKisoObject& target = FloatTarget(10);
        const int32_t handle = NewMotion("p", PR_PARAM1, 250, 1000, c.type).Handle();
        const std::vector<Extended> values = Run(target, PR_PARAM1, handle);
        ASSERT_EQ(values.size(), 68u);  // elapsed 0, 15, ..., 1005
        EXPECT_EQ(values[0], 10);
        EXPECT_NEAR(values[1], c.at15, 1e-9);
        EXPECT_NEAR(values[33], c.at495, 1e-9);
        EXPECT_NEAR(values[66], c.at990, 1e-9);
        EXPECT_EQ(values[67], 250);
        list_.Release(target);
    }
}

// An integer property takes the value truncated, towards zero.
TEST_F(PropMotionTest, IntegerTargetsTruncate) {
    TKisoControl& box = NewBox(list_, "box", &list_.Base(0));
    const int32_t handle = NewMotion("box", PR_LEFT, -100, 1000).Handle();
    const std::vector<Extended> values = Run(box, PR_LEFT, handle);
    ASSERT_GE(values.size(), 3u);
    EXPECT_EQ(values[1], -1);  // -1.5
    EXPECT_EQ(values[2], -3);  // -3.0
    EXPECT_EQ(values.back(), -100);
}

TEST_F(PropMotionTest, WithoutDurationTheStartThenTheEnd) {
    TKisoControl& box = NewBox(list_, "box", &list_.Base(0), 7);
    const int32_t handle = NewMotion("box", PR_LEFT, 40, 0).Handle();
    EXPECT_EQ(Run(box, PR_LEFT, handle), (std::vector<Extended>{7, 40}));
}

TEST_F(PropMotionTest, MotionsWithNothingToMoveGoAway) {
    TKisoControl& box = NewBox(list_, "box", &list_.Base(0), 7);
    struct Case {
        const char* target;
        int id;
    };
    for (const Case& c : {Case{"nobody", PR_LEFT}, Case{"box", 255}, Case{"box", 92}}) {
        SCOPED_TRACE(std::string(c.target) + " " + std::to_string(c.id));
        const int32_t handle = NewMotion(c.target, static_cast<uint8_t>(c.id), 40, 100).Handle();
        list_.Update();
        EXPECT_EQ(list_.Resolve(handle), nullptr);
        EXPECT_EQ(GetInt(box, PR_LEFT), 7);
    }
    // A target released on the way ends the motion; another component taking its name later
    // does not become the target.
    const int32_t handle = NewMotion("box", PR_LEFT, 40, 1000).Handle();
    list_.Update();
    list_.Release(box);
    TKisoControl& other = NewBox(list_, "box", &list_.Base(0), 3);
    list_.Update();
    EXPECT_EQ(list_.Resolve(handle), nullptr);
    EXPECT_EQ(GetInt(other, PR_LEFT), 3);
}

TEST_F(PropMotionTest, APausedMotionWaits) {
    TKisoControl& box = NewBox(list_, "box", &list_.Base(0));
    TKisoPropMotion& motion = NewMotion("box", PR_LEFT, 100, 100);
    SetInt(motion, PR_PAUSED, 1);
    EXPECT_EQ(GetInt(motion, PR_PAUSED), 1);
    list_.Update();
    list_.Update();
    SetInt(motion, PR_PAUSED, 0);
    list_.Update();
    list_.Update();
    EXPECT_EQ(GetInt(box, PR_LEFT), 15);
}

std::string Block(const std::string& target, int32_t version, int32_t elapsed) {
    test::Bytes b;
    b.Str("m").I32(0);
    if (version > 103) b.I32(0);
    if (version >= 120) b.Str("");
    b.Str(target).I32(PR_LEFT);
    TByteWriter(b.out).WriteExtended(100);
    b.I32(1000).I32(MT_NORMAL);
    TByteWriter(b.out).WriteExtended(20);
    b.I32(elapsed);
    if (version > 125) b.U8(1);
    return b.out;
}

// Loaded part of the way, a motion goes on from its saved start; loaded at the start, it reads
// the start again from the target. The pause is stored from version 126 on.
TEST_F(PropMotionTest, LoadingKeepsTheStartOfAMotionUnderWay) {
    struct Case {
        int32_t version, elapsed;
        bool paused;
        int32_t left;
    };
    for (const Case& c :
         {Case{125, 500, false, 60}, Case{126, 500, true, 60}, Case{138, 0, true, 50}}) {
        SCOPED_TRACE(c.version);
        TKisoBaseList list;
        TImageContext::Attach(&list, &context_);
        list.SetSize(64, 48);
        TKisoControl& box = NewBox(list, "box", &list.Base(0), 50);
        TKisoObject& motion = *list.CreateComponent(LT_PROPMOTION);
        const std::string block = Block("box", c.version, c.elapsed);
        TByteReader in(block, "save");
        motion.LoadFromStream(in, c.version);
        EXPECT_EQ(in.Remaining(), 0u);
        EXPECT_EQ(GetInt(motion, PR_PAUSED), c.paused ? 1 : 0);
        SetInt(motion, PR_PAUSED, 0);
        list.Update();
        EXPECT_EQ(GetInt(box, PR_LEFT), c.left);
    }
}

// The target's name as it is now; before the first update the name the motion was given; none
// once the target is gone.
TEST_F(PropMotionTest, TheSavedTargetName) {
    auto saved_target = [](const TKisoObject& motion) {
        std::string bytes;
        TByteWriter out(bytes);
        motion.SaveToStream(out);
        TByteReader in(bytes, "save");
        in.ReadString();
        in.Skip(4 + 4 + 4);
        return in.ReadString();
    };
    TKisoControl& box = NewBox(list_, "box", &list_.Base(0));
    TKisoPropMotion& motion = NewMotion("box", PR_LEFT, 100, 1000);
    EXPECT_EQ(saved_target(motion), "box");
    list_.Update();
    box.SetName("renamed");
    EXPECT_EQ(saved_target(motion), "renamed");
    list_.Release(box);
    EXPECT_EQ(saved_target(motion), "");
}

}  // namespace
}  // namespace kiso
