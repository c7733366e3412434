#pragma once
// The port's installed version, as the main menu shows it.
namespace tb::menu {

// Tests: the version is read again at the next draw.
void ResetVersionTextForTesting();

}  // namespace tb::menu
