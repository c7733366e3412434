#include "import/settings_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <map>
#include <optional>
#include <random>
#include <system_error>

#include "app/file_helpers.h"
#include "app/setup_log.h"
#include "import/shortcut.h"
#include "platform/files.h"
#include "rex/settings_text.h"

namespace tb::launcher {

namespace {

constexpr size_t kMaxNameLength = 15;

bool blank(char c) { return c == ' ' || c == '\t'; }

// A switch as the game reads it: the value's text true, yes, on or 1 in any
// case (a string value's text is what the quotes hold); anything else, and
// none, is off, the game's default for the extras.
bool switch_on(std::string text) {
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

bool is_section(const toml::node& node) {
  return (node.is_table() && !node.as_table()->is_inline()) || node.is_array_of_tables();
}

using rex::cvar::LineIndex;

// tb.toml as the game reads it (the game's own reader): the top-level keys,
// read past a hand's edit (a key given again takes the later value, a line
// its TOML reader cannot take is left out; a text with more faults than the
// game leaves out is not read at all), so a quoted or dotted key, a key
// inside a table and a faulty line look to the launcher as to the game.
struct SettingsRead {
  rex::cvar::SettingsText game;    // as the game's reader left it, without its table
  std::optional<toml::table> doc;  // positions those of the text
  std::map<std::string, size_t> left_out;  // a left-out line's bare key, and the line
  // The earlier definitions of a key given again: its first and last line.
  std::multimap<std::string, std::pair<size_t, size_t>> earlier;
  std::string problem;  // without a table: the first fault
};

SettingsRead read_settings(const std::string& text) {
  rex::cvar::SettingsText game = rex::cvar::ReadSettingsText(text, {});
  SettingsRead read;
  if (!game.doc) {
    read.problem = "line " + std::to_string(game.line) + ": " + game.message;
    return read;
  }
  read.doc = std::move(game.doc);
  game.doc.reset();
  for (const rex::cvar::SettingsFault& fault : game.faults) {
    if (fault.repeated)
      read.earlier.emplace(fault.key, std::pair<size_t, size_t>(fault.earlier_line, fault.earlier_last));
    else if (!fault.key.empty())
      read.left_out[fault.key] = static_cast<size_t>(fault.line);
  }
  read.game = std::move(game);
  return read;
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

// The top-level values as the game reads them.
std::map<std::string, std::optional<std::string>> values_of(const toml::table& doc) {
  std::map<std::string, std::optional<std::string>> values;
  for (auto&& [name, child] : doc) values.emplace(std::string(name.str()), node_text(child));
  return values;
}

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
  const SettingsRead read = read_settings(text);
  if (!read.doc) return std::nullopt;
  const toml::node* node = read.doc->get(key);
  if (!node) return std::nullopt;
  return node_text(*node);
}

SettingEdit EditSettingText(const std::string& text, const std::string& key, const std::string& value) {
  SettingEdit edit;
  const SettingsRead read = read_settings(text);
  if (!read.doc) {
    edit.problem = "tb.toml has more lines the game cannot read than it leaves out (the first, " + read.problem + ")";
    return edit;
  }
  const toml::table* doc = &*read.doc;
  const LineIndex index(text);
  const toml::node* node = doc->get(key);
  if (node && is_section(*node)) {
    edit.problem = "tb.toml holds " + key + " as a table, not a single value";
    return edit;
  }
  // A value that is not TOML text of a kind the game reads is refused
  // rather than written.
  std::optional<std::string> wanted;
  try {
    const toml::table one = toml::parse("v = " + value);
    if (one.size() == 1) wanted = node_text(*one.get("v"));
  } catch (const toml::parse_error&) {
  }
  if (!wanted) {
    edit.problem = "the value " + value + " for " + key + " is not one the game can read";
    return edit;
  }
  // What the game must read back: the value, and every other value as it
  // was (a line it leaves out that comes to read is no loss).
  std::map<std::string, std::optional<std::string>> meant = values_of(*doc);
  meant[key] = wanted;
  const auto edited = [&](bool at_start) {
    std::string out = text;
    if (node) {
      // Every line that gives the key gets the value, the one the game reads
      // and the earlier ones it leaves out, so the file says one thing.
      std::vector<std::pair<size_t, size_t>> values{{index.offset(node->source().begin), index.offset(node->source().end)}};
      const auto [from, to] = read.earlier.equal_range(key);
      for (auto it = from; it != to; ++it) {
        const size_t base = index.line_start(it->second.first);
        const std::string lines = text.substr(base, index.line_start(it->second.second + 1) - base);
        try {
          const toml::table one = toml::parse(lines);
          if (const toml::node* earlier = one.get(key)) {
            const LineIndex within(lines);
            values.emplace_back(base + within.offset(earlier->source().begin), base + within.offset(earlier->source().end));
          }
        } catch (const toml::parse_error&) {
        }
      }
      std::sort(values.rbegin(), values.rend());
      for (const auto& [begin, end] : values) out.replace(begin, end - begin, value);
      return out;
    }
    if (auto line = read.left_out.find(key); line != read.left_out.end() && !at_start) {
      // The player's line for it that the game leaves out gives way to the
      // value asked for.
      out.replace(index.line_start(line->second), index.line_end(line->second) - index.line_start(line->second),
                  toml_key(key) + " = " + value);
      return out;
    }
    // Keys after the first table header belong to that table, and the game
    // reads only the top level: a new key goes before it. Or at the file's
    // start, where a whole line leaves the rest read as it was.
    const size_t insert_at = at_start ? index.line_start(1) : rex::cvar::TopLevelInsertPlace(text, read.game);
    const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::string added = toml_key(key) + " = " + value + eol;
    if (insert_at == text.size() && !text.empty() && text.back() != '\n') added = eol + added;
    out.insert(insert_at, added);
    return out;
  };
  const auto reads_as_meant = [&](const std::string& out) {
    const SettingsRead check = read_settings(out);
    if (!check.doc) return false;
    const auto values = values_of(*check.doc);
    return std::all_of(meant.begin(), meant.end(), [&](const auto& value) {
      const auto it = values.find(value.first);
      return it != values.end() && it->second == value.second;
    });
  };
  // Where the edit in place would make the file read otherwise (a left-out
  // line that a string begun above it ends), the key goes at the start.
  std::string out = edited(false);
  if (!reads_as_meant(out) && !node) out = edited(true);
  if (!reads_as_meant(out)) {
    edit.problem = "the game would read tb.toml otherwise than meant after " + key + " = " + value + " went in";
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
  platform::CreateFolders(paths.settingsFile.parent_path());
  // The game's saves edit the file under the same lock, so neither writes
  // back what it read before the other's change.
  const rex::cvar::SettingsFolderLock lock(paths.settingsFile.parent_path());
  std::string text;
  if (!ReadFileToString(paths.settingsFile, text)) {
    // Only a missing file is begun afresh: one there that cannot be read
    // holds the player's settings.
    const int cause = errno;
    std::error_code error;
    if (std::filesystem::exists(paths.settingsFile, error) || error) {
      const std::string why =
          "tb.toml could not be read (" + std::generic_category().message(error ? error.value() : cause) + ")";
      SetupLog("Left " + key + " as it is: " + why + ".");
      if (problem) *problem = why;
      return false;
    }
    text.clear();
  }
  SettingEdit edit = EditSettingText(text, key, value);
  if (!edit.ok) {
    SetupLog("Left " + key + " as it is: " + edit.problem + ".");
    if (problem) *problem = edit.problem;
    return false;
  }
  if (edit.text == text) return true;
  // A link's target is replaced, so the link stays; one made read-only is
  // the player's to change.
  const auto target = rex::cvar::SettingsFileTarget(paths.settingsFile);
  std::string cause;
  if (!target)
    cause = "tb.toml is a link that leads nowhere (" + platform::WriteFailureCause(errno) + ")";
  else if (rex::cvar::SettingsFileReadOnly(*target))
    cause = std::string("tb.toml could not be written (") + rex::cvar::kSettingsReadOnlyText + ")";
  else if (WriteFileAtomic(*target, edit.text))
    return true;
  else
    cause = "tb.toml could not be written (" + platform::WriteFailureCause(errno) + ")";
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
    // A link to a file not there yet gets it at its target.
    const auto target = rex::cvar::SettingsFileTarget(paths.settingsFile);
    if (!tmpl.empty() && target && WriteFileAtomic(*target, tmpl)) SetupLog("Wrote the default tb.toml.");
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
  extras.fullscreen = ReadSettingValue(paths, "fullscreen", value) && switch_on(value);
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
