// The effects' hot paths: 5,000 live snow particles at 1280 x 720 advanced and drawn, against
// drawing the same 5,000 pictures at the same places without the particle logic; one step of a
// 640 x 480 fire, against a pass that sums the same four neighbours without tables; and taking
// the free number of a new particle's name among n living ones, against trying the names from 0
// upwards in the registry.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/rands.h"
#include "display/baselist.h"
#include "display/fire.h"
#include "display/imagecontext.h"
#include "display/images.h"
#include "display/particle.h"
#include "expr/values.h"
#include "render/brimwriter.h"

namespace {

using namespace kiso;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kParticles = 5000;
constexpr uint32_t kBackground = 0x102040;

// A soft 8 x 8 flake: white through an alpha channel that fades to the edges.
std::string Flake() {
    TBrimFrameList list;
    auto frame = std::make_unique<TBrimFrame>();
    frame->delay = 100;
    frame->picture = std::make_unique<TDIBX>(8, 8, 32);
    frame->picture->Fill(0xF0F0FF);
    frame->alpha = std::make_unique<TDIBX>(8, 8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            frame->alpha->SetPixel(
                x, y,
                static_cast<uint32_t>(255 - 30 * (std::abs(2 * x - 7) + std::abs(2 * y - 7)) / 2));
    list.AddFrame(std::move(frame));
    return WriteBrim(list);
}

void Set(TKisoObject& object, uint8_t id, int32_t value) {
    TParamInt param;
    param.SetInt(value);
    SetPropertyById(object, id, param);
}

void SetReal(TKisoObject& object, uint8_t id, double value) {
    TParamFloat param;
    param.SetFloat(value);
    SetPropertyById(object, id, param);
}

// The screen with a snow emitter over it holding 5,000 particles after its pre-run; it emits no
// more, and its particles fall too slowly to leave while the benchmark runs.
struct Snow {
    TBrimMan cache{[](std::string_view) { return Flake(); }, 0};
    TScriptRandom random;
    TImageContext context;
    TDIBX frame{kWidth, kHeight, 32};
    std::unique_ptr<TKisoBaseList> list = std::make_unique<TKisoBaseList>();
    TKisoParticle* emitter = nullptr;

    Snow() {
        context.cache = &cache;
        context.random = &random;
        context.frame_elapsed_ms = 16;
        TImageContext::Attach(list.get(), &context);
        list->SetSize(kWidth, kHeight);
        list->SetFrameSurface(&frame);
        list->ActiveBase().SetColor(kBackground);
        emitter = static_cast<TKisoParticle*>(list->CreateComponent(LT_PARTICLE));
        emitter->SetParent(&list->ActiveBase());
        emitter->SetWidth(kWidth);
        emitter->SetHeight(kHeight);
        emitter->SetParam(TKisoParticleParam{0, 0, kWidth, kHeight, 2, 0});
        TParamStr source;
        source.SetStr("flake.brm");
        SetPropertyById(*emitter, PR_SOURCE, source);
        Set(*emitter, PR_PARTMOTION, PM_SNOW);
        SetReal(*emitter, PR_PARAM1, 0.0005);
        SetReal(*emitter, PR_PARAM2, 6);
        SetReal(*emitter, PR_PARAM3, 12);
        Set(*emitter, PR_ALPHA, 220);
        Set(*emitter, PR_INDEX, kParticles * 2);
        Set(*emitter, PR_DURATION, 1);
        list->Update();  // the pre-run
        list->Update();  // one more spawn, and the duration is over
    }
    ~Snow() { list.reset(); }
};

void Particles_update_draw_5000(benchmark::State& state) {
    Snow snow;
    for (auto _ : state) {
        snow.list->Update();
        snow.list->ActiveBase().InvalidateAll();
        snow.list->Draw();
        snow.list->ClearDirty();
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = static_cast<double>(snow.emitter->Particles().size());
}

void Particles_baseline_draw_5000(benchmark::State& state) {
    Snow snow;
    struct Place {
        int32_t x, y;
    };
    std::vector<Place> places;
    for (const TKisoParticleImages* p : snow.emitter->Particles()) {
        const TRect r = p->GetScreenRect();
        places.push_back({r.Left, r.Top});
    }
    const TBrimItemFrame& flake = snow.emitter->Frames().Item()->Frame(0);
    TDIBX frame(kWidth, kHeight, 32);
    const TRect whole{0, 0, 8, 8};
    for (auto _ : state) {
        frame.Fill(kBackground);
        for (const Place& place : places)
            DrawByAlpha(frame, place.x, place.y, *flake.picture, whole, flake.alpha_map.get(),
                        false, false, 220);
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = static_cast<double>(places.size());
}

struct FireScreen {
    TScriptRandom random;
    TImageContext context;
    TKisoBaseList list;
    TKisoFire* fire = nullptr;

    FireScreen() {
        context.random = &random;
        TImageContext::Attach(&list, &context);
        list.SetSize(640, 480);
        fire = static_cast<TKisoFire*>(list.CreateComponent(LT_FIRE));
        Set(*fire, PR_ORIGWIDTH, 640);
        Set(*fire, PR_ORIGHEIGHT, 480);
        Set(*fire, PR_POWER, 60);
        list.Update();  // the buffer
        for (int i = 0; i < 100; ++i)
            fire->FireStep();
    }
};

void FireStep_640x480(benchmark::State& state) {
    FireScreen screen;
    for (auto _ : state) {
        screen.fire->FireStep();
        benchmark::ClobberMemory();
    }
}

void FireStep_baseline_neighbour_sum(benchmark::State& state) {
    constexpr int W = 640, H = 480;
    std::vector<uint8_t> buffer(W * H, 16);
    for (size_t i = W * (H - 4); i < buffer.size(); ++i)
        buffer[i] = 254;
    for (auto _ : state) {
        for (int y = 0; y < H - 2; ++y) {
            uint8_t* row = buffer.data() + y * W;
            for (int x = 1; x < W - 1; ++x)
                row[x] = static_cast<uint8_t>(
                    (row[W + x - 1] + row[W + x + 1] + row[x] + row[2 * W + x]) >> 2);
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
}

// n numbers in use; each iteration hands one back and takes the smallest free one again.
void ParticleName_free_number(benchmark::State& state) {
    TParticleNumbers numbers;
    const auto n = static_cast<int32_t>(state.range(0));
    for (int32_t i = 0; i < n; ++i)
        numbers.Take();
    int32_t k = 0;
    for (auto _ : state) {
        numbers.Give(k);
        benchmark::DoNotOptimize(numbers.Take());
        k = (k + 7919) % n;
    }
}

// The names tried from 0 upwards against the registry, which holds n particles with the
// numbers below the one freed.
void ParticleName_baseline_try_names(benchmark::State& state) {
    TKisoBaseList list;
    const auto n = static_cast<int32_t>(state.range(0));
    const std::string stem = "\x01snow\x01";
    for (int32_t i = 0; i < n; ++i)
        list.CreateComponent(LT_BOX)->SetName(stem + std::to_string(i));
    for (auto _ : state) {
        int32_t number = 0;
        while (list.FindComponent(stem + std::to_string(number)))
            ++number;
        benchmark::DoNotOptimize(number);
    }
}

}  // namespace

BENCHMARK(Particles_baseline_draw_5000)->Unit(benchmark::kMillisecond);
BENCHMARK(Particles_update_draw_5000)->Unit(benchmark::kMillisecond);
BENCHMARK(FireStep_baseline_neighbour_sum)->Unit(benchmark::kMicrosecond);
BENCHMARK(FireStep_640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(ParticleName_baseline_try_names)->RangeMultiplier(4)->Range(256, 16384);
BENCHMARK(ParticleName_free_number)->RangeMultiplier(4)->Range(256, 16384);
