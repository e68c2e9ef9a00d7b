// One game save into a save file that holds 100 slots of 200 KB, against writing the bytes of
// the new file with one write and one flush: the price of keeping the other slots and of never
// leaving a half-written file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "app/engine.h"
#include "support/mini_game.h"
#include "support/temp_dir.h"
#include "vfs/bigstreams.h"
#include "vfs/vrfiles.h"

namespace {

using namespace kiso;

// One hundred slots of kSlotSize bytes make up the save file that every save in this file
// rewrites.
constexpr int kSlots = 100;
// 200 << 10 is 204,800 bytes, so the archive carries 100 × 204,800 = 20,480,000 bytes of slot data
// before headers and prefixes.
constexpr size_t kSlotSize = 200 << 10;

// Saved games hold pictures and tables that compress little.
std::string Noise(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    for (char& c : out) {
        // This is a linear congruential step. The top byte is taken because the low bits of such a
        // generator repeat with short periods. Each slot passes its own index as the seed, so no
        // two slots hold the same bytes.
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return out;
}

class SaveFixture {
  public:
    SaveFixture() {
        // The game's only script command is a long Wait, so the frames advanced later do no other
        // script work.
        test::WriteMiniGame(dir_, 64, 48, "Wait 1000000\n");
        TVrFileCollection archive;
        archive.Open("");
        // The explicit length 12 is needed because the literal holds NUL bytes. Without it, the
        // std::string would end at the first \0 and every slot would lose its prefix.
        for (int slot = 0; slot < kSlots; ++slot)
            archive.AddMemoryEntry(SlotName(slot)).content =
                std::string("\x8A\0\0\0\x04\0\0\0slot", 12) + Noise(kSlotSize, slot);
        TKsBigMemoryStream stream;
        archive.WriteArchive(stream);
        // The 100-slot file is on disk before the engine starts, so each timed save meets a full
        // existing file.
        dir_.Write("save.dat", stream.Bytes());
        TEngineEnvironment environment;
        environment.media_roots = std::make_unique<platform::TFixedMediaRoots>();
        environment.paths = {dir_.path().string()};
        environment.seed = 0;
        // Every save path the engine asks for resolves to save.dat in the temporary folder,
        // whatever name it passes.
        environment.save_file_path = [this](std::string_view) { return Path(); };
        engine_ = std::make_unique<TEngine>(std::move(environment));
        // Advancing here runs start-up frames in the constructor, which runs before any timing
        // starts.
        engine_->Advance(15);
    }

    void Save() {
        // kSlots / 2 asks for slot 50, in the middle of the slot range. The Advance that follows
        // falls inside the same timed call as the request.
        engine_->Project()->RequestSave({kSlots / 2, "bench", "", 0});
        engine_->Advance(15);
    }
    std::string Path() const { return dir_.File("save.dat"); }
    std::string File(const std::string& name) const { return dir_.File(name); }
    std::string Read(const std::string& name) const { return dir_.Read(name); }

  private:
    static std::string SlotName(int slot) { return "GAMESAVEDATA" + std::to_string(slot); }

    test::TempDir dir_;
    std::unique_ptr<TEngine> engine_;
};

void BM_SaveOneSlot(benchmark::State& state) {
    SaveFixture fixture;
    for (auto _ : state)
        fixture.Save();
    // The byte count is the final file size per iteration, so roughly 20.5 MB counts for every
    // save.
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(fixture.Read("save.dat").size()));
}
BENCHMARK(BM_SaveOneSlot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveOneSlot_baseline_WriteFsync(benchmark::State& state) {
    SaveFixture fixture;
    // One save runs first so the baseline writes exactly the bytes a real save produced.
    fixture.Save();
    const std::string bytes = fixture.Read("save.dat");
    const std::string path = fixture.File("plain.dat");
    for (auto _ : state) {
        // O_TRUNC rewrites the file from empty on every iteration.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // A short write counts as a failure, and so does an fsync error. The fsync keeps the price
        // of reaching the disk inside the comparison.
        if (fd < 0 ||
            ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            ::fsync(fd) != 0)
            state.SkipWithError("write failed");
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_SaveOneSlot_baseline_WriteFsync)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
