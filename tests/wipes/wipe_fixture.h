#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "render/dibx.h"
#include "wipes/wipes.h"

namespace kiso::test {

// The three surfaces a transition works on, the frame showing the old picture as it does when a
// transition starts.
struct WipeSurfaces {
    TDIBX frame, old_picture, new_picture;

    WipeSurfaces(int w, int h, int bits)
        : frame(w, h, bits), old_picture(w, h, bits), new_picture(w, h, bits) {}

    void Fill(uint32_t old_colour, uint32_t new_colour) {
        old_picture.Fill(old_picture.ColorToPixel(static_cast<int32_t>(old_colour)));
        new_picture.Fill(new_picture.ColorToPixel(static_cast<int32_t>(new_colour)));
        frame.Assign(old_picture);
    }

    void FillRandom(uint32_t seed) {
        std::mt19937 rng(seed);
        const uint32_t bits = frame.PixelFormat().ColorBits();
        for (TDIBX* s : {&old_picture, &new_picture}) {
            for (int y = 0; y < s->Height(); ++y) {
                for (int x = 0; x < s->Width(); ++x)
                    s->SetPixel(x, y, static_cast<uint32_t>(rng()) & bits);
            }
        }
        frame.Assign(old_picture);
    }

    // A wipe set up as the player sets one up: the catalogue's parameters, duration, reverse.
    std::unique_ptr<TCustomWipe> Create(int kind, int32_t duration, bool reverse = false,
                                        const TWipeEnvironment& environment = {}) {
        auto wipe = CreateWipe(kind, frame, old_picture, new_picture, environment);
        if (wipe) {
            wipe->SetDuration(duration);
            wipe->SetReverse(reverse);
        }
        return wipe;
    }
};

// Sets the elapsed time and steps; whether the step reported done.
inline bool StepAt(TCustomWipe& wipe, int32_t t) {
    wipe.SetElapsed(t);
    return wipe.Step();
}

}  // namespace kiso::test
