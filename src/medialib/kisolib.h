#pragma once

// The contract between the player and its media library, libkiso.so: plain C entry points, each
// listed once here so that the library's definitions and the player's binding cannot drift apart.
// A handle is an opaque number the library hands out (0: no item); booleans are 32-bit, true
// passed as -1 and any non-zero read as true. Volumes are hundredths of a decibel (-10000 silent
// ... 0 full), pan -10000 ... 10000, positions and lengths milliseconds unless noted.

#include <cstdint>

extern "C" {

typedef uint32_t KisoHandle;
typedef int32_t KisoBool;

// A window message forwarded to the library: window, message number, two parameters.
struct KisoMessage {
    uint32_t window;
    uint32_t message;
    uint32_t wparam;
    uint32_t lparam;
};

// A PCM format record, 16 bytes.
struct KisoWaveFormat {
    uint16_t format_tag;
    uint16_t channels;
    uint32_t samples_per_second;
    uint32_t average_bytes_per_second;
    uint16_t block_align;
    uint16_t bits_per_sample;
};

struct KisoRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The current picture of a video: B, G, R, X rows from the top, `pitch` bytes apart.
struct KisoVideoFrame {
    const uint8_t* pixels;
    int32_t pitch;
    int32_t width;
    int32_t height;
};

// The player's services, called from the library's own threads. A stream is a player object the
// library reads through them; positions are 64-bit, and setting a position past the end stops at
// the end (so the size is SetStreamPos with INT64_MAX).
typedef int32_t (*KisoFreeObject)(void* object);
typedef int32_t (*KisoReadStream)(void* stream, void* buffer, int32_t count);
typedef int64_t (*KisoGetStreamPos)(void* stream);
typedef int64_t (*KisoSetStreamPos)(void* stream, int64_t position);
typedef void (*KisoFpuState)(void);

// The player's sound output, which the player stores in the sound cell when its first audio item
// is made. It runs at 44,100 frames a second, 16-bit stereo, and pulls its sources: each attached
// source is asked, from the output's own thread, to fill `count` interleaved frames and answers
// how many it filled (the rest is silence). When detach returns, the source's fill is not
// running and will not run again.
typedef int32_t (*KisoFillFrames)(void* source, int16_t* frames, int32_t count);

struct KisoSoundDevice {
    void* context;
    int32_t samples_per_second;
    uint32_t (*attach)(void* context, KisoFillFrames fill, void* source);
    void (*detach)(void* context, uint32_t channel);
};

}  // extern "C"

// The entry points, each as X(result, name, parameters): the library's life cycle, then playback.
#define KISO_LIFECYCLE_ENTRIES(X)                                                                 \
    X(int32_t, kisoVersion, (void))                                                               \
    X(void, kisoInit,                                                                             \
      (void* const* main_window_cell, void* const* panel_cell, void* instance, void** sound_cell, \
       KisoFreeObject free_object, KisoReadStream read_stream, KisoGetStreamPos get_stream_pos,   \
       KisoSetStreamPos set_stream_pos, KisoFpuState save_fpu_state,                              \
       KisoFpuState restore_fpu_state, KisoBool option))                                          \
    X(void, kisoOggmanSetUseThread, (KisoBool use_thread))                                        \
    X(void, kisoFinal, (void))

#define KISO_PLAYBACK_ENTRIES(X)                                                                 \
    /* Ogg and WAV players. */                                                                   \
    X(KisoHandle, kisoOggmanAdd, (void* stream, KisoBool is_ogg))                                \
    X(void, kisoOggmanDel, (KisoHandle handle))                                                  \
    X(void, kisoOggmanRestore, (void))                                                           \
    X(void, kisoOggmanUpdate, (void))                                                            \
    X(void, kisoOggPlay, (KisoHandle handle))                                                    \
    X(void, kisoOggPause, (KisoHandle handle))                                                   \
    X(KisoBool, kisoOggIsPlaying, (KisoHandle handle))                                           \
    X(KisoBool, kisoOggIsPaused, (KisoHandle handle))                                            \
    X(KisoBool, kisoOggIsEnd, (KisoHandle handle))                                               \
    X(int32_t, kisoOggGetLen, (KisoHandle handle))                                               \
    X(int32_t, kisoOggGetPosition, (KisoHandle handle))                                          \
    X(void, kisoOggSetPosition, (KisoHandle handle, int32_t position))                           \
    X(KisoBool, kisoOggGetAutoRepeat, (KisoHandle handle))                                       \
    X(void, kisoOggSetAutoRepeat, (KisoHandle handle, KisoBool repeat))                          \
    X(int32_t, kisoOggGetRepeatPos, (KisoHandle handle))                                         \
    X(void, kisoOggSetRepeatPos, (KisoHandle handle, int32_t position))                          \
    X(int32_t, kisoOggGetVol, (KisoHandle handle))                                               \
    X(void, kisoOggSetVol, (KisoHandle handle, int32_t volume))                                  \
    X(int32_t, kisoOggGetPan, (KisoHandle handle))                                               \
    X(void, kisoOggSetPan, (KisoHandle handle, int32_t pan))                                     \
    /* Ogg and WAV decoders. */                                                                  \
    X(KisoHandle, kisoOggStrmanAdd, (void* stream, KisoBool is_ogg))                             \
    X(void, kisoOggStrmanDel, (KisoHandle handle))                                               \
    X(KisoBool, kisoOggStrGetFormat, (KisoHandle handle, KisoWaveFormat * format))               \
    X(int32_t, kisoOggStrRead, (KisoHandle handle, void* buffer, int32_t count))                 \
    X(int64_t, kisoOggStrGetPos, (KisoHandle handle))                                            \
    X(int64_t, kisoOggStrSetPos, (KisoHandle handle, int64_t position))                          \
    X(int64_t, kisoOggStrGetSize, (KisoHandle handle))                                           \
    X(int32_t, kisoOggStrGetLen, (KisoHandle handle))                                            \
    /* Windows Media audio players. */                                                           \
    X(KisoHandle, kisoWmpmanAdd, (const void* memory, int32_t size))                             \
    X(void, kisoWmpmanDel, (KisoHandle handle))                                                  \
    X(void, kisoWmpmanRestore, (void))                                                           \
    X(void, kisoWmpmanProcessEvent, (const KisoMessage* message))                                \
    X(void, kisoWmpPlay, (KisoHandle handle))                                                    \
    X(void, kisoWmpPause, (KisoHandle handle))                                                   \
    X(KisoBool, kisoWmpIsPlaying, (KisoHandle handle))                                           \
    X(KisoBool, kisoWmpIsPaused, (KisoHandle handle))                                            \
    X(KisoBool, kisoWmpIsEnd, (KisoHandle handle))                                               \
    X(int32_t, kisoWmpGetLen, (KisoHandle handle))                                               \
    X(int32_t, kisoWmpGetPosition, (KisoHandle handle))                                          \
    X(void, kisoWmpSetPosition, (KisoHandle handle, int32_t position))                           \
    X(KisoBool, kisoWmpGetAutoRepeat, (KisoHandle handle))                                       \
    X(void, kisoWmpSetAutoRepeat, (KisoHandle handle, KisoBool repeat))                          \
    X(int32_t, kisoWmpGetVol, (KisoHandle handle))                                               \
    X(void, kisoWmpSetVol, (KisoHandle handle, int32_t volume))                                  \
    X(int32_t, kisoWmpGetPan, (KisoHandle handle))                                               \
    X(void, kisoWmpSetPan, (KisoHandle handle, int32_t pan))                                     \
    /* Video players. */                                                                         \
    X(KisoHandle, kisoVidmanAdd, (const char* name, void* stream, KisoBool render_to_surface))   \
    X(void, kisoVidmanDel, (KisoHandle handle))                                                  \
    X(void, kisoVidmanProcessEvent, (const KisoMessage* message))                                \
    X(void, kisoVidmanSuspend, (void))                                                           \
    X(void, kisoVidmanResume, (void))                                                            \
    X(void, kisoVideoPlay, (KisoHandle handle))                                                  \
    X(void, kisoVideoPause, (KisoHandle handle))                                                 \
    X(KisoBool, kisoVideoIsPlaying, (KisoHandle handle))                                         \
    X(KisoBool, kisoVideoIsPaused, (KisoHandle handle))                                          \
    X(KisoBool, kisoVideoIsEnd, (KisoHandle handle))                                             \
    X(int32_t, kisoVideoGetLen, (KisoHandle handle))                                             \
    X(int32_t, kisoVideoGetPosition, (KisoHandle handle))                                        \
    X(void, kisoVideoSetPosition, (KisoHandle handle, int32_t position))                         \
    X(KisoBool, kisoVideoGetAutoRepeat, (KisoHandle handle))                                     \
    X(void, kisoVideoSetAutoRepeat, (KisoHandle handle, KisoBool repeat))                        \
    X(int32_t, kisoVideoGetVol, (KisoHandle handle))                                             \
    X(void, kisoVideoSetVol, (KisoHandle handle, int32_t volume))                                \
    X(int32_t, kisoVideoGetPan, (KisoHandle handle))                                             \
    X(void, kisoVideoSetPan, (KisoHandle handle, int32_t pan))                                   \
    X(int32_t, kisoVideoGetSourceWidth, (KisoHandle handle))                                     \
    X(int32_t, kisoVideoGetSourceHeight, (KisoHandle handle))                                    \
    X(KisoBool, kisoVideoGetVisible, (KisoHandle handle))                                        \
    X(void, kisoVideoSetVisible, (KisoHandle handle, KisoBool visible))                          \
    X(void, kisoVideoSetRect, (KisoHandle handle, const KisoRect* source, const KisoRect* dest)) \
    X(KisoBool, kisoVideoNeedPaint, (KisoHandle handle))                                         \
    X(const KisoVideoFrame*, kisoVideoGetDC, (KisoHandle handle))

#define KISO_LIBRARY_ENTRIES(X) KISO_LIFECYCLE_ENTRIES(X) KISO_PLAYBACK_ENTRIES(X)

// A boolean as the contract passes it: true is -1.
inline KisoBool ToKisoBool(bool value) {
    return value ? -1 : 0;
}

// The version this player speaks.
inline constexpr int32_t kKisoLibraryVersion = 108;
