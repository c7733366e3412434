// The settings file (TOML). Loading applies the top-level keys by name;
// saving edits the file in place (only the values of the settings this
// program set change, comments, other keys and tables stay) and replaces it
// through a temporary file, so an interrupted save leaves the old file whole.
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "registry_internal.h"
#include "rex/filesystem.h"
#include "rex/logging.h"
#include "rex/save_report.h"
#include "rex/settings_text.h"
#include "rex/utf8.h"

namespace rex::cvar {
namespace {

namespace fs = std::filesystem;
using detail::Source;

std::mutex& save_mutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

std::function<bool()>& before_replace_hook() {
  static auto* hook = new std::function<bool()>;
  return *hook;
}

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(content).str();
}

// The whole file, or why it cannot be read: a folder in its place reads as
// nothing through a stream, so it is named as such.
std::optional<std::string> read_settings_file(const fs::path& path, std::string& why, bool& missing) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    missing = errno == ENOENT;
    why = std::strerror(errno);
    return std::nullopt;
  }
  struct stat info {};
  std::string content;
  if (::fstat(fd, &info) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    why = S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file";
  } else {
    char buffer[16384];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0) {
        content.append(buffer, static_cast<size_t>(got));
      } else if (got == 0) {
        ::close(fd);
        return content;
      } else if (errno != EINTR) {
        why = std::strerror(errno);
        break;
      }
    }
  }
  ::close(fd);
  return std::nullopt;
}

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

// The top-level keys with their values as node_text gives them.
std::map<std::string, std::optional<std::string>, std::less<>> top_level_values(const toml::table& doc) {
  std::map<std::string, std::optional<std::string>, std::less<>> values;
  for (auto&& [key, node] : doc) values.emplace(std::string(key.str()), node_text(node));
  return values;
}

// The text reads (as ConfigFileValues) and gives every key of `meant` its
// value there.
bool reads_as(const std::string& text, const std::map<std::string, std::optional<std::string>, std::less<>>& meant) {
  const auto values = ConfigFileValues(text);
  return values && std::all_of(meant.begin(), meant.end(), [&](const auto& value) {
           const auto it = values->find(value.first);
           return it != values->end() && it->second == value.second;
         });
}

// A TOML basic string. Bytes that are not UTF-8 cannot be written in TOML and
// become U+FFFD, so the file stays readable.
std::string toml_string(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (length > 1) {
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04X", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

bool is_bare_scalar(FlagType type, std::string_view text) {
  if (text.empty() || text.find_first_of("\r\n#=\"'") != std::string_view::npos) return false;
  if (type == FlagType::Bool) return text == "true" || text == "false";
  try {
    auto doc = toml::parse("v = " + std::string(text));
    const toml::node* node = doc.get("v");
    if (!node || doc.size() != 1) return false;
    if (type == FlagType::Double) return node->is_floating_point() || node->is_integer();
    if (type == FlagType::String) return false;
    return node->is_integer();
  } catch (const toml::parse_error&) {
    return false;
  }
}

std::string toml_value(const detail::SaveItem& item) {
  return is_bare_scalar(item.type, item.text) ? item.text : toml_string(item.text);
}

// A value's text as the reader gives it back from the file.
std::optional<std::string> read_back(const std::string& value) {
  try {
    const toml::table one = toml::parse("v = " + value);
    return node_text(*one.get("v"));
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
}

// Why a save that would change how the file reads was not written.
constexpr const char* kSettingsReadOtherwiseText = "lines of the file that the game leaves out would read otherwise";

std::string one_line(std::string_view text) {
  std::string line(text);
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return line;
}

bool write_replacing(const fs::path& path, const std::string& content) {
  if (auto& hook = before_replace_hook(); hook && !hook()) {
    errno = 0;  // no system call failed
    return false;
  }
  return rex::filesystem::ReplaceFile(path, content);
}

constexpr int kMostKeptCopies = 99;

// What the player is told was not saved.
constexpr const char* kSettingsName = "settings";

// Where a file that does not parse is kept (see SetAsideConfig); `same` says
// that the place already holds its bytes. Called under the save lock.
std::optional<fs::path> kept_place(const fs::path& path, const std::string& content, bool& same) {
  for (int n = 1; n <= kMostKeptCopies; ++n) {
    fs::path kept = path;
    kept += n == 1 ? std::string(".bak") : ".bak." + std::to_string(n);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(kept, error);
    if (status.type() == fs::file_type::not_found) {
      same = false;
      return kept;
    }
    if (error || !fs::is_regular_file(status)) continue;
    if (const auto held = read_file(kept); held && *held == content) {
      same = true;
      return kept;
    }
  }
  return std::nullopt;
}

}  // namespace

ConfigStatus LoadConfig(const fs::path& path) {
  ConfigStatus status;
  const std::string where = "Settings file " + path.string();
  std::string why;
  bool missing = false;
  auto content = read_settings_file(path, why, missing);
  if (!content) {
    status.ok = false;
    status.unreadable = !missing;
    status.message = "cannot be read (" + why + ")";
    detail::Report(spdlog::level::err, fmt::format("{} cannot be read ({}); the settings stay as they are", where, why));
    return status;
  }
  SettingsText read = ReadSettingsText(*content, path.string());
  if (!read.doc) {
    status.ok = false;
    status.malformed = true;
    status.line = read.line;
    status.message = read.message;
    detail::Report(spdlog::level::err,
                   fmt::format("{}: line {}: {}; too much of it cannot be read, so none of its settings are used",
                               where, status.line, status.message));
    return status;
  }
  for (const SettingsFault& fault : read.faults) {
    if (fault.repeated)
      detail::Report(spdlog::level::warn, fmt::format("{}: line {} gives {} again; the value of line {} is used, "
                                                      "line {}'s is not",
                                                      where, fault.line, fault.key, fault.line, fault.earlier_line));
    else
      detail::Report(spdlog::level::warn, fmt::format("{}: line {} is left out ({}): {}", where, fault.line,
                                                      fault.text, fault.what));
    status.faults.push_back(static_cast<const ConfigFault&>(fault));
  }
  const toml::table& doc = *read.doc;
  std::set<std::string, std::less<>> dropped;
  for (auto& key : detail::DroppedKeys()) dropped.insert(key.name);
  // Old names come last, and give way to the new name in the same file.
  std::vector<std::pair<std::string, std::string>> old_names;
  for (auto&& [key, node] : doc) {
    const std::string_view name = key.str();
    auto text = node_text(node);
    if (dropped.count(name) && !node.is_table()) status.old_keys = true;
    if (!text) {
      if (detail::TypeOf(name))
        detail::Report(spdlog::level::warn, fmt::format("{}: {} has no value of a usable kind", where, name));
      continue;
    }
    if (!detail::TypeOf(name) && detail::FindOldName(name)) {
      old_names.emplace_back(name, *text);
      continue;
    }
    detail::ApplyGiven(name, *text, Source::kFile, where);
  }
  for (const auto& [name, text] : old_names) {
    const auto old = detail::FindOldName(name);
    if (old && !old->name.empty() && doc.contains(old->name)) continue;
    detail::ApplyGiven(name, text, Source::kFile, where);
  }
  return status;
}

bool SaveConfig(const fs::path& path) {
  std::lock_guard lock(save_mutex());
  auto log = GetLogger("core");
  std::error_code error;
  // The saves folder may not exist yet on a first start.
  if (!path.parent_path().empty()) fs::create_directories(path.parent_path(), error);
  const SettingsFolderLock folder_lock(path.parent_path());
  // A link's target is edited, so the link stays.
  const auto target = SettingsFileTarget(path);
  if (!target) {
    const int cause = errno;
    log->error("Settings file {} is a link that leads nowhere ({}); it was not saved", path.string(),
               std::strerror(cause));
    ReportNotSaved(kSettingsName, path, cause);
    return false;
  }

  std::string original;
  if (fs::exists(path, error)) {
    errno = 0;
    auto content = read_file(path);
    if (!content) {
      const int cause = errno;
      log->error("Settings file {} cannot be read, so it was not saved", path.string());
      ReportNotSaved(kSettingsName, path, cause);
      return false;
    }
    original = std::move(*content);
  } else if (error) {
    log->error("Settings file {}: {}; it was not saved", path.string(), error.message());
    ReportNotSaved(kSettingsName, path, error.value());
    return false;
  }

  SettingsText read = ReadSettingsText(original, path.string());
  if (!read.doc) {
    // The player's text is kept aside before a fresh file takes its place.
    bool same = false;
    const auto kept = kept_place(path, original, same);
    if (!kept || (!same && !write_replacing(*kept, original))) {
      const int cause = kept ? errno : 0;
      log->error("Settings file {} cannot be read and could not be kept aside; it was not saved", path.string());
      ReportNotSaved(kSettingsName, path, cause);
      return false;
    }
    log->warn("Settings file {} could not be read (line {}); kept it as {}", path.string(), read.line,
              kept->string());
    original.clear();
    read.doc = toml::table{};
  }
  const toml::table& doc = *read.doc;
  const LineIndex index(original);
  // A line left out that seems to set a setting: a value of the program's
  // takes its place, and no second line for it is added beside it.
  std::map<std::string, int, std::less<>> left_out;
  for (const auto& fault : read.faults)
    if (!fault.repeated && !fault.key.empty()) left_out[fault.key] = fault.line;

  const auto items = detail::SnapshotForSave();
  std::map<std::string_view, const detail::SaveItem*> by_name;
  for (auto& item : items) by_name.emplace(item.name, &item);

  struct Edit {
    size_t begin, end;
    std::string text;
  };
  std::vector<Edit> edits;
  std::set<std::string_view> present;
  // What the saved file must read as: the file's values but for those this
  // save writes or drops (a line left out that comes to read is no loss).
  std::map<std::string, std::optional<std::string>, std::less<>> meant = top_level_values(doc);
  // Old names' keys go, but not from a file with lines left out: taking
  // lines away could make those read otherwise.
  const bool left_out_lines = std::any_of(read.faults.begin(), read.faults.end(),
                                          [](const auto& fault) { return !fault.repeated; });
  std::map<std::string, std::string, std::less<>> dropped;
  if (!left_out_lines)
    for (auto& key : detail::DroppedKeys()) dropped.emplace(key.name, key.comment);
  for (auto&& [key, node] : doc) {
    auto it = by_name.find(key.str());
    // A setting's name already taken by anything in the file is never added
    // a second time: TOML refuses a key defined twice.
    if (it != by_name.end()) present.insert(it->first);
    if ((node.is_table() && !node.as_table()->is_inline()) || node.is_array_of_tables()) continue;
    // A key of its own (a value or an array; a table made of dotted keys has
    // no place in the text to cut) goes: its whole lines, with the comment a
    // save once wrote above it.
    if (auto d = dropped.find(key.str()); d != dropped.end() && it == by_name.end() && !node.is_table() &&
                                          key.source().begin.line != 0 &&
                                          node.source().end.line >= key.source().begin.line) {
      const auto line = key.source().begin.line;
      size_t begin = index.line_start(line);
      const size_t end = index.line_start(node.source().end.line + 1);
      if (!d->second.empty() && line > 1) {
        const size_t above = index.line_start(line - 1);
        std::string_view previous(original.data() + above, begin - above);
        while (!previous.empty() && (previous.back() == '\n' || previous.back() == '\r')) previous.remove_suffix(1);
        if (previous == "# " + one_line(d->second)) begin = above;
      }
      edits.push_back({begin, end, ""});
      meant.erase(d->first);
      continue;
    }
    // The file's value stands unless this program set the setting since:
    // another program may have written it meanwhile.
    if (it == by_name.end() || it->second->overridden || it->second->changed == 0) continue;
    const size_t begin = index.offset(node.source().begin);
    const size_t end = index.offset(node.source().end);
    std::string value = toml_value(*it->second);
    meant[std::string(it->first)] = read_back(value);
    if (original.compare(begin, end - begin, value) != 0) edits.push_back({begin, end, value});
  }

  // A dropped key given more than once goes from every line that gives it.
  for (const auto& fault : read.faults)
    if (fault.repeated && dropped.count(fault.key) && !by_name.count(fault.key))
      edits.push_back({index.line_start(static_cast<size_t>(fault.earlier_line)),
                       index.line_start(static_cast<size_t>(fault.earlier_last) + 1), ""});

  // The settings the file does not give: a value for a left-out line that
  // seems to set one goes in that line's place, the others where a new
  // top-level key goes. Or, where that would make the file read otherwise
  // (a left-out line that a string begun above it ends, say), all of them
  // at the file's start: a whole line there leaves the rest read as it was.
  const std::string eol = original.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const auto with_additions = [&](bool at_start) {
    std::vector<Edit> all = edits;
    std::string added;
    for (auto& item : items) {
      if (present.count(item.name) || item.overridden) continue;
      const auto line = left_out.find(item.name);
      if (line != left_out.end() && item.changed == 0) continue;
      meant[item.name] = read_back(toml_value(item));
      if (line != left_out.end() && !at_start) {
        const auto at = static_cast<size_t>(line->second);
        all.push_back({index.line_start(at), index.line_end(at), item.name + " = " + toml_value(item)});
        continue;
      }
      if (!item.description.empty()) added += "# " + one_line(item.description) + eol;
      added += item.name + " = " + toml_value(item) + eol;
    }
    if (!added.empty()) {
      const size_t insert_at = at_start ? index.line_start(1) : TopLevelInsertPlace(original, read);
      if (insert_at == original.size() && !original.empty() && original.back() != '\n') added = eol + added;
      if (insert_at < original.size()) added += eol;
      all.push_back({insert_at, insert_at, std::move(added)});
    }
    std::sort(all.begin(), all.end(), [](const Edit& a, const Edit& b) { return a.begin > b.begin; });
    std::string content = original;
    for (auto& edit : all) content.replace(edit.begin, edit.end - edit.begin, edit.text);
    return content;
  };
  std::string content = with_additions(false);
  if (!reads_as(content, meant)) content = with_additions(true);
  if (!reads_as(content, meant)) {
    log->error("Settings file {}: its lines the game leaves out would make it read otherwise with this save's "
               "changes; it was not saved",
               path.string());
    ReportNotSaved(kSettingsName, path, std::string(kSettingsReadOtherwiseText));
    return false;
  }

  // A save that changes nothing leaves the file as it is.
  if (content == original && fs::is_regular_file(path, error)) {
    detail::ForgetChanges(items);
    ReportSaved(kSettingsName, path);
    return true;
  }
  // One made read-only is the player's to change.
  if (SettingsFileReadOnly(*target)) {
    log->error("Settings file {} is read-only; it was not saved", path.string());
    ReportNotSaved(kSettingsName, path, std::string(kSettingsReadOnlyText));
    return false;
  }
  if (!write_replacing(*target, content)) {
    const int cause = errno;
    log->error("Settings file {} could not be written ({}); the old file is unchanged", path.string(),
               std::strerror(cause));
    ReportNotSaved(kSettingsName, path, cause);
    return false;
  }
  detail::ForgetChanges(items);
  ReportSaved(kSettingsName, path);
  return true;
}

std::optional<std::map<std::string, std::optional<std::string>, std::less<>>> ConfigFileValues(
    const std::string& text) {
  const SettingsText read = ReadSettingsText(text, {});
  if (!read.doc) return std::nullopt;
  return top_level_values(*read.doc);
}

std::optional<fs::path> SetAsideConfig(const fs::path& path) {
  std::lock_guard lock(save_mutex());
  const SettingsFolderLock folder_lock(path.parent_path());
  const auto content = read_file(path);
  if (!content) return std::nullopt;
  bool same = false;
  const auto kept = kept_place(path, *content, same);
  if (!kept) return std::nullopt;
  // A link stays: the file it leads to goes once its bytes are kept, and
  // the next save writes that file afresh.
  const auto target = SettingsFileTarget(path);
  if (!target) return std::nullopt;
  if (same || *target != path) {
    if (!same && !write_replacing(*kept, *content)) return std::nullopt;
    std::error_code error;
    return fs::remove(*target, error) ? kept : std::nullopt;
  }
  // A copy that appeared there meanwhile is not replaced; a file system
  // without that kind of rename gets a plain one to the free name.
  if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, kept->c_str(), RENAME_NOREPLACE) == 0) return kept;
  if (errno != EINVAL && errno != ENOSYS) return std::nullopt;
  std::error_code error;
  fs::rename(path, *kept, error);
  return error ? std::nullopt : kept;
}

namespace testing {
void SetBeforeReplaceHook(std::function<bool()> hook) {
  std::lock_guard lock(save_mutex());
  before_replace_hook() = std::move(hook);
}
}  // namespace testing

}  // namespace rex::cvar
