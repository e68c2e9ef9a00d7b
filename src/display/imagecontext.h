#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "display/brimman.h"

namespace kiso {

class ITextCommands;
class TKisoBaseList;
class TKisoHistoryFormatManager;
class TKisoParser;
class TKisoReadList;
struct TTextContext;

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
    // The engine clock (TickCount), ms.
    int32_t tick_count = 0;
    // The integer an expression gives, or nothing (no value, or it failed).
    std::function<std::optional<int32_t>(TKisoParser&)> evaluate;

    // The context of a base list's components; without one they show nothing and never advance.
    static void Attach(TKisoBaseList* list, TImageContext* context);
    static TImageContext* Of(const TKisoBaseList* list);
};

}  // namespace kiso
