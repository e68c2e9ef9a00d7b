#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/kisodll.h"
#include "media/mixer.h"
#include "support/temp_dir.h"
#include "vfs/rangestreams.h"

namespace kiso::test {

// Runs a shell command that makes a fixture (sox, oggenc, oggdec, ffmpeg, Debian's python3 with
// mido); the test fails when it does.
inline void MakeFixture(const std::string& command) {
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

// What a command prints on its standard output.
inline std::string CommandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The data chunk of a WAV file's bytes (a file our tools wrote: plain chunks).
inline std::string WavData(const std::string& bytes) {
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0) return bytes.substr(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return {};
}

// The 16-bit samples of a WAV file's data chunk (a file our tools wrote: plain chunks).
inline std::vector<int16_t> WavSamples(const std::string& bytes) {
    const std::string data = WavData(bytes);
    std::vector<int16_t> samples(data.size() / 2);
    std::memcpy(samples.data(), data.data(), samples.size() * 2);
    return samples;
}

inline double Rms(const int16_t* samples, size_t count) {
    double sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

inline std::string BinFolder() {
    const char* bin = std::getenv("KISO_BIN_DIR");
    return std::string(bin ? bin : ".") + "/";
}

// libkiso.so loaded as the player loads it, with a mixer in its sound cell that the test pulls.
class TLibraryHarness {
  public:
    TLibraryHarness() : library_(TKisoLibrary::Load(BinFolder())) {
        library_->Init();
        library_->StoreSoundDevice(mixer_.Device());
    }
    // The players let go of their streams before the streams go.
    ~TLibraryHarness() {
        for (KisoHandle handle : handles_)
            Entries().kisoOggmanDel(handle);
    }

    const TKisoEntries& Entries() const { return library_->Entries(); }
    TKisoLibrary& Library() { return *library_; }
    TAudioMixer& Mixer() { return mixer_; }

    // An Ogg/WAV player on the file; the stream lives as long as the harness.
    KisoHandle AddPlayer(const std::string& path) {
        streams_.push_back(TFileRangeStream::WholeFile(path));
        handles_.push_back(Entries().kisoOggmanAdd(streams_.back().get(), -1));
        return handles_.back();
    }

    std::vector<int16_t> Pull(size_t frames) {
        std::vector<int16_t> out(frames * 2);
        for (size_t done = 0; done < frames;) {
            const size_t n = std::min<size_t>(frames - done, 4096);
            mixer_.Pull(out.data() + done * 2, static_cast<int32_t>(n));
            done += n;
        }
        return out;
    }

  private:
    TAudioMixer mixer_;
    std::unique_ptr<TKisoLibrary> library_;
    std::vector<std::unique_ptr<TRangeStream>> streams_;
    std::vector<KisoHandle> handles_;
};

}  // namespace kiso::test
