// The launcher's command line as the setup window receives it.
#pragma once

#include <string>
#include <vector>

namespace tb::launcher {

struct LaunchOptions {
  std::string package;         // --package: a package file or folder to import
  std::string shortcutFolder;  // --shortcut-folder: instead of the desktop
  // Every argument that is not an option, in order, handed to the game
  // program as its own arguments (an argument vector, never a shell line).
  std::vector<std::string> passThrough;
  bool importComplete = false;  // import check at start (setup mode only)
  std::string setupReason;      // "--setup", or "missing " + what is missing
};

// The whole command line of the launcher.
struct CommandLine {
  bool setupRequested = false;   // --setup
  bool updateRequested = false;  // --update
  bool unattended = false;       // --unattended
  std::string extrasText;        // --extras
  std::string savesFolderRequest;  // --saves-folder
  LaunchOptions options;
  bool help = false;            // --help or -h
  std::string unknownOption;    // the first option that is none of these
};

// What --help prints and a wrong option is answered with.
const char* UsageText();

// args without the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace tb::launcher
