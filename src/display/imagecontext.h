#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "display/brimman.h"

namespace kiso {

class ITextCommands;
class TDMediaItem;
class THttpCompletions;
class TKisoBaseList;
class TKisoControl;
class TKisoHistoryFormatManager;
class TKisoParser;
class TKisoReadList;
class TMotionFilm;
class TScriptRandom;
struct TTextContext;
namespace platform {
class IHttpClient;
}

// What the picture kinds of a base list need from the engine: the image cache, the time the
// current frame advances by, and a way to run an expression for a value; and what the text kinds
// (message windows, captions) draw with, read their texts from and record history and read marks
// in.
struct TImageContext {
    TBrimMan* cache = nullptr;
    const TTextContext* text = nullptr;
    ITextCommands* texts = nullptr;
    TKisoHistoryFormatManager* histories = nullptr;
    TKisoReadList* reads = nullptr;
    int32_t frame_elapsed_ms = 0;
    // The integer an expression gives, or nothing (no value, or it failed).
    std::function<std::optional<int32_t>(TKisoParser&)> evaluate;
    // What the kinds that run in time take (sounds, timers, property motions, HTTP requests, and
    // the controls' animations and repeats): the engine clock (TickCount, ms, wrapping); a media
    // item for a sound's name from the manager the name routes to (nullptr when none makes one);
    // the project's check that a file can be read (asking for its disc); whether the game's files
    // hold a name; the HTTP client and the queue its transfers report to.
    uint32_t tick_count = 0;
    std::function<TDMediaItem*(std::string_view)> add_media;
    std::function<bool(std::string_view)> ensure_file;
    std::function<bool(std::string_view)> file_exists;
    platform::IHttpClient* http = nullptr;
    THttpCompletions* http_done = nullptr;
    // The film of a motion file (".kmt") that drives the control; raises EKisoError when the file
    // cannot be read or is damaged. Without it controls play no motions.
    std::function<std::unique_ptr<TMotionFilm>(TKisoControl& target, std::string_view name)>
        load_motion;
    // The scripts' generator, which particles and fires draw from in a fixed order, so that a
    // seeded run plays back the same; without it every draw gives 0.
    TScriptRandom* random = nullptr;

    // The context of a base list's components; without one they show nothing and never advance.
    static void Attach(TKisoBaseList* list, TImageContext* context);
    static TImageContext* Of(const TKisoBaseList* list);
};

}  // namespace kiso
