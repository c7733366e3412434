#pragma once
// A modal message box for start-up errors the player must see.
#include <functional>
#include <string>
#include <string_view>

namespace rex {

enum class SimpleMessageBoxType : int { kHelp = 0, kWarning = 1, kError = 2 };

// Returns when the player dismisses the box. Without a display the text goes
// to the log and standard error instead.
void ShowSimpleMessageBox(SimpleMessageBoxType type, std::string_view message);

// What the player must learn at start-up although the program goes on: the
// text on standard error, then in the box (without a display, in the log).
void ShowStartUpNotice(SimpleMessageBoxType type, std::string_view message);

// The title of every box; the program's name once the app sets it.
void SetMessageBoxTitle(std::string title);

// Takes the place of the box (tests record boxes); empty restores the box.
using MessageBoxHandler = std::function<void(SimpleMessageBoxType, std::string_view)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace rex
