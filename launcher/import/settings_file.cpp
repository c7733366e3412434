#include "import/settings_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <optional>
#include <random>

#include "app/file_helpers.h"
#include "app/setup_log.h"
#include "import/shortcut.h"
#include "platform/files.h"

namespace tb::launcher {

namespace {

constexpr size_t kMaxNameLength = 15;

bool blank(char c) { return c == ' ' || c == '\t'; }

// A switch as the game reads it: true, yes, on or 1 in any case, quoted or
// not; anything else is off.
bool switch_on(std::string text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text == "true" || text == "yes" || text == "on" || text == "1";
}

std::string trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The game reads tb.toml with toml++ and takes only its top-level keys, so
// the launcher finds keys with the same reader: a quoted or dotted key, a key
// inside a table and a file that does not parse all look to it as to the game.
std::optional<toml::table> parse_settings(const std::string& text, std::string* problem) {
  try {
    return toml::parse(text);
  } catch (const toml::parse_error& error) {
    if (problem)
      *problem = "line " + std::to_string(error.source().begin.line) + ": " + std::string(error.description());
    return std::nullopt;
  }
}

// The value as the game's reader turns it into text; nothing for a table,
// an array or a date.
std::optional<std::string> node_text(const toml::node& node) {
  if (auto* s = node.as_string()) return s->get();
  if (auto* b = node.as_boolean()) return std::string(b->get() ? "true" : "false");
  if (auto* i = node.as_integer()) return std::to_string(i->get());
  if (auto* f = node.as_floating_point()) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, f->get());
    if (error != std::errc()) return std::nullopt;
    return std::string(buffer, end);
  }
  return std::nullopt;
}

bool is_section(const toml::node& node) {
  return (node.is_table() && !node.as_table()->is_inline()) || node.is_array_of_tables();
}

// Byte offsets of toml++ source positions (1-based lines, columns counted in
// code points). A leading byte-order mark is not part of the first line: the
// reader skips it.
class LineIndex {
 public:
  explicit LineIndex(const std::string& text) : text_(text) {
    starts_.push_back(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') starts_.push_back(i + 1);
  }
  size_t line_start(size_t line) const {
    if (line == 0) return 0;
    return line - 1 < starts_.size() ? starts_[line - 1] : text_.size();
  }
  size_t offset(const toml::source_position& position) const {
    size_t at = line_start(position.line);
    for (size_t column = 1; column < position.column && at < text_.size(); ++column) {
      ++at;
      while (at < text_.size() && (static_cast<unsigned char>(text_[at]) & 0xC0) == 0x80) ++at;
    }
    return at;
  }

 private:
  const std::string& text_;
  std::vector<size_t> starts_;
};

// A key as TOML text: bare where it can be, quoted otherwise.
std::string toml_key(const std::string& key) {
  const bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
  if (bare) return key;
  std::string quoted = "\"";
  for (char c : key) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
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

std::optional<std::string> ReadSettingText(const std::string& text, const std::string& key) {
  auto doc = parse_settings(text, nullptr);
  if (!doc) return std::nullopt;
  const toml::node* node = doc->get(key);
  if (!node) return std::nullopt;
  return node_text(*node);
}

SettingEdit EditSettingText(const std::string& text, const std::string& key, const std::string& value) {
  SettingEdit edit;
  std::string problem;
  auto doc = parse_settings(text, &problem);
  if (!doc) {
    edit.problem = "tb.toml is not valid TOML (" + problem + ")";
    return edit;
  }
  const LineIndex index(text);
  std::string out = text;
  if (const toml::node* node = doc->get(key)) {
    if (is_section(*node)) {
      edit.problem = "tb.toml holds " + key + " as a table, not a single value";
      return edit;
    }
    const size_t begin = index.offset(node->source().begin);
    const size_t end = index.offset(node->source().end);
    out.replace(begin, end - begin, value);
  } else {
    // Keys after the first table header belong to that table, and the game
    // reads only the top level: a new key goes before it.
    size_t insert_at = text.size();
    for (auto&& [name, child] : *doc)
      if (is_section(child)) insert_at = std::min(insert_at, index.line_start(child.source().begin.line));
    const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::string added = toml_key(key) + " = " + value + eol;
    if (insert_at == text.size() && !text.empty() && text.back() != '\n') added = eol + added;
    out.insert(insert_at, added);
  }
  // What the game will read back; a value that is not TOML text is refused
  // rather than written.
  auto check = parse_settings(out, &problem);
  const toml::node* written = check ? check->get(key) : nullptr;
  auto wanted = parse_settings("v = " + value, nullptr);
  if (!written || !wanted || !wanted->get("v") || node_text(*written) != node_text(*wanted->get("v")) ||
      check->size() != doc->size() + (doc->get(key) ? 0 : 1)) {
    edit.problem = "the value " + value + " for " + key + " is not one the game can read";
    return edit;
  }
  edit.ok = true;
  edit.text = std::move(out);
  return edit;
}

bool ReadSettingValue(const Paths& paths, const std::string& key, std::string& value) {
  std::string text;
  if (!ReadFileToString(paths.settingsFile, text)) return false;
  auto found = ReadSettingText(text, key);
  if (!found) return false;
  value = std::move(*found);
  return true;
}

bool SetSettingValue(const Paths& paths, const std::string& key, const std::string& value, std::string* problem) {
  std::string text;
  if (!ReadFileToString(paths.settingsFile, text)) text.clear();
  SettingEdit edit = EditSettingText(text, key, value);
  if (!edit.ok) {
    SetupLog("Left " + key + " as it is: " + edit.problem + ".");
    if (problem) *problem = edit.problem;
    return false;
  }
  if (edit.text == text) return true;
  platform::CreateFolders(paths.settingsFile.parent_path());
  if (WriteFileAtomic(paths.settingsFile, edit.text)) return true;
  const std::string cause = "tb.toml could not be written (" + platform::WriteFailureCause(errno) + ")";
  SetupLog("Left " + key + " as it is: " + cause + ".");
  if (problem) *problem = cause;
  return false;
}

void WriteDefaultSettings(const Paths& paths) {
  platform::CreateFolders(paths.saves);
  if (!platform::IsFile(paths.settingsFile)) {
    // The template keeps its lines as it was written; this system's files end
    // lines with a line feed alone.
    std::string tmpl;
    for (const auto& line : SplitLines(SettingsTemplate())) tmpl += line + "\n";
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
    extras.fullscreen = !ReadSettingValue(paths, "fullscreen", value) || switch_on(value);
  }
  extras.fullCompletion = ReadSettingValue(paths, "tb_unlock_all", value) && switch_on(value);
  extras.desktopShortcut = ShortcutPointsHere(paths, DesktopShortcutPath(shortcutFolder));
  return extras;
}

std::string ApplyExtras(const Paths& paths, const Extras& wanted, const Extras& current,
                        const std::string& shortcutFolder, const ReplacePrompt& prompt, std::string* notWritten) {
  WriteDefaultSettings(paths);
  std::vector<std::string> failed;
  std::string problem;
  if (wanted.fullscreen != current.fullscreen) {
    if (!SetSettingValue(paths, "fullscreen", wanted.fullscreen ? "true" : "false", &problem))
      failed.push_back("fullscreen");
    SetupLog(std::string("Extra fullscreen: ") + (wanted.fullscreen ? "on" : "off"));
  }
  if (wanted.fullCompletion != current.fullCompletion) {
    if (!SetSettingValue(paths, "tb_unlock_all", wanted.fullCompletion ? "true" : "false", &problem))
      failed.push_back("100% completion");
    SetupLog(std::string("Extra 100% completion: ") + (wanted.fullCompletion ? "on" : "off"));
  }
  // Said, not only logged: the player asked for them and must know.
  std::string unwritten;
  if (!failed.empty()) {
    unwritten = failed.size() == 1 ? "The extra " + failed[0] + " was"
                                   : "The extras " + failed[0] + " and " + failed[1] + " were";
    unwritten += " not written to " + paths.settingsFile.string() + ": " + problem + ".";
    SetupLog("Extras not written: " + unwritten);
  }
  if (notWritten) *notWritten = unwritten;
  std::string message = unwritten;
  if (wanted.desktopShortcut != current.desktopShortcut) {
    const std::string shortcut = ApplyShortcutExtra(paths, wanted.desktopShortcut, shortcutFolder, prompt);
    if (!shortcut.empty()) message += (message.empty() ? "" : "\n") + shortcut;
  }
  return message;
}

}  // namespace tb::launcher
