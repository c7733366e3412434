#include "import/settings_file.h"

#include <random>

#include "app/file_helpers.h"
#include "app/setup_log.h"
#include "import/shortcut.h"
#include "platform/files.h"

namespace tb::launcher {

namespace {

constexpr size_t kMaxNameLength = 15;

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The value of a line that sets key, or false when it sets something else.
bool match_key(const std::string& line, const std::string& key, std::string* value) {
  size_t p = 0;
  while (p < line.size() && blank(line[p])) ++p;
  if (line.compare(p, key.size(), key) != 0) return false;
  p += key.size();
  while (p < line.size() && blank(line[p])) ++p;
  if (p >= line.size() || line[p] != '=') return false;
  if (value) {
    std::string v = trim(line.substr(p + 1));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    *value = v;
  }
  return true;
}

}  // namespace

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) {
      std::string line = bytes.substr(start);
      if (line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      break;
    }
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool ReadSettingValue(const Paths& paths, const std::string& key, std::string& value) {
  std::string text;
  if (!ReadFileToString(paths.settingsFile, text)) return false;
  for (const auto& line : SplitLines(text)) {
    if (match_key(line, key, &value)) return true;
  }
  return false;
}

bool SetSettingValue(const Paths& paths, const std::string& key, const std::string& value) {
  std::string text;
  if (!ReadFileToString(paths.settingsFile, text)) text.clear();
  std::vector<std::string> lines = SplitLines(text);
  bool matched = false;
  for (auto& line : lines) {
    if (match_key(line, key, nullptr)) {
      line = key + " = " + value;
      matched = true;
    }
  }
  if (!matched) lines.push_back(key + " = " + value);
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  platform::CreateFolders(paths.settingsFile.parent_path());
  return WriteFileAtomic(paths.settingsFile, out);
}

void WriteDefaultSettings(const Paths& paths) {
  platform::CreateFolders(paths.saves);
  if (!platform::IsFile(paths.settingsFile)) {
    const std::string& tmpl = SettingsTemplate();
    if (!tmpl.empty() && WriteFileAtomic(paths.settingsFile, tmpl)) SetupLog("Wrote the default tb.toml.");
  }
  std::string name;
  if (ReadSettingValue(paths, "tb_username", name) && !name.empty() && name != "User") return;
  std::vector<std::string> candidates;
  for (const auto& line : SplitLines(PlayerNameList())) {
    std::string candidate = trim(line);
    if (candidate.empty() || candidate.size() > kMaxNameLength) continue;
    if (candidate.find_first_of("\"\\") != std::string::npos) continue;
    candidates.push_back(candidate);
  }
  if (candidates.empty()) return;
  // From the system's random source, so two installations rarely share a name.
  std::random_device device;
  std::uniform_int_distribution<size_t> pick(0, candidates.size() - 1);
  const std::string& chosen = candidates[pick(device)];
  if (SetSettingValue(paths, "tb_username", "\"" + chosen + "\"")) SetupLog("Player name: " + chosen);
}

Extras ReadExtrasState(const Paths& paths, const std::string& shortcutFolder) {
  Extras extras;
  std::string value;
  if (platform::IsFile(paths.settingsFile)) {
    extras.fullscreen = !ReadSettingValue(paths, "fullscreen", value) || value == "true";
  }
  extras.fullCompletion = ReadSettingValue(paths, "tb_unlock_all", value) && value == "true";
  extras.desktopShortcut = ShortcutPointsHere(paths, DesktopShortcutPath(shortcutFolder));
  return extras;
}

std::string ApplyExtras(const Paths& paths, const Extras& wanted, const Extras& current,
                        const std::string& shortcutFolder, const ReplacePrompt& prompt) {
  WriteDefaultSettings(paths);
  if (wanted.fullscreen != current.fullscreen) {
    SetSettingValue(paths, "fullscreen", wanted.fullscreen ? "true" : "false");
    SetupLog(std::string("Extra fullscreen: ") + (wanted.fullscreen ? "on" : "off"));
  }
  if (wanted.fullCompletion != current.fullCompletion) {
    SetSettingValue(paths, "tb_unlock_all", wanted.fullCompletion ? "true" : "false");
    SetupLog(std::string("Extra 100% completion: ") + (wanted.fullCompletion ? "on" : "off"));
  }
  if (wanted.desktopShortcut == current.desktopShortcut) return {};
  return ApplyShortcutExtra(paths, wanted.desktopShortcut, shortcutFolder, prompt);
}

}  // namespace tb::launcher
