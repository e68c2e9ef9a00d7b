#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/inputscript.h"

namespace kiso {

class TEngine;

// Scripted input of a headless run, fed through the same handlers as the window's.
class TInputReplay {
  public:
    explicit TInputReplay(std::vector<TInputEvent> events) : events_(std::move(events)) {}

    // Applies the events of every tick up to this one not applied yet (tick 0 comes with 1).
    void Apply(int32_t tick, TEngine& engine);

  private:
    std::vector<TInputEvent> events_;
    size_t next_ = 0;
};

}  // namespace kiso
