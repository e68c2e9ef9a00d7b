/*
 * Headless sound outputs. Each turns the milliseconds given to Pump into whole frames through a
 * running clock, pulls them in slices of at most 4096 frames into a zero-filled buffer, and hands
 * each slice to Consume. The null output drops them. The capture output writes them as
 * little-endian 16-bit samples after a 44-byte WAV header, and rewrites that header with the
 * current data size at creation, at Stop and in the destructor. Capture failures throw an
 * EKisoError that names the path.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/cp932.h"
#include "base/errors.h"

namespace kiso::platform {
namespace {

constexpr int32_t kBytesPerFrame = kAudioChannels * 2;
constexpr size_t kWavHeaderBytes = 44;

// Whole frames for a running total of milliseconds, so that no fraction of a frame is lost.
class TFrameClock {
  public:
    int32_t FramesFor(uint32_t ms) {
        total_ms_ += ms;
        // Working from the running total keeps rounding from piling up: 15 ms gives 661 frames
        // (661.5 truncated), then 30 ms in all gives 1323, so the next step yields 662.
        const uint64_t due = total_ms_ * kAudioRate / 1000;
        const auto frames = static_cast<int32_t>(due - frames_);
        frames_ = due;
        return frames;
    }

  private:
    uint64_t total_ms_ = 0;
    uint64_t frames_ = 0;
};

// Pulls in slices of a bounded buffer, whatever the length of the step.
class TPulledOutput : public IAudioDevice {
  public:
    bool Start(IAudioPull& pull) override {
        pull_ = &pull;
        return true;
    }
    // Pump still advances the clock after this and consumes silent slices.
    void Stop() override { pull_ = nullptr; }
    void Pump(uint32_t ms) override {
        int32_t frames = clock_.FramesFor(ms);
        while (frames > 0) {
            const int32_t slice = frames < kSliceFrames ? frames : kSliceFrames;
            // Zeroed for each slice, so that with no pull set the slice stays silent.
            buffer_.assign(static_cast<size_t>(slice) * kAudioChannels, 0);
            if (pull_) pull_->Pull(buffer_.data(), slice);
            Consume(buffer_.data(), slice);
            frames -= slice;
        }
    }

  protected:
    virtual void Consume(const int16_t* frames, int32_t count) = 0;

  private:
    static constexpr int32_t kSliceFrames = 4096;
    IAudioPull* pull_ = nullptr;
    TFrameClock clock_;
    std::vector<int16_t> buffer_;
};

class TNullAudio final : public TPulledOutput {
  protected:
    void Consume(const int16_t*, int32_t) override {}
};

void PutLe(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

class TCaptureAudio final : public TPulledOutput {
  public:
    explicit TCaptureAudio(const std::string& path) : path_(path) {
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_) Fail("cannot be created");
        // An empty header goes in first, so the samples start at byte 44.
        if (!WriteHeader()) Fail("write failed");
    }
    // The header is completed at Stop; a file that could not be completed then is closed as it
    // is, since a destructor cannot report.
    ~TCaptureAudio() override {
        WriteHeader();
        std::fclose(file_);
    }

    void Stop() override {
        TPulledOutput::Stop();
        if (!WriteHeader()) Fail("write failed");
    }

  protected:
    void Consume(const int16_t* frames, int32_t count) override {
        std::vector<uint8_t> bytes(static_cast<size_t>(count) * kBytesPerFrame);
        for (size_t i = 0; i < static_cast<size_t>(count) * kAudioChannels; ++i)
            PutLe(&bytes[i * 2], static_cast<uint16_t>(frames[i]), 2);
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail("write failed");
        data_bytes_ += bytes.size();
        if (data_bytes_ > kMaxDataBytes) Fail("longer than a WAV file can hold");
    }

  private:
    // The RIFF size field holds data + 36 in 32 bits, so the data may not grow past this.
    static constexpr uint64_t kMaxDataBytes = UINT32_MAX - 36;

    bool WriteHeader() {
        uint8_t header[kWavHeaderBytes];
        const auto data = static_cast<uint32_t>(data_bytes_);
        std::copy_n("RIFF", 4, header);
        PutLe(header + 4, data + 36, 4);
        std::copy_n("WAVEfmt ", 8, header + 8);
        PutLe(header + 16, 16, 4);
        PutLe(header + 20, 1, 2);
        PutLe(header + 22, kAudioChannels, 2);
        PutLe(header + 24, kAudioRate, 4);
        PutLe(header + 28, kAudioRate * kBytesPerFrame, 4);
        PutLe(header + 32, kBytesPerFrame, 2);
        PutLe(header + 34, 16, 2);
        std::copy_n("data", 4, header + 36);
        PutLe(header + 40, data, 4);
        // The header is written over the start of the file, and the position is then put back at
        // the end so that later samples append; at creation the position is 0 and simply stays
        // after the header.
        const long end = std::ftell(file_);
        std::fseek(file_, 0, SEEK_SET);
        const bool written = std::fwrite(header, 1, sizeof header, file_) == sizeof header;
        if (end > 0) std::fseek(file_, end, SEEK_SET);
        return written && std::fflush(file_) == 0;
    }

    [[noreturn]] void Fail(const char* what) {
        throw EKisoError(Utf8ToCp932("audio capture " + path_ + ": " + what));
    }

    std::string path_;
    std::FILE* file_ = nullptr;
    uint64_t data_bytes_ = 0;
};

}  // namespace

std::unique_ptr<IAudioDevice> OpenNullAudio() {
    return std::make_unique<TNullAudio>();
}

std::unique_ptr<IAudioDevice> OpenCaptureAudio(const std::string& path) {
    return std::make_unique<TCaptureAudio>(path);
}

}  // namespace kiso::platform
