// Setup mode: the setup window for one installation folder.
//
// The start-up takes the setup lock (platform::NamedMutex with
// SetupMutexName of the installation folder, app/launcher_main.h). When another launcher holds it, the entry
// calls BringSetupWindowForward and returns 0; otherwise it calls
// RunSetupMode (declared in app/modes.h), whose window answers later
// launchers' knocks by coming forward.
#pragma once

#include "app/modes.h"
#include "setup_window/setup_instance.h"

namespace tb::launcher {

// Asks the setup window of this installation to come forward; false when
// none answered (nothing is shown then).
bool BringSetupWindowForward(const Paths& paths);

}  // namespace tb::launcher
