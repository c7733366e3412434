// The windowed modes of the launcher. The entry holds the single-instance
// mutex and has switched the setup log on before it calls them; each runs
// its window until it closes and returns the launcher's exit code.
//
// The setup window defines RunSetupMode in launcher/setup_window/ and the
// update window RunUpdateMode in launcher/update/; each also provides the
// header named below so the entry sees that the mode is built:
//   launcher/setup_window/setup_mode.h  (includes this header)
//   launcher/update/update_mode.h       (includes this header)
#pragma once

#include "app/launch_options.h"
#include "app/paths.h"

namespace tb::launcher {

int RunSetupMode(const Paths& paths, const LaunchOptions& options);
int RunUpdateMode(const Paths& paths);

}  // namespace tb::launcher
