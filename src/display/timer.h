#pragma once

#include <cstdint>
#include <string>

#include "display/kitems.h"

namespace kiso {

// Kind 15: raises PR_ONNOTIFY every interval (PR_DELAY ms; 0 every update, below 0 never). A
// timer that fell behind fires in consecutive updates, one event at a time, until it has caught
// up; with auto-scrap it fires once and goes away after its handler has run.
class TKisoTimer : public TKisoComponent {
  public:
    using TKisoComponent::TKisoComponent;
    uint8_t Kind() const override { return LT_TIMER; }

    bool Update() override;
    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

  private:
    uint32_t Now() const;
    // Drops the waiting event and counts the interval from now.
    void Restart();
    bool EventPending() const;

    std::string handler_;
    int32_t interval_ = 0;
    bool paused_ = false;
    bool auto_scrap_ = false;
    bool fired_ = false;
    uint32_t last_time_ = 0;
};

}  // namespace kiso
