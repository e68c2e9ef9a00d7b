#pragma once

#include <optional>
#include <string_view>

namespace kiso::platform {

enum class TDialogIcon { Information, Warning, Question };
enum class TDialogButtons { Ok, OkCancel, YesNo };
enum class TDialogAnswer { Ok, Cancel, Yes, No };

// Message boxes.
class IDialogs {
  public:
    virtual ~IDialogs() = default;
    // Shows the text (UTF-8) and waits for the answer; nothing when no box can be shown (no
    // display). `owner` is the native handle of the window the box belongs to, or nullptr.
    virtual std::optional<TDialogAnswer> Show(std::string_view text, std::string_view caption,
                                              TDialogIcon icon, TDialogButtons buttons,
                                              void* owner) = 0;
};

}  // namespace kiso::platform
