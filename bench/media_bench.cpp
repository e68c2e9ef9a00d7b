// Sound against its comparison points: decoding a 60 s Ogg through the player (decode and
// conversion to the output's frames) against libvorbisfile's ov_read in a plain loop; mixing 16
// voices for 1 s of output against copying the same samples; reading and timing a 1 MB MIDI file
// against copying its bytes.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "media/midiv.h"
#include "media/mixer.h"
#include "medialib/pcmdecoder.h"
#include "medialib/player.h"
#include "platform/files.h"

namespace {

// Frames per second, matching the -r 44100 rate the test file is made with; Tone and the mixer
// loop both size one second by it.
constexpr int32_t kSecond = 44100;
constexpr int kVoices = 16;

// A 60 s stereo Ogg made once with sox and oggenc.
const std::string& SixtySecondOgg() {
    // Built on the first call only and shared by both Ogg benchmarks. It needs sox and oggenc on
    // the path, and a non-zero exit from the shell command aborts the run. The redirection
    // silences only oggenc.
    static const std::string bytes = [] {
        const std::string dir = std::filesystem::temp_directory_path() / "kiso-media-bench";
        std::filesystem::create_directories(dir);
        const std::string wav = dir + "/60s.wav";
        const std::string ogg = dir + "/60s.ogg";
        const std::string command =
            "sox -n -r 44100 -b 16 -c 2 " + wav +
            " synth 60 sine 200-4000 sine 300-600 gain -6 && oggenc -Q -o " + ogg + " " + wav +
            " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) std::abort();
        // Read with a limit of 64 << 20 = 67,108,864 bytes.
        return *kiso::platform::ReadWholeFile(ogg, 64 << 20);
    }();
    return bytes;
}

// A read cursor over the Ogg bytes, passed to vorbisfile as the user pointer.
struct TMemoryFile {
    const std::string* bytes;
    size_t position;
};

void OggDecode_baseline_ov_read(benchmark::State& state) {
    const std::string& ogg = SixtySecondOgg();
    std::vector<char> buffer(16384);
    for (auto _ : state) {
        TMemoryFile file{&ogg, 0};
        // Only a read callback is given; seeking, telling and closing are left null.
        const ov_callbacks callbacks{
            [](void* out, size_t size, size_t count, void* user) -> size_t {
                auto* f = static_cast<TMemoryFile*>(user);
                // Clamps to the bytes left and answers in whole items. With size 1, count 4096 and
                // 100 bytes left, it copies 100 and returns 100; at the end it returns 0.
                const size_t n = std::min(size * count, f->bytes->size() - f->position);
                std::memcpy(out, f->bytes->data() + f->position, n);
                f->position += n;
                return n / size;
            },
            nullptr, nullptr, nullptr};
        OggVorbis_File vf;
        if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0) std::abort();
        int section = 0;
        long total = 0;
        long got;
        // Asks for little-endian, 16-bit, signed samples. The loop ends when ov_read returns 0 at
        // the end of the stream, or a negative error.
        while ((got = ov_read(&vf, buffer.data(), static_cast<int>(buffer.size()), 0, 2, 1,
                              &section)) > 0)
            total += got;
        benchmark::DoNotOptimize(total);
        ov_clear(&vf);
    }
}
BENCHMARK(OggDecode_baseline_ov_read)->Unit(benchmark::kMillisecond);

void OggDecode_player(benchmark::State& state) {
    const std::string& ogg = SixtySecondOgg();
    std::vector<int16_t> frames(2 * 4096);
    for (auto _ : state) {
        // A new player is made each iteration, so opening the decoder is timed along with
        // decoding.
        kiso::media::TPlayer player(kiso::media::OpenPcmDecoder(kiso::media::MemorySource(ogg)));
        player.Play();
        int64_t total = 0;
        int32_t got;
        // The buffer holds 4096 stereo frames, the most that Fill is asked for at once.
        while ((got = player.Fill(frames.data(), 4096)) > 0)
            total += got;
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(OggDecode_player)->Unit(benchmark::kMillisecond);

// A voice that hands out the same second of sound.
int32_t FillVoice(void* source, int16_t* frames, int32_t count) {
    // Copies count stereo frames of 4 bytes each, always from the start of the tone; the mixer
    // asks for at most 1024 frames here, well within one second.
    std::memcpy(frames, source, static_cast<size_t>(count) * 4);
    return count;
}

std::vector<int16_t> Tone(int voice) {
    std::vector<int16_t> samples(2 * kSecond);
    // Samples range from -2000 to 1999; for voice 0 at i = 1000, 3000 % 4000 - 2000 = 1000.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>((static_cast<int>(i) * (voice + 3) % 4000) - 2000);
    return samples;
}

void Mix16_baseline_copy(benchmark::State& state) {
    std::vector<std::vector<int16_t>> voices;
    for (int v = 0; v < kVoices; ++v)
        voices.push_back(Tone(v));
    std::vector<int16_t> out(2 * kSecond);
    for (auto _ : state) {
        // Every voice overwrites the same buffer, so 16 x 176,400 bytes are copied per iteration.
        for (const auto& voice : voices)
            std::memcpy(out.data(), voice.data(), voice.size() * 2);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(Mix16_baseline_copy)->Unit(benchmark::kMicrosecond);

void Mix16_mixer(benchmark::State& state) {
    std::vector<std::vector<int16_t>> voices;
    kiso::TAudioMixer mixer;
    for (int v = 0; v < kVoices; ++v) {
        voices.push_back(Tone(v));
        // The pointer to each tone's samples stays valid as voices grows, because moving an inner
        // vector keeps its buffer.
        mixer.Attach(&FillVoice, voices.back().data());
    }
    std::vector<int16_t> out(2 * kSecond);
    // The 44,100 frames go out in 43 blocks of 1024 and a last one of 68; the output offset counts
    // two samples per frame.
    for (auto _ : state) {
        // The output asks in blocks, as SDL's callback does.
        for (int32_t done = 0; done < kSecond; done += 1024)
            mixer.Pull(out.data() + 2 * done, std::min(1024, kSecond - done));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(Mix16_mixer)->Unit(benchmark::kMicrosecond);

// 1 MB of notes over 16 tracks, with running status and tempo changes.
std::string LargeMidiFile() {
    // Writes v big-endian, so put32(file, 6) appends 00 00 00 06.
    auto put32 = [](std::string& s, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            s += static_cast<char>(v >> shift);
    };
    std::string file = "MThd";
    put32(file, 6);
    file += std::string("\x00\x01\x00\x10\x01\xE0", 6);
    for (int track = 0; track < 16; ++track) {
        std::string body;
        // Each pair of events adds 7 bytes, so a track holds 65,100 bytes before track 0's tempo
        // changes, which are added 19 times, at i = 0, 500, ..., 9000.
        for (int i = 0; i < 9300; ++i) {
            body += '\x3C';
            // The channel is the track number, kept in the low four bits.
            body += static_cast<char>(0x90 | (track & 0x0F));
            // Notes cycle through 36..83.
            body += static_cast<char>(36 + i % 48);
            body += '\x50';
            body += '\x3C';
            body += static_cast<char>(36 + i % 48);  // running status: a note off
            body += '\x00';
            if (track == 0 && i % 500 == 0) body += std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7);
        }
        body += std::string("\x00\xFF\x2F\x00", 4);
        file += "MTrk";
        // The length is written once the body is complete.
        put32(file, static_cast<uint32_t>(body.size()));
        file += body;
    }
    return file;
}

void MidiLoad_baseline_copy(benchmark::State& state) {
    const std::string file = LargeMidiFile();
    std::string copy;
    for (auto _ : state) {
        // After the first iteration, assign reuses the copy's storage, so only the byte copy is
        // timed.
        copy.assign(file);
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["bytes"] = static_cast<double>(file.size());
}
BENCHMARK(MidiLoad_baseline_copy)->Unit(benchmark::kMillisecond);

void MidiLoad_parse_and_time(benchmark::State& state) {
    const std::string file = LargeMidiFile();
    for (auto _ : state) {
        kiso::TMidiV midi;
        // A failed load aborts the run rather than timing a file that did not parse.
        if (!midi.LoadFromBytes(file)) std::abort();
        benchmark::DoNotOptimize(midi.LengthMs());
    }
}
BENCHMARK(MidiLoad_parse_and_time)->Unit(benchmark::kMillisecond);

}  // namespace
