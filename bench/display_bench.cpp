// The display components' hot paths. A draw pass of 30 full-screen pictures blended at half
// opacity over a 1280 x 720 frame, through the base list's dirty-rectangle drawing, against 30
// read-modify-write passes over the frame (the bandwidth the blends cannot beat). And 10,000
// property writes addressed by component name among 2,000 components, against the same number
// of lookups in a std::unordered_map.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "display/baselist.h"
#include "expr/values.h"
#include "render/dibx.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kLayers = 30;

// A control that blends a picture of its own over whatever lies below it.
class TBlendedPicture : public kiso::TKisoControl {
  public:
    // Keeps only a reference to its picture, which must outlive it. In AlphaLayers_draw_pass the
    // picture is declared before the layers, so it is destroyed after them.
    TBlendedPicture(kiso::TKisoBaseList* owner, const kiso::TDIBX& picture)
        : TKisoControl(owner), picture_(picture) {}

  protected:
    // Ignores the rectangle it is given and blends the whole picture at the control's screen
    // position with opacity 128 of 255.
    void DrawSelf(kiso::TCustomDIBX& surface, const kiso::TRect&) override {
        surface.DrawAlpha(GetScreenLeft(), GetScreenTop(), picture_,
                          {0, 0, picture_.Width(), picture_.Height()}, false, false, false, 128);
    }

  private:
    const kiso::TDIBX& picture_;
};

// Writes each row through the pointer LockPixels returns, as 32-bit pixels with the top byte
// cleared. The value depends only on x + seed, so every row holds the same pattern.
void FillPicture(kiso::TDIBX& s, uint32_t seed) {
    for (int y = 0; y < s.Height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(s.LockPixels(0, y));
        for (int x = 0; x < s.Width(); ++x)
            row[x] = (static_cast<uint32_t>(x + seed) * 2654435761u) & 0x00FFFFFF;
    }
}

void AlphaLayers_draw_pass(benchmark::State& state) {
    kiso::TDIBX frame;
    frame.SetSize(kWidth, kHeight, 32);
    kiso::TDIBX picture;
    picture.SetSize(kWidth, kHeight, 32);
    FillPicture(picture, 7);
    kiso::TKisoBaseList list;
    list.SetSize(kWidth, kHeight);
    list.SetFrameSurface(&frame);
    // Owned by the test: the list only ever sees them as registered children of its base.
    std::vector<std::unique_ptr<TBlendedPicture>> layers;
    for (int i = 0; i < kLayers; ++i) {
        layers.push_back(std::make_unique<TBlendedPicture>(&list, picture));
        layers.back()->SetWidth(kWidth);
        layers.back()->SetHeight(kHeight);
        layers.back()->SetParent(&list.ActiveBase());
    }
    for (auto _ : state) {
        // Without invalidating everything, the dirty-rectangle drawing would find nothing to
        // redraw after the first ClearDirty.
        list.ActiveBase().InvalidateAll();
        list.Draw();
        list.ClearDirty();
        benchmark::ClobberMemory();
    }
    // The layers are detached before the vector and the list go out of scope, so no layer is
    // destroyed while it is still a child of the list's base.
    for (auto& layer : layers)
        layer->DetachFromParent();
    // Counts the pixels blended, 30 x 1280 x 720 = 27,648,000 per iteration.
    state.SetItemsProcessed(state.iterations() * kLayers * kWidth * kHeight);
}

void AlphaLayers_baseline_rmw_30(benchmark::State& state) {
    std::vector<uint32_t> frame(kWidth * kHeight, 0x00102030);
    std::vector<uint32_t> picture(kWidth * kHeight);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<uint32_t>(i * 2654435761u) & 0x00FFFFFF;
    for (auto _ : state) {
        for (int layer = 0; layer < kLayers; ++layer) {
            // Averages whole 32-bit words: one load from each buffer and one store per pixel per
            // layer, the memory traffic a blend also has.
            for (size_t i = 0; i < frame.size(); ++i)
                frame[i] = (frame[i] + picture[i]) >> 1;
        }
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLayers * kWidth * kHeight);
}

constexpr int kComponents = 2000;
constexpr int kWrites = 10000;

void PropertyWrites_by_name(benchmark::State& state) {
    kiso::TKisoBaseList list;
    std::vector<std::string> names;
    for (int i = 0; i < kComponents; ++i) {
        // The boxes are named but never given a parent; 2,000 of them give FindComponent a large
        // registry to search.
        kiso::TKisoObject* box = list.CreateComponent(kiso::LT_BOX);
        names.push_back("box_" + std::to_string(i));
        box->SetName(names.back());
    }
    auto value = kiso::NewParam(kiso::PT_INT);
    for (auto _ : state) {
        for (int i = 0; i < kWrites; ++i) {
            value->SetInt(i);
            // i % 2000 cycles through every name, so each box is written 5 times in each iteration
            // of 10,000 writes.
            kiso::TKisoObject* target =
                list.FindComponent(names[static_cast<size_t>(i % kComponents)]);
            kiso::SetPropertyById(*target, kiso::PR_LEFT, *value);
        }
    }
    state.SetItemsProcessed(state.iterations() * kWrites);
}

void PropertyWrites_baseline_unordered_map(benchmark::State& state) {
    std::unordered_map<std::string, int32_t> lefts;
    std::vector<std::string> names;
    for (int i = 0; i < kComponents; ++i) {
        names.push_back("box_" + std::to_string(i));
        // Every key exists before timing starts, so the operator[] writes in the loop never
        // insert.
        lefts[names.back()] = 0;
    }
    for (auto _ : state) {
        for (int i = 0; i < kWrites; ++i)
            lefts[names[static_cast<size_t>(i % kComponents)]] = i;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWrites);
}

}  // namespace

BENCHMARK(AlphaLayers_baseline_rmw_30)->Unit(benchmark::kMillisecond);
BENCHMARK(AlphaLayers_draw_pass)->Unit(benchmark::kMillisecond);
BENCHMARK(PropertyWrites_baseline_unordered_map)->Unit(benchmark::kMicrosecond);
BENCHMARK(PropertyWrites_by_name)->Unit(benchmark::kMicrosecond);
