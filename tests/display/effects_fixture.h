#pragma once

// What the tests of particles, fires and waves share: the controls' base list with the scripts'
// generator attached, seeded.
#include "base/rands.h"
#include "controls_fixture.h"

namespace kiso::testing {

class EffectsTest : public ControlsTest {
  protected:
    EffectsTest() {
        random_.SetSeed(1234);
        context_.random = &random_;
    }

    TScriptRandom random_;
};

}  // namespace kiso::testing
