// Presenting a whole 1280 x 720 frame on the window: the screen manager uploading it into the
// window's streaming texture and drawing that with the toolbar strip above it, on SDL's dummy
// video driver (its software renderer), against one memcpy of the frame.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "platform/sdl/sdlvideo.h"
#include "platform/sdl/sdlwindow.h"
#include "render/screenman.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kToolbar = 22;

void PresentFrame_baseline_memcpy(benchmark::State& state) {
    const std::vector<uint32_t> frame(kWidth * kHeight, 0x00336699);
    std::vector<uint32_t> copy(frame.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.data(), frame.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

void PresentFrame_ScreenManager(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    kiso::platform::TSdlVideo video;
    kiso::platform::TSdlWindow window("bench",
                                      kiso::platform::TSdlWindow::TFullScreenKind::Desktop);
    window.SetClientSize(kWidth, kHeight + kToolbar);
    window.SetPanelBounds({0, kToolbar, kWidth, kHeight + kToolbar});
    const std::vector<uint32_t> strip(kWidth * kToolbar, 0x00F0F0F0);
    window.SetStrip(
        {reinterpret_cast<const uint8_t*>(strip.data()), kWidth * 4, kWidth, kToolbar, 32});
    kiso::TScreenManager screen(window, kWidth, kHeight, kWidth, kHeight);
    kiso::TDIBX& frame = *screen.FrameSurface();
    frame.Fill(frame.ColorToPixel(0x996633));
    kiso::TWholeFrameSource whole(screen);
    for (auto _ : state)
        screen.Present(whole);
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

}  // namespace

BENCHMARK(PresentFrame_baseline_memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(PresentFrame_ScreenManager)->Unit(benchmark::kMicrosecond);
