/*
 * Shows a modal SDL message box with OK, OK/Cancel or Yes/No buttons, labelled in Japanese when
 * the user's language is Japanese. Each button's id is the numeric value of the TDialogAnswer it
 * stands for, so the id SDL returns is cast straight back to an answer. Return picks the first
 * button and Escape picks the last. When SDL cannot show the box, the answer is empty.
 */
#include "platform/sdl/sdldialogs.h"

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/userdirs.h"

namespace kiso::platform {
namespace {

// Only a warning maps to its own icon; every other icon shows as information.
Uint32 IconFlag(TDialogIcon icon) {
    // SDL has no question icon; a question is information that wants an answer.
    return icon == TDialogIcon::Warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
}

}  // namespace

std::optional<TDialogAnswer> TSdlDialogs::Show(std::string_view text, std::string_view caption,
                                               TDialogIcon icon, TDialogButtons buttons,
                                               void* owner) {
    const bool japanese = UserLanguageIsJapanese();
    std::vector<SDL_MessageBoxButtonData> data;
    if (buttons == TDialogButtons::Ok) {
        // With a single button, both Return and Escape choose OK.
        data.push_back(
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
             static_cast<int>(TDialogAnswer::Ok), "OK"});
    } else if (buttons == TDialogButtons::OkCancel) {
        data.push_back(
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(TDialogAnswer::Ok), "OK"});
        data.push_back({SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                        static_cast<int>(TDialogAnswer::Cancel),
                        japanese ? "キャンセル" : "Cancel"});
    } else {
        data.push_back({SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT,
                        static_cast<int>(TDialogAnswer::Yes), japanese ? "はい" : "Yes"});
        data.push_back({SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                        static_cast<int>(TDialogAnswer::No), japanese ? "いいえ" : "No"});
    }
    // The local strings keep the C strings alive until SDL_ShowMessageBox returns.
    const std::string message(text);
    const std::string title(caption);
    // owner is passed through as the parent SDL window, and null gives a box without a parent.
    // Buttons are laid out left to right in the order they were pushed.
    SDL_MessageBoxData box{IconFlag(icon) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                           static_cast<SDL_Window*>(owner),
                           title.c_str(),
                           message.c_str(),
                           static_cast<int>(data.size()),
                           data.data(),
                           nullptr};
    int answer = -1;
    if (SDL_ShowMessageBox(&box, &answer) != 0) return std::nullopt;
    // Closing the box without a button is the escape answer.
    if (answer < 0) {
        // The answer given here is the one the Escape-default button would have given.
        return buttons == TDialogButtons::Ok         ? TDialogAnswer::Ok
               : buttons == TDialogButtons::OkCancel ? TDialogAnswer::Cancel
                                                     : TDialogAnswer::No;
    }
    return static_cast<TDialogAnswer>(answer);
}

}  // namespace kiso::platform
