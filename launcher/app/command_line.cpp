#include "app/launch_options.h"

namespace tb::launcher {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool has_value = i + 1 < args.size();
    if (arg == "--setup") {
      line.setupRequested = true;
    } else if (arg == "--update") {
      line.updateRequested = true;
    } else if (arg == "--unattended") {
      line.unattended = true;
    } else if (has_value && arg == "--package") {
      line.options.package = args[++i];
    } else if (has_value && arg == "--extras") {
      line.extrasText = args[++i];
    } else if (has_value && arg == "--saves-folder") {
      line.savesFolderRequest = args[++i];
    } else if (has_value && arg == "--shortcut-folder") {
      line.options.shortcutFolder = args[++i];
    } else {
      // Paths dropped on the program, settings for the game, typos: all go
      // on to the game program unchanged.
      line.options.passThrough.push_back(arg);
    }
  }
  return line;
}

}  // namespace tb::launcher
