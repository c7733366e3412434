#include "app/launch_options.h"

namespace tb::launcher {

namespace {

// The game program's settings (--name=value) go on to it as they are.
bool is_game_setting(const std::string& arg) {
  if (arg.size() < 4 || arg.compare(0, 2, "--") != 0) return false;
  const size_t equals = arg.find('=');
  return equals != std::string::npos && equals > 2;
}

}  // namespace

const char* UsageText() {
  return "Usage: \"Tamberlyn Q88\" [options] [--name=value ...]\n"
         "\n"
         "Without options the launcher starts the game, or opens setup when the game data\n"
         "has not been imported yet.\n"
         "\n"
         "  --setup                 open setup even when the game data is imported\n"
         "  --unattended            import without the setup window (with --package)\n"
         "  --package FILE          the game package file (or a previous installation) to import\n"
         "  --extras LIST           with --unattended: fullscreen, shortcut, complete (comma-separated)\n"
         "  --saves-folder FOLDER   with --unattended: keep saves and settings in FOLDER\n"
         "  --shortcut-folder DIR   put the desktop shortcut in DIR instead of the desktop\n"
         "  --update                look for a new release and install it\n"
         "  --help                  show this text\n"
         "  --name=value            a setting handed on to the game program\n"
         "  -- ARGUMENTS            everything after -- goes to the game program as it is\n"
         "\n"
         "A start that plays becomes the game program: it ends with the game's exit code.\n"
         "Exit codes of --unattended: 0 imported, 1 failed, 2 several packages found,\n"
         "3 no package found, 4 another setup, import or update of this folder is running,\n"
         "5 a wrong option, 6 this launcher was built without the game's identity.\n";
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool has_value = i + 1 < args.size();
    if (arg == "--") {
      // The rest is the game program's, options included.
      line.options.passThrough.insert(line.options.passThrough.end(), args.begin() + static_cast<long>(i) + 1,
                                      args.end());
      break;
    }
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
    } else if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (!arg.empty() && arg[0] == '-' && !is_game_setting(arg)) {
      // A typed option the launcher does not know (or one missing its value)
      // is refused rather than handed to the game unnoticed.
      if (line.unknownOption.empty()) line.unknownOption = arg;
    } else {
      // Paths dropped on the program and settings for the game go on to the
      // game program unchanged.
      line.options.passThrough.push_back(arg);
    }
  }
  return line;
}

}  // namespace tb::launcher
