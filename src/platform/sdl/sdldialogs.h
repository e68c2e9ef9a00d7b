#pragma once

#include "platform/dialogs.h"

namespace kiso::platform {

// Message boxes of SDL2. They work without a window of the player, but need a display.
class TSdlDialogs final : public IDialogs {
  public:
    std::optional<TDialogAnswer> Show(std::string_view text, std::string_view caption,
                                      TDialogIcon icon, TDialogButtons buttons,
                                      void* owner) override;
};

}  // namespace kiso::platform
