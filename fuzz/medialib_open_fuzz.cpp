#include <cstdint>
#include <cstdlib>
#include <vector>

#include "medialib/bytesource.h"
#include "medialib/pcmdecoder.h"
#include "medialib/player.h"
#include "medialib/videoplayer.h"

// What the media library opens is any file a game names: Ogg, WAV or whatever FFmpeg takes.
// Any bytes either give no decoder, or a decoder whose reads stay within its size in whole
// blocks, whose seeks land inside it, and whose player fills frames, repeating, without fault.
// Videos open, time and show pictures the same way. Reads are bounded so that every input
// takes little time.
namespace {

// A video: a few pictures and some sound, timed by pulled frames.
void PlayVideo(const uint8_t* data, size_t size) {
    using namespace kiso::media;
    auto video = TVideoPlayer::Open(MemorySource(data, size));
    if (!video) return;
    if (video->Width() <= 0 || video->Height() <= 0) std::abort();
    video->Play();
    std::vector<int16_t> frames(2 * 4410);
    for (int round = 0; round < 4; ++round) {
        // Every frame while it plays (time passes in silence too), none once it has ended.
        const int32_t filled = video->Fill(frames.data(), 4410);
        if (filled != 4410 && (filled != 0 || !video->IsEnd())) std::abort();
        video->NeedPaint();
        const KisoVideoFrame* frame = video->Frame();
        if (frame && frame->pitch != frame->width * 4) std::abort();
    }
    video->SetPosition(video->Length() / 2);
    video->NeedPaint();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kiso::media;
    PlayVideo(data, size);
    auto decoder = OpenPcmDecoder(MemorySource(data, size));
    if (!decoder) return 0;
    const int64_t block = decoder->BlockAlign();
    if (block <= 0 || decoder->Size() < 0 || decoder->Size() % block != 0) std::abort();
    std::vector<uint8_t> buffer(16384);
    for (int round = 0; round < 4; ++round) {
        const size_t got = decoder->Read(buffer.data(), buffer.size());
        if (got % static_cast<size_t>(block) != 0 || decoder->Position() > decoder->Size()) {
            std::abort();
        }
    }
    const int64_t middle = decoder->Seek(decoder->Size() / 2);
    if (middle < 0 || middle > decoder->Size() || middle % block != 0) std::abort();
    decoder->Read(buffer.data(), buffer.size());

    auto again = OpenPcmDecoder(MemorySource(data, size));
    if (!again) return 0;
    TPlayer player(std::move(again));
    player.SetAutoRepeat(true);
    player.SetRepeatPos(player.Length() / 3);
    player.SetVolume(-1234);
    player.SetPan(2500);
    player.Play();
    std::vector<int16_t> frames(2 * 2048);
    for (int round = 0; round < 8; ++round)
        if (player.Fill(frames.data(), 2048) > 2048) std::abort();
    player.SetPosition(player.Length());
    player.Fill(frames.data(), 2048);
    return 0;
}
