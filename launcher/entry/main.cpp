// The launcher's entry: the real start-up with the windows that are built.
#include <string>
#include <vector>

#include "app/launcher_main.h"
#include "app/paths.h"

#if __has_include("setup_window/setup_mode.h")
#include "setup_window/setup_mode.h"
#define TB_HAVE_SETUP_MODE 1
#endif
#if __has_include("update/update_mode.h")
#include "update/update_mode.h"
#define TB_HAVE_UPDATE_MODE 1
#endif

int main(int argc, char** argv) {
  // Skips the program name: argc 3 gives two arguments, and argc 0 an empty list.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  tb::launcher::WindowModes modes;
#ifdef TB_HAVE_SETUP_MODE
  // Without the mode's header both pointers stay null, and LauncherMain tests them before calling;
  // a start that needs the missing window prints a message and returns 1.
  modes.setup = &tb::launcher::RunSetupMode;
  modes.bringSetupForward = &tb::launcher::BringSetupWindowForward;
#endif
#ifdef TB_HAVE_UPDATE_MODE
  modes.update = &tb::launcher::RunUpdateMode;
  modes.bringUpdateForward = &tb::launcher::BringUpdateWindowForward;
#endif
  return tb::launcher::LauncherMain(tb::launcher::BuildPaths(), args, modes);
}
