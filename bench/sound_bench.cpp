// Reading a sound's length (PR_COUNT) 10,000 times while it has no item, through the real Ogg
// manager and media library: the length is kept after the first read, so the reads cost what
// reading a plain property costs (the comparison point, PR_VOLUME), and not what making a
// stand-in item for every read would (first_read: the source changes before each read, so every
// read opens and decodes the file's head).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/kisodll.h"
#include "display/baselist.h"
#include "display/imagecontext.h"
#include "display/sound.h"
#include "media/mediamanagers.h"
#include "platform/clock.h"
#include "platform/media_roots.h"

namespace {

using namespace kiso;

constexpr int kReads = 10000;

// Two 3 s Oggs made once with sox and oggenc.
const std::string& OggFolder() {
    static const std::string folder = [] {
        const std::string dir = std::filesystem::temp_directory_path() / "kiso-sound-bench";
        std::filesystem::create_directories(dir);
        for (const char* name : {"a", "b"}) {
            const std::string wav = dir + "/" + name + ".wav";
            const std::string command = "sox -n -r 44100 -b 16 -c 2 " + wav +
                                        " synth 3 sine 440 && oggenc -Q -o " + dir + "/" + name +
                                        ".ogg " + wav + " >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) std::abort();
        }
        return dir;
    }();
    return folder;
}

// A sound with no item over the engine's managers and the media library beside the benchmark.
class TRig {
  public:
    TRig()
        : library_(TKisoLibrary::Load(
              std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/")) {
        library_->Init();
        files_.SetBaseFolder(OggFolder());
        TMediaServices services;
        services.library = &library_->Entries();
        services.files = &files_;
        services.clock = &clock_;
        services.drive = TMediaDrive::Pumped;
        services.ensure_sound_device = [this] {
            library_->StoreSoundDevice(media_->Mixer().Device());
        };
        media_ = std::make_unique<TMediaManagers>(services, nullptr);
        context_.add_media = [this](std::string_view name) { return media_->AddSound(name); };
        context_.ensure_file = [this](std::string_view name) { return files_.VfmExists(name); };
        TImageContext::Attach(list_.get(), &context_);
        sound_ = list_->CreateComponent(LT_SOUND);
        SetSource("a.ogg");
    }
    ~TRig() {
        list_.reset();
        media_.reset();
        library_->Final();
    }

    void SetSource(const char* name) { sound_->SetProp(PR_SOURCE, PropText(name)); }
    int32_t Read(uint8_t id) const { return GetPropertyById(*sound_, id).i; }

  private:
    std::unique_ptr<TKisoLibrary> library_;
    TVrFileManager files_{std::make_unique<platform::TFixedMediaRoots>()};
    platform::TManualClock clock_;
    std::unique_ptr<TMediaManagers> media_;
    TImageContext context_;
    std::unique_ptr<TKisoBaseList> list_ = std::make_unique<TKisoBaseList>();
    TKisoObject* sound_ = nullptr;
};

void SoundLength_baseline_volume(benchmark::State& state) {
    TRig rig;
    for (auto _ : state) {
        for (int i = 0; i < kReads; ++i)
            benchmark::DoNotOptimize(rig.Read(PR_VOLUME));
    }
}
BENCHMARK(SoundLength_baseline_volume)->Unit(benchmark::kMicrosecond);

void SoundLength_kept(benchmark::State& state) {
    TRig rig;
    if (rig.Read(PR_COUNT) < 2900) state.SkipWithError("the length of a 3 s Ogg was not read");
    for (auto _ : state) {
        for (int i = 0; i < kReads; ++i)
            benchmark::DoNotOptimize(rig.Read(PR_COUNT));
    }
}
BENCHMARK(SoundLength_kept)->Unit(benchmark::kMicrosecond);

void SoundLength_first_read(benchmark::State& state) {
    TRig rig;
    for (auto _ : state) {
        for (int i = 0; i < kReads; ++i) {
            rig.SetSource(i % 2 ? "a.ogg" : "b.ogg");
            benchmark::DoNotOptimize(rig.Read(PR_COUNT));
        }
    }
}
BENCHMARK(SoundLength_first_read)->Unit(benchmark::kMicrosecond)->Iterations(1);

}  // namespace
