/*
 * Ogg and WAV items for two playback routes, chosen per item by the manager from the DirectSound
 * setting. TOggItem gives the file's stream to the media library and forwards each control to the
 * library handle. TOggWaveItem wraps the stream in a TOggStream decoder and plays it through a
 * buffer of the manager's wave output, which is created and started on first use; its positions
 * and loop start are converted between milliseconds and bytes from the decoded format. Both clear
 * the end report on Play and SetPosition, so IsEnd reports the next end again.
 */
#include "media/oggitems.h"

#include <algorithm>

#include "base/cp932.h"
#include "base/errors.h"

namespace kiso {
namespace {

// The lowest volume given any gain; volumes at or below it give gain 0.
constexpr int32_t kWaveFloor = -5000;

}  // namespace

// TCustomOggItem

TCustomOggItem::TCustomOggItem(TOggManager& manager, std::string_view name)
    : TDMediaItem(manager),
      name_(name),
      stream_(OpenMediaStream(*manager.Services().files, name)) {}

TOggManager& TCustomOggItem::OggManager() const {
    return static_cast<TOggManager&>(Manager());
}

// TOggItem

TOggItem::TOggItem(TOggManager& manager, std::string_view name)
    : TCustomOggItem(manager, name), library_(*manager.Services().library) {
    if (manager.Services().ensure_sound_device) manager.Services().ensure_sound_device();
    // The library reads through stream_, which the item keeps owning; the flag says whether the
    // name ends in ".ogg", and a handle of 0 means it was refused.
    handle_ = library_.kisoOggmanAdd(stream_.get(), ToKisoBool(HasExtension(name, ".ogg")));
    if (handle_ == 0) throw EKisoError(name_ + Utf8ToCp932(":サウンドデータが不正です"));
}

// The library lets go of the stream before it is freed.
TOggItem::~TOggItem() {
    library_.kisoOggmanDel(handle_);
}

bool TOggItem::GetAutoRepeat() {
    return library_.kisoOggGetAutoRepeat(handle_) != 0;
}
void TOggItem::SetAutoRepeat(bool repeat) {
    library_.kisoOggSetAutoRepeat(handle_, ToKisoBool(repeat));
}
int32_t TOggItem::GetRepeatPos() {
    return library_.kisoOggGetRepeatPos(handle_);
}
void TOggItem::SetRepeatPos(int32_t ms) {
    library_.kisoOggSetRepeatPos(handle_, ms);
}
int32_t TOggItem::GetPan() {
    return library_.kisoOggGetPan(handle_);
}
int32_t TOggItem::GetVolume() {
    return library_.kisoOggGetVol(handle_);
}
void TOggItem::SetPan(int32_t pan) {
    library_.kisoOggSetPan(handle_, pan);
}
void TOggItem::SetVolume(int32_t volume) {
    library_.kisoOggSetVol(handle_, volume);
}
int32_t TOggItem::GetPosition() {
    return library_.kisoOggGetPosition(handle_);
}
// A sound sought again reports its next end again.
void TOggItem::SetPosition(int32_t ms) {
    ClearEndReport();
    // Negative positions are sent as 0.
    library_.kisoOggSetPosition(handle_, std::max(ms, 0));
}
int32_t TOggItem::GetLength() {
    return library_.kisoOggGetLen(handle_);
}
bool TOggItem::AtEnd() {
    return library_.kisoOggIsEnd(handle_) != 0;
}
bool TOggItem::IsEnd() {
    return ReportEnd(AtEnd());
}
bool TOggItem::IsPlaying() {
    // A sound the library reports as playing but paused counts as not playing.
    return library_.kisoOggIsPlaying(handle_) != 0 && !IsPaused();
}
bool TOggItem::IsPaused() {
    return library_.kisoOggIsPaused(handle_) != 0;
}
void TOggItem::Play() {
    // When the manager refuses, Play does nothing and the end report is left as it was.
    if (!OggManager().MayPlayItem(*this)) return;
    ClearEndReport();
    library_.kisoOggPlay(handle_);
}
void TOggItem::Pause() {
    library_.kisoOggPause(handle_);
}

// TOggStream

TOggStream::TOggStream(const TKisoEntries& library, std::unique_ptr<TRangeStream> stream,
                       bool is_ogg)
    : library_(library), stream_(std::move(stream)) {
    handle_ = library_.kisoOggStrmanAdd(stream_.get(), ToKisoBool(is_ogg));
    if (handle_ == 0 || library_.kisoOggStrGetFormat(handle_, &format_) == 0 ||
        format_.block_align == 0) {
        // A constructor that throws runs no destructor, so a handle already made is deleted here
        // before the throw.
        if (handle_ != 0) library_.kisoOggStrmanDel(handle_);
        throw EKisoError(Utf8ToCp932("サウンドデータが不正です"));
    }
}

TOggStream::~TOggStream() {
    library_.kisoOggStrmanDel(handle_);
}

int64_t TOggStream::Size() {
    return library_.kisoOggStrGetSize(handle_);
}
void TOggStream::SetPosition(int64_t position) {
    library_.kisoOggStrSetPos(handle_, position);
}
size_t TOggStream::Read(void* buffer, size_t count) {
    // Requests above INT32_MAX are capped, so a read can return less than count; a zero or
    // negative library result becomes 0.
    const auto chunk = static_cast<int32_t>(std::min<size_t>(count, INT32_MAX));
    const int32_t got = library_.kisoOggStrRead(handle_, buffer, chunk);
    return got > 0 ? static_cast<size_t>(got) : 0;
}
int32_t TOggStream::LengthMs() {
    return library_.kisoOggStrGetLen(handle_);
}

// TOggWaveItem

TOggWaveItem::TOggWaveItem(TOggManager& manager, std::string_view name)
    : TCustomOggItem(manager, name) {
    // stream_ moves into the decoder, so from here the item's own stream_ is null and the decoder
    // owns the file.
    auto decoded = std::make_unique<TOggStream>(*manager.Services().library, std::move(stream_),
                                                HasExtension(name, ".ogg"));
    const KisoWaveFormat& format = decoded->Format();
    // E.g. 16 bits * 2 channels * 44100 / 8 = 176400 bytes per second.
    bytes_per_second_ =
        int64_t{format.bits_per_sample} * format.channels * format.samples_per_second / 8;
    length_ms_ = decoded->LengthMs();
    // The buffer belongs to the wave output; the destructor hands it back with RemoveBuffer.
    buffer_ = manager.WaveOutput().AddBuffer(std::move(decoded));
}

TOggWaveItem::~TOggWaveItem() {
    OggManager().WaveOutput().RemoveBuffer(buffer_);
}

int32_t TOggWaveItem::MsOfBytes(int64_t bytes) const {
    if (bytes_per_second_ <= 0) return 0;
    return static_cast<int32_t>(
        std::min<int64_t>((bytes * 1000 + bytes_per_second_ / 2) / bytes_per_second_, INT32_MAX));
}

// Rounded, then the buffer aligns it down to a whole frame (3 ms of 44.1 kHz 16-bit stereo is
// 529.2 bytes, which would split a sample).
int64_t TOggWaveItem::BytesOfMs(int32_t ms) const {
    // Negative ms count as 0; e.g. 10 ms at 176400 bytes/s gives (1764000 + 500) / 1000 = 1764
    // bytes.
    return (int64_t{std::max(ms, 0)} * bytes_per_second_ + 500) / 1000;
}

bool TOggWaveItem::GetAutoRepeat() {
    return buffer_->Loop();
}
void TOggWaveItem::SetAutoRepeat(bool repeat) {
    buffer_->SetLoop(repeat);
}
int32_t TOggWaveItem::GetRepeatPos() {
    return MsOfBytes(buffer_->LoopStart());
}
void TOggWaveItem::SetRepeatPos(int32_t ms) {
    buffer_->SetLoopStart(BytesOfMs(ms));
}
// Pan is not supported here.
void TOggWaveItem::SetVolume(int32_t volume) {
    volume_ = volume;
    // Maps -5000..0 to gain 0..256: -2500 gives 2500 * 256 / 5000 = 128, anything at or below
    // -5000 gives 0; volume_ keeps the value as given for GetVolume.
    buffer_->SetGain((std::max(volume, kWaveFloor) - kWaveFloor) * 256 / -kWaveFloor);
}
int32_t TOggWaveItem::GetPosition() {
    return MsOfBytes(buffer_->Position());
}
void TOggWaveItem::SetPosition(int32_t ms) {
    ClearEndReport();
    buffer_->SetPosition(BytesOfMs(ms));
}
bool TOggWaveItem::AtEnd() {
    return buffer_->IsFinished();
}
// A looping buffer that finished anyway is started again and has not ended.
bool TOggWaveItem::IsEnd() {
    if (buffer_->Loop() && buffer_->IsFinished()) {
        buffer_->SetPosition(buffer_->LoopStart());
        buffer_->Play();
        return false;
    }
    return ReportEnd(AtEnd());
}
bool TOggWaveItem::IsPlaying() {
    // All three conditions are needed: a buffer never started, stopped by Pause, or run to its end
    // does not count as playing.
    return buffer_->IsStarted() && !buffer_->IsPaused() && !buffer_->IsFinished();
}
bool TOggWaveItem::IsPaused() {
    return buffer_->IsPaused();
}
void TOggWaveItem::Play() {
    if (!OggManager().MayPlayItem(*this)) return;
    ClearEndReport();
    buffer_->Play();
}
void TOggWaveItem::Pause() {
    buffer_->Stop();
}

// TOggManager

TOggManager::TOggManager(const TMediaServices& services) : services_(services) {}

TOggManager::~TOggManager() {
    // Items are cleared before the wave output shuts down, so each TOggWaveItem destructor can
    // still remove its buffer from the output.
    Clear();
    if (wave_output_) wave_output_->Shutdown();
}

TDMediaItem* TOggManager::Add(std::string_view name) {
    // Without the media library or the file service no item can be made, so nullptr.
    if (!services_.library || !services_.files) return nullptr;
    try {
        if (services_.direct_sound) return Adopt(std::make_unique<TOggItem>(*this, name));
        return Adopt(std::make_unique<TOggWaveItem>(*this, name));
    } catch (const EKisoError&) {
        // Only EKisoError from the item constructors becomes nullptr; other exceptions pass on to
        // the caller.
        return nullptr;
    }
}

TWavOut& TOggManager::WaveOutput() {
    if (!wave_output_) {
        // Built from the clock, mixer, delay and drive services and started at once; later calls
        // return the same output.
        wave_output_ = std::make_unique<TWavOut>(*services_.clock, *services_.mixer,
                                                 services_.delay_ms, services_.drive);
        wave_output_->Start();
    }
    return *wave_output_;
}

}  // namespace kiso
