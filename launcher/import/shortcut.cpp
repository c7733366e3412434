/*
 * Writes, reads back, repairs and removes the desktop entry that opens this copy. A path goes out
 * through two layers, Exec quoting and then string escaping, and comes back through the same two
 * in reverse, so a change on one side needs its match on the other. Whether to create, replace or
 * delete is decided by reading the entry already there and comparing its target with this copy's
 * launcher.
 */
#include "import/shortcut.h"

#include <sys/stat.h>

#include <cstdlib>

#include "app/file_helpers.h"
#include "app/setup_log.h"
#include "platform/files.h"

namespace tb::launcher {

namespace {

// Escapes of a desktop entry's string values.
std::string escape_string(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // Only a leading space needs the escape, since readers of the format drop blanks right after
      // the equals sign.
      case ' ': out += i == 0 ? "\\s" : " "; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Undoes escape_string. A backslash before an unlisted character yields that character, and a lone
// backslash at the end of the text is kept.
std::string unescape_string(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out.push_back(text[i]);
      continue;
    }
    char c = text[++i];
    out.push_back(c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c);
  }
  return out;
}

// One Exec argument, quoted so that no character of the path can end the
// argument or reach a shell: inside double quotes, backslash escapes the
// four characters that keep a meaning there, and "%" is doubled so it is no
// field code.
std::string quote_exec_argument(const std::string& argument) {
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out.push_back('\\');
    if (c == '%') out.push_back('%');
    out.push_back(c);
  }
  out += "\"";
  return out;
}

// Undoes quote_exec_argument and drops whatever follows the first argument: "/g/50%%/run" -x gives
// /g/50%/run. Without an opening quote the argument ends at the first space and is taken as it
// stands.
std::string first_exec_argument(const std::string& exec) {
  std::string out;
  size_t i = 0;
  if (!exec.empty() && exec[0] == '"') {
    for (i = 1; i < exec.size() && exec[i] != '"'; ++i) {
      if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
      if (exec[i] == '%' && i + 1 < exec.size() && exec[i + 1] == '%') ++i;
      out.push_back(exec[i]);
    }
  } else {
    for (; i < exec.size() && exec[i] != ' '; ++i) out.push_back(exec[i]);
  }
  return out;
}

fs::path home_folder() {
  const char* home = std::getenv("HOME");
  return (home && *home) ? fs::path(home) : fs::path();
}

}  // namespace

fs::path DesktopFolder() {
  fs::path home = home_folder();
  const char* config = std::getenv("XDG_CONFIG_HOME");
  fs::path dirs = (config && *config) ? fs::path(config) : home / ".config";
  std::string text;
  if (!dirs.empty() && ReadFileToString(dirs / "user-dirs.dirs", text)) {
    for (std::string line : SplitLines(text)) {
      const std::string key = "XDG_DESKTOP_DIR=\"";
      if (line.compare(0, key.size(), key) != 0 || line.back() != '"') continue;
      std::string value = line.substr(key.size(), line.size() - key.size() - 1);
      // With HOME at /home/u, $HOME/Bureau loses its first 5 characters and becomes
      // /home/u/Bureau.
      if (value.compare(0, 5, "$HOME") == 0) {
        if (home.empty()) break;
        value = home.string() + value.substr(5);
      }
      if (!value.empty() && value[0] == '/') return value;
    }
  }
  if (home.empty()) return {};
  return home / "Desktop";
}

fs::path DesktopShortcutPath(const std::string& folder) {
  if (!folder.empty()) return fs::path(folder) / kShortcutFileName;
  fs::path desktop = DesktopFolder();
  return desktop.empty() ? fs::path() : desktop / kShortcutFileName;
}

// Reads only the first group, up to the next line that begins with a bracket. A repeated key
// leaves its last value; a missing key leaves the caller's variable untouched while the result is
// still true, so pass in empty ones.
bool ReadShortcutTarget(const fs::path& shortcut, fs::path& target, std::string& description) {
  std::string text;
  if (!ReadFileToString(shortcut, text)) return false;
  std::vector<std::string> lines = SplitLines(text);
  if (lines.empty() || lines[0] != "[Desktop Entry]") return false;
  for (size_t i = 1; i < lines.size() && (lines[i].empty() || lines[i][0] != '['); ++i) {
    const std::string& line = lines[i];
    if (line.compare(0, 5, "Exec=") == 0) target = first_exec_argument(unescape_string(line.substr(5)));
    if (line.compare(0, 8, "Comment=") == 0) description = unescape_string(line.substr(8));
  }
  return true;
}

// The paths are compared as written, without resolving links, so an entry that reaches this
// launcher through a symbolic link counts as another copy's.
bool ShortcutPointsHere(const Paths& paths, const fs::path& shortcut) {
  if (shortcut.empty() || !platform::IsFile(shortcut)) return false;
  fs::path target;
  std::string description;
  return ReadShortcutTarget(shortcut, target, description) && target == paths.launcherExe;
}

bool CreateDesktopShortcut(const Paths& paths, const fs::path& shortcut) {
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Version=1.0\n";
  text += "Name=Tamberlyn Q88\n";
  text += std::string("Comment=") + kShortcutDescription + "\n";
  // Quoting comes first, then escaping: for /g/a$b the argument "/g/a\$b" is stored as "/g/a\\$b".
  // ReadShortcutTarget relies on this order, as it unescapes before it unquotes.
  text += "Exec=" + escape_string(quote_exec_argument(paths.launcherExe.string())) + "\n";
  text += "Path=" + escape_string(paths.root.string()) + "\n";
  text += "Terminal=false\n";
  text += "Categories=Game;\n";
  if (!WriteFileAtomic(shortcut, text)) return false;
  // Desktops start only entries marked as programs.
  ::chmod(shortcut.c_str(), 0755);
  return true;
}

std::string ApplyShortcutExtra(const Paths& paths, bool wanted, const std::string& folder,
                               const ReplacePrompt& prompt) {
  fs::path path = DesktopShortcutPath(folder);
  if (path.empty()) return "The desktop folder could not be found, so no shortcut was made.";
  if (wanted) {
    bool nothing_there = !platform::IsFile(path);
    // The order matters: the player is asked only when a file exists and opens something else.
    // Without a prompt the answer counts as no.
    if (nothing_there || ShortcutPointsHere(paths, path) || (prompt && prompt(path))) {
      // A fresh account may have no desktop folder yet; a folder named on
      // the command line must exist already.
      if (folder.empty()) platform::CreateFolders(path.parent_path());
      if (!CreateDesktopShortcut(paths, path)) return "The desktop shortcut could not be created.";
      SetupLog("Desktop shortcut: " + path.string());
      return {};
    }
    SetupLog("Desktop shortcut: kept the existing one at " + path.string());
    return "A different Tamberlyn Q88 shortcut is already on your desktop, so it was left as it is.";
  }
  // Another copy's shortcut is left alone, without a message.
  if (ShortcutPointsHere(paths, path)) {
    platform::RemoveFile(path);
    SetupLog("Desktop shortcut removed.");
  }
  return {};
}

// Rewrites an entry only when it carries our description, its target is gone and that target was
// named like the launcher. An entry whose target still exists may belong to another working copy,
// so it stays.
void FixMovedShortcut(const Paths& paths, const std::string& folder) {
  fs::path path = DesktopShortcutPath(folder);
  if (path.empty() || !platform::IsFile(path)) return;
  fs::path target;
  std::string description;
  if (!ReadShortcutTarget(path, target, description)) return;
  if (description != kShortcutDescription || platform::IsFile(target)) return;
  if (!EqualsIgnoreCase(target.filename().string(), kLauncherFileName)) return;
  if (CreateDesktopShortcut(paths, path)) SetupLog("Desktop shortcut updated for the moved folder.");
}

}  // namespace tb::launcher
