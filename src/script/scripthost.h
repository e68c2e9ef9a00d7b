#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/trace.h"

namespace kiso {

class TKisoBaseList;
class TKisoHistoryFormatManager;
class TKisoReadList;
class TTimerList;

enum class TMsgIcon { Information, Warning };
enum class TMsgButtons { Ok, OkCancel };
enum class TMsgAnswer { Ok, Cancel };

// What the script engine needs from the engine object around it: the clock, the stop flag, the
// main window, message boxes and, standing for the component registry until it exists, the
// names behind component handles. Texts are Shift-JIS.
class IScriptHost {
  public:
    virtual ~IScriptHost() = default;

    // The engine clock (ms) and the delta of the last counted frame.
    virtual int32_t TickCount() = 0;
    virtual int32_t FrameDelta() = 0;
    // The player is stopping: the interpreter stops stepping when it is set.
    virtual bool Terminating() = 0;
    virtual void SetTerminating(bool terminating) = 0;
    // Asks the main window to close at its next chance.
    virtual void PostClose() = 0;
    // The game title became known (window caption and application title).
    virtual void SetTitle(std::string_view title) = 0;
    // Where trace lines go; nullptr traces nothing.
    virtual platform::ITraceSink* TraceSink() = 0;
    virtual TMsgAnswer ShowMessage(std::string_view text, std::string_view caption, TMsgIcon icon,
                                   TMsgButtons buttons) = 0;
    // The event queue of the base list.
    virtual TTimerList& Events() = 0;

    // The native path of save.dat (the folder of the first path argument, --save-dir, or the
    // per-user location). Asked once.
    virtual std::string SaveFilePath() = 0;

    // Components by handle (0 = none). Until components exist nothing is registered.
    virtual std::string ComponentName(int32_t /*handle*/) { return {}; }
    virtual int32_t FindComponent(std::string_view /*name*/) { return 0; }
    // The component registry and the two bases the component commands work on; nullptr while
    // there is none, and the commands then do nothing.
    virtual TKisoBaseList* Bases() { return nullptr; }
    // The history formats and the read marks of the game (TextHistoryFormats, TextRead).
    virtual TKisoHistoryFormatManager* HistoryFormats() { return nullptr; }
    virtual TKisoReadList* ReadMarks() { return nullptr; }
    // The reset command's share outside the interpreter and the variables: the component tree
    // (both bases recreated), the script database and the history formats.
    virtual void ResetWorld() {}
};

}  // namespace kiso
