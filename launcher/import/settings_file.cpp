#include "import/settings_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <map>
#include <optional>
#include <random>

#include "app/file_helpers.h"
#include "app/setup_log.h"
#include "import/shortcut.h"
#include "platform/files.h"

namespace tb::launcher {

namespace {

constexpr size_t kMaxNameLength = 15;

// A lock on the saves folder while tb.toml is read, edited and replaced;
// where the folder cannot be locked the edit goes on without.
class FolderLock {
 public:
  explicit FolderLock(const fs::path& folder) {
    fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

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
  // Before the line feed (and a carriage return before it).
  size_t line_end(size_t line) const {
    if (line == 0 || line >= starts_.size()) return text_.size();
    size_t end = starts_[line] - 1;
    if (end > starts_[line - 1] && text_[end - 1] == '\r') --end;
    return end;
  }
  size_t lines() const { return starts_.size(); }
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

// tb.toml as the game reads it. The game takes only the top-level keys, and
// reads past a hand's edit: a key given again takes the later value, a line
// its TOML reader cannot take is left out; a text with more faults than the
// game leaves out (32) is not read at all. The launcher finds keys the same
// way (the same reader, toml++, on a copy with such lines blanked), so a
// quoted or dotted key, a key inside a table and a faulty line look to it as
// to the game.
constexpr int kMostFaults = 32;

struct SettingsRead {
  std::optional<toml::table> doc;  // positions those of the text
  std::map<std::string, size_t> left_out;  // a left-out line's bare key, and the line
  // The earlier definitions of a key given again: its first and last line.
  std::multimap<std::string, std::pair<size_t, size_t>> earlier;
  std::string problem;  // without a table: the first fault
};

std::string_view line_of(const std::string& text, const LineIndex& index, size_t line) {
  const size_t begin = index.line_start(line);
  return std::string_view(text).substr(begin, index.line_end(line) - begin);
}

bool parses(std::string_view text) {
  try {
    (void)toml::parse(text);
    return true;
  } catch (const toml::parse_error&) {
    return false;
  }
}

bool blank_lines(std::string& copy, const LineIndex& index, size_t first, size_t last) {
  bool changed = false;
  for (size_t line = first; line <= last && line <= index.lines(); ++line)
    for (size_t i = index.line_start(line), end = index.line_end(line); i < end; ++i)
      if (copy[i] != ' ') {
        copy[i] = ' ';
        changed = true;
      }
  return changed;
}

std::string bare_key(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && blank(line[i])) ++i;
  const size_t begin = i;
  while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_' || line[i] == '-')) ++i;
  const size_t end = i;
  while (i < line.size() && blank(line[i])) ++i;
  if (end == begin || i == line.size() || line[i] != '=') return {};
  return std::string(line.substr(begin, end - begin));
}

// The later of a top-level key given twice is read: its earlier definition
// is blanked. False where the later line is broken itself, inside a table or
// a dotted key.
bool blank_earlier(std::string& copy, const LineIndex& index, size_t line, SettingsRead& read) {
  const std::string_view later = line_of(copy, index, line);
  if (!parses(later)) return false;
  std::optional<std::string> key;
  for (size_t eq = later.find('='); !key && eq != std::string_view::npos; eq = later.find('=', eq + 1)) {
    try {
      const toml::table one = toml::parse(std::string(later.substr(0, eq)) + "= 0");
      if (one.size() == 1 && one.begin()->second.is_integer()) key = std::string(one.begin()->first.str());
    } catch (const toml::parse_error&) {
    }
  }
  if (!key) return false;
  toml::table before;
  try {
    before = toml::parse(std::string_view(copy).substr(0, index.line_start(line)));
  } catch (const toml::parse_error&) {
    return false;
  }
  size_t first = 0, last = 0;
  for (auto&& [name, node] : before) {
    // A table of a header ("[name]"), not of dotted keys: the later line is its.
    if (is_section(node) && copy[index.offset(node.source().begin)] == '[') return false;
    if (name.str() != *key || node.is_table()) continue;
    first = name.source().begin.line;
    last = node.source().end.line;
  }
  if (first == 0 || last < first || !blank_lines(copy, index, first, last)) return false;
  read.earlier.emplace(*key, std::make_pair(first, last));
  return true;
}

SettingsRead read_settings(const std::string& text) {
  SettingsRead read;
  std::string copy = text;
  const LineIndex index(text);
  // The TOML reader names bytes that are not UTF-8 where it reads from, not
  // on their line: such lines go first.
  int faults = 0;
  for (size_t line = 1; line <= index.lines(); ++line) {
    const std::string_view bytes = line_of(text, index, line);
    const std::string line_text(bytes);
    if (WideToUtf8(Utf8ToWide(line_text)) == line_text) continue;
    if (faults++ == 0) read.problem = "line " + std::to_string(line) + ": the line is not UTF-8 text";
    blank_lines(copy, index, line, line);
    if (std::string key = bare_key(bytes); !key.empty()) read.left_out[key] = line;
  }
  for (int round = faults; round <= kMostFaults; ++round) {
    try {
      read.doc = toml::parse(copy);
      return read;
    } catch (const toml::parse_error& error) {
      const size_t reported = std::max<size_t>(1, error.source().begin.line);
      if (read.problem.empty())
        read.problem = "line " + std::to_string(reported) + ": " + std::string(error.description());
      if (round == kMostFaults) break;
      // A key given again that is not a plain top-level one keeps its first
      // definition.
      const bool repeated = error.description().find("cannot redefine existing") != std::string_view::npos;
      if (repeated && blank_earlier(copy, index, reported, read)) continue;
      // The line at fault, or the one above where a value was begun and
      // never closed.
      size_t line = 0, fallback = 0;
      if (repeated) line = std::min(reported, index.lines());
      for (size_t l = std::clamp<size_t>(reported, 1, index.lines()); l >= 1 && line == 0; --l) {
        const std::string_view at = line_of(copy, index, l);
        if (std::all_of(at.begin(), at.end(), blank)) continue;
        if (!parses(at)) line = l;
        else if (fallback == 0) fallback = l;
      }
      if (line == 0) line = fallback;
      if (line == 0 || !blank_lines(copy, index, line, line)) break;
      if (std::string key = bare_key(line_of(text, index, line)); !key.empty()) read.left_out[key] = line;
    }
  }
  read.left_out.clear();
  read.earlier.clear();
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
  std::string out = text;
  if (const toml::node* node = doc->get(key)) {
    if (is_section(*node)) {
      edit.problem = "tb.toml holds " + key + " as a table, not a single value";
      return edit;
    }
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
  } else if (auto line = read.left_out.find(key); line != read.left_out.end()) {
    // The player's line for it that the game leaves out gives way to the
    // value asked for.
    out.replace(index.line_start(line->second), index.line_end(line->second) - index.line_start(line->second),
                toml_key(key) + " = " + value);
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
  const SettingsRead check = read_settings(out);
  const toml::node* written = check.doc ? check.doc->get(key) : nullptr;
  std::optional<std::string> wanted;
  try {
    const toml::table one = toml::parse("v = " + value);
    if (one.size() == 1) wanted = node_text(*one.get("v"));
  } catch (const toml::parse_error&) {
  }
  if (!written || !wanted || node_text(*written) != wanted ||
      check.doc->size() != doc->size() + (doc->get(key) ? 0 : 1)) {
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
  platform::CreateFolders(paths.settingsFile.parent_path());
  // The game's saves edit the file under the same lock, so neither writes
  // back what it read before the other's change.
  const FolderLock lock(paths.settingsFile.parent_path());
  std::string text;
  if (!ReadFileToString(paths.settingsFile, text)) text.clear();
  SettingEdit edit = EditSettingText(text, key, value);
  if (!edit.ok) {
    SetupLog("Left " + key + " as it is: " + edit.problem + ".");
    if (problem) *problem = edit.problem;
    return false;
  }
  if (edit.text == text) return true;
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
