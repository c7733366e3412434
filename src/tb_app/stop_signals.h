#pragma once
// Ctrl+C and a stop from the desktop (SIGINT, SIGTERM) end the game as the
// window's close does: the profiles' changes saved first. The first signal
// goes to the callback on a thread of its own; a second one, or one with no
// callback set, ends the process as the signal's default does.
#include <functional>

namespace tb {

// Once per process, from the program's entry.
void InstallStopSignals();
// The app's way out for a signal (its number); none: the default action.
void SetStopRequestCallback(std::function<void(int signal)> callback);

}  // namespace tb
