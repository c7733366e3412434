// Message boxes of the launcher outside its windows (caption "Tamberlyn Q88").
// Without a window system (or with TB_NO_DIALOGS set) they print to the
// terminal.
#pragma once

#include <string>

namespace tb::launcher {

enum class BoxKind { Error, Warning, Information };

// Shows the text; true when the player chose OK. ok_cancel adds a Cancel
// button (where no one can answer, the answer is Cancel).
bool ShowMessageBox(const std::string& text, BoxKind kind, bool ok_cancel);
// The box only, where a window system can show it: for a text the caller
// has printed on the terminal already.
void ShowMessageBoxOnDisplay(const std::string& text, BoxKind kind);

}  // namespace tb::launcher
