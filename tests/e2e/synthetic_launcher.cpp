// The launcher as it is built for a player, with the synthetic game's
// identity (written at build time from the game tb-synth-game writes) in
// place of the one a player's build is configured with. It takes the
// launcher's own options and, installed at the top of an installation as
// "Tamberlyn Q88", works on that installation as the player's launcher does.
#include <string>
#include <vector>

#include "app/launcher_main.h"
#include "app/paths.h"
#include "import/game_identity.h"
#include "setup_window/setup_mode.h"
#include "synthetic_identity.h"
#include "update/update_mode.h"

int main(int argc, char** argv) {
  tb::launcher::GameIdentity id;
  id.titleId = kSyntheticTitleId;
  id.packagePrefix = kSyntheticPackagePrefix;
  id.expectedXexDigest = kSyntheticXexDigest;
  tb::launcher::SetGameIdentity(id);
  tb::launcher::WindowModes modes;
  modes.setup = &tb::launcher::RunSetupMode;
  modes.bringSetupForward = &tb::launcher::BringSetupWindowForward;
  modes.update = &tb::launcher::RunUpdateMode;
  modes.bringUpdateForward = &tb::launcher::BringUpdateWindowForward;
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return tb::launcher::LauncherMain(tb::launcher::BuildPaths(), args, modes);
}
