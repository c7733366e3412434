// The launcher's start-up: command line, installation folders, update
// clean-up, then one mode (play, setup window, unattended import, update
// window). Returns the process exit code.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/launch_options.h"
#include "app/paths.h"

namespace tb::launcher {

// The windowed modes, given by the entry (they may not be built yet).
struct WindowModes {
  int (*setup)(const Paths& paths, const LaunchOptions& options) = nullptr;
  int (*update)(const Paths& paths) = nullptr;
  // Asks the open setup window of this installation to come forward.
  bool (*bringSetupForward)(const Paths& paths) = nullptr;
  // Asks the open update window of this session to come forward.
  bool (*bringUpdateForward)() = nullptr;
};

int LauncherMain(const Paths& paths, const std::vector<std::string>& args, const WindowModes& modes);

// "TamberlynQ88Setup-" + the installation folder as a key, 250 characters at most.
std::string SetupMutexName(const fs::path& root);

// Exit codes besides 0 (done) and 1 (failed); 2 and 3 belong to the
// unattended import (several packages, none). A start that hands over to the
// game ends with the game's own exit code.
inline constexpr int kExitBusy = 4;         // another setup, import or update of this folder runs
inline constexpr int kExitWrongOption = 5;  // an unknown option, usage printed
inline constexpr int kExitNoIdentity = 6;   // built without the game's identity: nothing can be imported

// The unattended import (setup mode with --unattended); exit code 0 to 4, or 6.
int RunUnattendedImport(Paths& paths, const CommandLine& line);

// How long a start waits for another launcher's hold on the installation
// before it says the installation is busy (2 s); tests change it.
void SetInstallationWait(std::chrono::milliseconds wait);

}  // namespace tb::launcher
