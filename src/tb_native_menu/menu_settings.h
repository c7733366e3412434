#pragma once
// The menu module's own settings: the centre dot, render scale, performance
// diagnostics, and the internal flags through which the front end, the
// renderer and the controller check talk to each other.
#include <string>

namespace tb::menu {

// Registers the seven settings once; runs during static start-up.
void RegisterMenuPageSettings();

bool& CenterDotFlag();
// Tests: the options page's centre-dot row forgets the game's table it took.
void ResetCrosshairRowForTesting();
std::string& RenderScaleText();
bool& PerformanceDiagnosticsFlag();
bool& BackdropActiveFlag();
bool& BackdropReadyFlag();
bool& BootCoverFlag();
// Non-zero while no controller is connected: the renderer blanks the icons.
bool& ButtonIconsHiddenFlag();

}  // namespace tb::menu
