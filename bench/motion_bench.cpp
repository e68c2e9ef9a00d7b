// Showing a frame of a cinema film of 500 box tracks, each moving, resizing and changing colour
// and alpha, against the same property writes made straight on the same 500 boxes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "display/baselist.h"
#include "display/props.h"
#include "motion/filmmanager.h"
#include "motion/rectframes.h"

namespace {

using namespace kiso;

constexpr int kTracks = 500;
constexpr int32_t kLength = 1000;

struct Film {
    TKisoBaseList list;
    TFilmManager film;

    Film() {
        list.SetSize(640, 480);
        film.SetBaseList(&list, "film");
        for (int i = 0; i < kTracks; ++i) {
            auto box = std::make_unique<TBoxFrameList>();
            box->Length = kLength;
            box->StartValues = {i % 600, i % 400, 10, 10};
            box->EndValues = {600 - i % 600, 400 - i % 400, 40, 30};
            box->EaseX = static_cast<uint8_t>(i % 3);
            box->StartColor = 0x0000FF;
            box->EndColor = 0xFF0000;
            box->StartAlpha = 0;
            box->EndAlpha = 64;
            box->Layer = i;
            film.AddTrack(std::move(box));
        }
        film.Resolve();
        film.Seek(0);
    }
};

void BM_FilmSeek(benchmark::State& state) {
    Film f;
    int32_t t = 1;
    for (auto _ : state) {
        f.film.Seek(t);
        t = t % (kLength - 1) + 1;
    }
    state.SetItemsProcessed(state.iterations() * kTracks);
}
BENCHMARK(BM_FilmSeek);

// The same writes a seek makes (15 properties a box), their values made by plain arithmetic.
void BM_FilmSeek_baseline(benchmark::State& state) {
    Film f;
    std::vector<TKisoObject*> boxes;
    for (const auto& track : f.film.Tracks())
        boxes.push_back(f.list.Resolve(track->ComponentHandle));
    TPropValue value;
    int32_t t = 1;
    const uint8_t ids[] = {PR_FLIPH,    PR_FLIPV,   PR_LEFT,      PR_TOP,         PR_WIDTH,
                           PR_HEIGHT,   PR_ALPHA,   PR_COLOR,     PR_BORDERWIDTH, PR_BORDERCOLOR,
                           PR_CLIPLEFT, PR_CLIPTOP, PR_CLIPWIDTH, PR_CLIPHEIGHT};
    for (auto _ : state) {
        for (size_t i = 0; i < boxes.size(); ++i) {
            TKisoObject& box = *boxes[i];
            if (box.Priority() != static_cast<int32_t>(i)) box.SetPriority(static_cast<int32_t>(i));
            for (const uint8_t id : ids) {
                value.type = PropInfo(id).type;
                value.i =
                    id == PR_FLIPH || id == PR_FLIPV ? 0 : (t + static_cast<int32_t>(i)) % 300;
                box.SetProp(id, value);
            }
        }
        t = t % (kLength - 1) + 1;
    }
    state.SetItemsProcessed(state.iterations() * kTracks);
}
BENCHMARK(BM_FilmSeek_baseline);

}  // namespace
