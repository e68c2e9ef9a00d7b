// Showing a frame of a cinema film of 500 box tracks, each moving, resizing and changing colour
// and alpha, against the same property writes (the same values, worked out beforehand) made
// straight on the same 500 boxes.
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

// The frames both benchmarks go through, over and over.
constexpr int32_t kFrames = 240;

void BM_FilmSeek(benchmark::State& state) {
    Film f;
    int32_t t = 1;
    for (auto _ : state) {
        f.film.Seek(t);
        t = t % (kFrames - 1) + 1;
    }
    state.SetItemsProcessed(state.iterations() * kTracks);
}
BENCHMARK(BM_FilmSeek);

// The same writes with the same values, worked out beforehand and made straight on the boxes.
void BM_FilmSeek_baseline(benchmark::State& state) {
    Film f;
    std::vector<TKisoObject*> boxes;
    for (const auto& track : f.film.Tracks())
        boxes.push_back(f.list.Resolve(track->ComponentHandle));
    // writes[t][i]: what track i writes at frame t.
    std::vector<std::vector<std::vector<TFrameProp>>> writes(static_cast<size_t>(kFrames));
    TFrameProps props;
    for (int32_t t = 1; t < kFrames; ++t) {
        for (size_t i = 0; i < boxes.size(); ++i) {
            f.film.TrackFrame(i, t, props);
            writes[static_cast<size_t>(t)].push_back(props.Items());
        }
    }
    TPropValue value;
    int32_t t = 1;
    for (auto _ : state) {
        const auto& frame = writes[static_cast<size_t>(t)];
        for (size_t i = 0; i < boxes.size(); ++i) {
            TKisoObject& box = *boxes[i];
            for (const TFrameProp& p : frame[i]) {
                if (p.id == PR_PRIORITY) {
                    if (box.Priority() != p.i) box.SetPriority(p.i);
                    continue;
                }
                value.type = PropInfo(p.id).type;
                value.i = p.i;
                box.SetProp(p.id, value);
            }
        }
        t = t % (kFrames - 1) + 1;
    }
    state.SetItemsProcessed(state.iterations() * kTracks);
}
BENCHMARK(BM_FilmSeek_baseline);

}  // namespace
