/*
 * Exposes Ogg/WAV players, Ogg/WAV raw decoders and Windows Media players as C entry points over
 * three handle tables. Adding opens a TPcmDecoder from the host's stream or from memory. Players
 * wrap it in a TPlayer held in a TAttached together with the host's sound device, while raw
 * decoders sit in a mutex-guarded holder. Each call looks the handle up, holds the object's
 * shared_ptr while forwarding to it, and so keeps it alive even if another thread deletes the
 * handle meanwhile. The two player kinds share their entry-point bodies through one macro.
 */
#include <algorithm>

#include "medialib/exports.h"
#include "medialib/handles.h"
#include "medialib/lifecycle.h"
#include "medialib/pcmdecoder.h"
#include "medialib/player.h"
#include "medialib/soundout.h"

// The Ogg/WAV players, the Ogg/WAV decoders and the Windows Media players. A file that cannot be
// decoded gives handle 0, so the player makes no item for it; a call with an unknown handle does
// nothing and answers 0.

namespace kiso::media {
namespace {

using TOutputPlayer = TAttached<TPlayer>;

// A function-local static, built on first use with thread-safe initialisation.
THandleTable<TOutputPlayer>& OggPlayers() {
    static THandleTable<TOutputPlayer> table;
    return table;
}

// Kept apart from the Ogg table. Each table numbers its own handles, so the same number can name
// one Ogg player and one Windows Media player.
THandleTable<TOutputPlayer>& WmpPlayers() {
    static THandleTable<TOutputPlayer> table;
    return table;
}

// A decoder serves one caller at a time.
struct TLockedDecoder {
    // Read and Seek move the decoder's position, so two callers must not interleave.
    std::mutex lock;
    std::unique_ptr<TPcmDecoder> decoder;
};

THandleTable<TLockedDecoder>& OggStreams() {
    static THandleTable<TLockedDecoder> table;
    return table;
}

// Gives 0 without adding anything when no decoder accepts the bytes.
KisoHandle AddPlayer(THandleTable<TOutputPlayer>& table, std::unique_ptr<TByteSource> source) {
    std::unique_ptr<TPcmDecoder> decoder = OpenPcmDecoder(std::move(source));
    if (!decoder) return 0;
    // The player is handed the host's sound device as it is at the moment of adding.
    return table.Add(std::make_shared<TOutputPlayer>(std::make_unique<TPlayer>(std::move(decoder)),
                                                     HostSoundDevice()));
}

// Runs `call` on the object of `handle`; an unknown handle answers the result type's zero.
template <typename TObject, typename TCall>
auto OnObject(const std::shared_ptr<TObject>& found, TCall call) {
    using TResult = std::invoke_result_t<TCall, TObject&>;
    // For void calls TResult() is void, so the same code serves entry points that answer nothing.
    if (!found) return TResult();
    return call(*found);
}

template <typename TCall>
auto OnPlayer(THandleTable<TOutputPlayer>& table, KisoHandle handle, TCall call) {
    // The call captured by reference is run at once, before OnPlayer returns. The TPlayer is
    // reached through Source().
    return OnObject(table.Find(handle), [&call](TOutputPlayer& p) { return call(p.Source()); });
}

template <typename TCall>
auto OnStream(KisoHandle handle, TCall call) {
    return OnObject(OggStreams().Find(handle), [&call](TLockedDecoder& d) {
        // Only the decoder's own lock is held here. The table lock was released by Find, so a Del
        // during a read only unlinks the handle, and the decoder lives until the read returns.
        std::lock_guard guard(d.lock);
        return call(*d.decoder);
    });
}

}  // namespace

void DropAllPlayers() {
    // Players go before the raw decoders. Each table frees its objects outside its own lock.
    OggPlayers().Clear();
    WmpPlayers().Clear();
    OggStreams().Clear();
}

}  // namespace kiso::media

using namespace kiso::media;

// Ogg/WAV players. Whether the name ended in ".ogg" is not needed: the first bytes tell.
KisoHandle kisoOggmanAdd(void* stream, KisoBool /*is_ogg*/) {
    // The stream is wrapped with the host callbacks as they are at this moment.
    return AddPlayer(OggPlayers(), HostStreamSource(HostStreamCallbacks(), stream));
}

void kisoOggmanDel(KisoHandle handle) {
    // The returned pointer is dropped at once, which releases the table's reference. A call still
    // running on the player keeps it until that call ends.
    OggPlayers().Take(handle);
}

// Players stay attached to the host's output however it is rebuilt: nothing to restore.
void kisoOggmanRestore(void) {}

// Sound is decoded as the output pulls it, on whichever thread pulls: nothing is left to do here.
void kisoOggmanUpdate(void) {}

// Expands to fourteen entry points for a prefix and its table. Negative positions become 0 before
// reaching the player. Volume and pan are passed to the player as given.
#define KISO_PLAYER_ENTRIES(prefix, table)                                                  \
    void prefix##Play(KisoHandle h) {                                                       \
        OnPlayer(table(), h, [](TPlayer& p) { p.Play(); });                                 \
    }                                                                                       \
    void prefix##Pause(KisoHandle h) {                                                      \
        OnPlayer(table(), h, [](TPlayer& p) { p.Pause(); });                                \
    }                                                                                       \
    KisoBool prefix##IsPlaying(KisoHandle h) {                                              \
        return OnPlayer(table(), h, [](TPlayer& p) { return ToKisoBool(p.IsPlaying()); });  \
    }                                                                                       \
    KisoBool prefix##IsPaused(KisoHandle h) {                                               \
        return OnPlayer(table(), h, [](TPlayer& p) { return ToKisoBool(p.IsPaused()); });   \
    }                                                                                       \
    KisoBool prefix##IsEnd(KisoHandle h) {                                                  \
        return OnPlayer(table(), h, [](TPlayer& p) { return ToKisoBool(p.IsEnd()); });      \
    }                                                                                       \
    int32_t prefix##GetLen(KisoHandle h) {                                                  \
        return OnPlayer(table(), h, [](TPlayer& p) { return p.Length(); });                 \
    }                                                                                       \
    int32_t prefix##GetPosition(KisoHandle h) {                                             \
        return OnPlayer(table(), h, [](TPlayer& p) { return p.Position(); });               \
    }                                                                                       \
    void prefix##SetPosition(KisoHandle h, int32_t ms) {                                    \
        OnPlayer(table(), h, [ms](TPlayer& p) { p.SetPosition(std::max(ms, 0)); });         \
    }                                                                                       \
    KisoBool prefix##GetAutoRepeat(KisoHandle h) {                                          \
        return OnPlayer(table(), h, [](TPlayer& p) { return ToKisoBool(p.AutoRepeat()); }); \
    }                                                                                       \
    void prefix##SetAutoRepeat(KisoHandle h, KisoBool repeat) {                             \
        OnPlayer(table(), h, [repeat](TPlayer& p) { p.SetAutoRepeat(repeat != 0); });       \
    }                                                                                       \
    int32_t prefix##GetVol(KisoHandle h) {                                                  \
        return OnPlayer(table(), h, [](TPlayer& p) { return p.Volume(); });                 \
    }                                                                                       \
    void prefix##SetVol(KisoHandle h, int32_t volume) {                                     \
        OnPlayer(table(), h, [volume](TPlayer& p) { p.SetVolume(volume); });                \
    }                                                                                       \
    int32_t prefix##GetPan(KisoHandle h) {                                                  \
        return OnPlayer(table(), h, [](TPlayer& p) { return p.Pan(); });                    \
    }                                                                                       \
    void prefix##SetPan(KisoHandle h, int32_t pan) {                                        \
        OnPlayer(table(), h, [pan](TPlayer& p) { p.SetPan(pan); });                         \
    }

// Both player kinds get the same set. Only Ogg/WAV players have the repeat-position pair below.
KISO_PLAYER_ENTRIES(kisoOgg, OggPlayers)
KISO_PLAYER_ENTRIES(kisoWmp, WmpPlayers)
#undef KISO_PLAYER_ENTRIES

int32_t kisoOggGetRepeatPos(KisoHandle h) {
    return OnPlayer(OggPlayers(), h, [](TPlayer& p) { return p.RepeatPos(); });
}

void kisoOggSetRepeatPos(KisoHandle h, int32_t ms) {
    // A negative repeat position becomes 0, as in SetPosition.
    OnPlayer(OggPlayers(), h, [ms](TPlayer& p) { p.SetRepeatPos(std::max(ms, 0)); });
}

// Ogg/WAV decoders.
KisoHandle kisoOggStrmanAdd(void* stream, KisoBool /*is_ogg*/) {
    // Opened exactly as for a player but never handed to the sound output. The host reads the PCM
    // bytes itself.
    auto decoder = OpenPcmDecoder(HostStreamSource(HostStreamCallbacks(), stream));
    if (!decoder) return 0;
    auto locked = std::make_shared<TLockedDecoder>();
    locked->decoder = std::move(decoder);
    return OggStreams().Add(std::move(locked));
}

void kisoOggStrmanDel(KisoHandle handle) {
    OggStreams().Take(handle);
}

KisoBool kisoOggStrGetFormat(KisoHandle handle, KisoWaveFormat* format) {
    return OnStream(handle, [format](TPcmDecoder& d) {
        // The format is copied only into a real record, and the answer is true (-1) only then.
        if (format) *format = d.Format();
        return ToKisoBool(format != nullptr);
    });
}

int32_t kisoOggStrRead(KisoHandle handle, void* buffer, int32_t count) {
    // Bad arguments answer 0 before any lookup. The count is in bytes and the result is whole
    // blocks: 1001 bytes with 4-byte blocks reads at most 1000.
    if (!buffer || count <= 0) return 0;
    return OnStream(handle, [buffer, count](TPcmDecoder& d) {
        return static_cast<int32_t>(d.Read(buffer, static_cast<size_t>(count)));
    });
}

int64_t kisoOggStrGetPos(KisoHandle handle) {
    return OnStream(handle, [](TPcmDecoder& d) { return d.Position(); });
}

int64_t kisoOggStrSetPos(KisoHandle handle, int64_t position) {
    // Answers the position actually reached, after clamping and alignment, or the old one if the
    // seek failed.
    return OnStream(handle, [position](TPcmDecoder& d) { return d.Seek(position); });
}

int64_t kisoOggStrGetSize(KisoHandle handle) {
    // The decoded size in bytes, not the file size.
    return OnStream(handle, [](TPcmDecoder& d) { return d.Size(); });
}

int32_t kisoOggStrGetLen(KisoHandle handle) {
    return OnStream(handle, [](TPcmDecoder& d) { return d.LengthMs(); });
}

// Windows Media players: the whole file in memory.
KisoHandle kisoWmpmanAdd(const void* memory, int32_t size) {
    // A null pointer or a non-positive size gives 0 without opening anything.
    if (!memory || size <= 0) return 0;
    // The cast is exact because size was checked positive above.
    return AddPlayer(WmpPlayers(), MemorySource(memory, static_cast<size_t>(size)));
}

void kisoWmpmanDel(KisoHandle handle) {
    WmpPlayers().Take(handle);
}

// Players stay attached whatever happens to the output, as with kisoOggmanRestore.
void kisoWmpmanRestore(void) {}

// Window messages of the media-player control: none reach a player that has no control.
void kisoWmpmanProcessEvent(const KisoMessage* /*message*/) {}
