// Every transition's step at half time on a 1280 x 720 32-bit frame, against the read-modify-
// write ceiling of the frame (read a source and the frame, write the frame) in the same run.
// Each iteration steps at T/2 or T/2 + 6 %, in turn, so that the mask kinds recompose every time
// rather than find their level unchanged. The rule image of kind 19 is a gradient, so its mask is
// soft everywhere at half time; without one it would be a plain copy.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pictures.h"
#include "render/brimwriter.h"
#include "render/dibx.h"
#include "wipes/wipes.h"

namespace {

using kiso::TDIBX;

constexpr int kW = 1280, kH = 720;
constexpr int32_t kDuration = 1000;

using kiso::bench::Paint;

std::string GradientRule() {
    auto frame = std::make_unique<kiso::TBrimFrame>();
    frame->picture = std::make_unique<TDIBX>(kW, kH, 32);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x)
            frame->picture->SetPixel(x, y, static_cast<uint32_t>(x * 255 / (kW - 1)) * 0x010101);
    }
    kiso::TBrimFrameList list;
    list.AddFrame(std::move(frame));
    return kiso::WriteBrim(list);
}

constexpr std::array<const char*, 38> kNames = {
    "Fade",   "BlindH",    "BlindV",     "CurtainH",  "CurtainV",  "ScrollH",     "ScrollV",
    "Grid",   "GridH",     "GridV",      "Dither",    "White",     "Black",       "Flash",
    "Mosaic", "SudareH",   "SudareV",    "Spot",      "Shadow",    "ShadowWhite", "ShadowBlack",
    "Small",  "Big",       "Ripple",     "BlurWhite", "BlurBlack", "TwistH",      "TwistV",
    "Crack",  "Zoomin",    "Clockhand",  "RubberH",   "RubberV",   "Fan",         "WFan",
    "Circle", "BlockCoil", "BlockRandom"};

void WipeStep(benchmark::State& state, int kind) {
    TDIBX frame(kW, kH, 32), old_picture(kW, kH, 32), new_picture(kW, kH, 32);
    Paint(old_picture, 1);
    Paint(new_picture, 2);
    frame.Assign(old_picture);
    const std::string rule = GradientRule();
    kiso::TScriptRandom random;
    kiso::TWipeEnvironment environment;
    environment.read_file = [&rule](std::string_view) { return rule; };
    environment.random = &random;
    auto wipe = kiso::CreateWipe(kind, frame, old_picture, new_picture, environment);
    wipe->SetDuration(kDuration);
    wipe->SetRuleName("gradient.brm");
    wipe->Prepare();
    // The first step does what a transition does once (the blurred copies).
    wipe->SetElapsed(kDuration / 2);
    wipe->Step();
    int turn = 0;
    for (auto _ : state) {
        wipe->SetElapsed(kDuration / 2 + (turn++ % 2) * kDuration * 6 / 100);
        wipe->Step();
        benchmark::DoNotOptimize(frame.LockPixels(0, 0));
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

// The ceiling: read a source and the frame, write the frame.
void RmwLoop(benchmark::State& state) {
    std::vector<uint32_t> d(static_cast<size_t>(kW * kH), 0x123456), s(d.size(), 0x654321);
    for (auto _ : state) {
        for (size_t i = 0; i < d.size(); ++i)
            d[i] = ((d[i] >> 1) & 0x7F7F7F) + ((s[i] >> 1) & 0x7F7F7F);
        benchmark::DoNotOptimize(d.data());
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

const bool kRegistered = [] {
    benchmark::RegisterBenchmark("Wipe1280x720_baseline_rmw_loop", RmwLoop);
    for (int kind = 1; kind <= 38; ++kind) {
        const std::string number = (kind < 10 ? "0" : "") + std::to_string(kind);
        benchmark::RegisterBenchmark(
            ("Wipe1280x720_" + number + "_" + kNames[static_cast<size_t>(kind - 1)]).c_str(),
            WipeStep, kind);
    }
    return true;
}();

}  // namespace
