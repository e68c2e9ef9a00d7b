#include "app/engine.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kiso {
namespace {

class EngineTest : public ::testing::Test {
  protected:
    std::unique_ptr<TEngine> MakeEngine() {
        TEngineEnvironment environment;
        environment.pc_clock = &clock_;
        environment.wall_clock = &wall_clock_;
        environment.media_roots = std::make_unique<platform::TFixedMediaRoots>();
        environment.paths = {dir_.path().string()};
        return std::make_unique<TEngine>(std::move(environment));
    }

    int32_t Variable(TEngine& engine, const char* name) {
        return engine.ParamMan().Find(name)->GetInt();
    }

    test::TempDir dir_;
    platform::TManualClock clock_;
    platform::TFixedWallClock wall_clock_;
};

TEST_F(EngineTest, ClockCountsFramesAndDropsStalls) {
    auto engine = MakeEngine();
    for (int i = 0; i < 200; ++i)
        engine->Advance(15);
    EXPECT_EQ(Variable(*engine, "@TickCount"), 3000);

    // A gap of 300 ms or more is not a frame at all; 299 still is.
    for (uint32_t delta : {15u, 300u, 15u, 299u, 100000u})
        engine->Advance(delta);
    EXPECT_EQ(Variable(*engine, "@TickCount"), 3000 + 15 + 15 + 299);
    EXPECT_EQ(engine->FrameDelta(), 299);
}

}  // namespace
}  // namespace kiso
