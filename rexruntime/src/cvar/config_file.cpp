// The settings file (TOML). Loading applies the top-level keys by name;
// saving edits the file in place (only the values of registered settings
// change, comments, other keys and tables stay) and replaces it through a
// temporary file, so an interrupted save leaves the old file whole.
#include <fcntl.h>
#include <fmt/format.h>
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

// Byte offsets of toml++ source positions (1-based lines, columns counted
// in code points). A leading byte-order mark is not part of the first line:
// the reader skips it.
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

std::string one_line(std::string_view text) {
  std::string line(text);
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return line;
}

bool write_replacing(const fs::path& path, const std::string& content) {
  if (auto& hook = before_replace_hook(); hook && !hook()) return false;
  return rex::filesystem::ReplaceFile(path, content);
}

constexpr int kMostKeptCopies = 99;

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
  toml::table doc;
  try {
    doc = toml::parse(*content, path.string());
  } catch (const toml::parse_error& error) {
    status.ok = false;
    status.malformed = true;
    status.line = static_cast<int>(error.source().begin.line);
    status.message = std::string(error.description());
    detail::Report(spdlog::level::err, fmt::format("{}: line {}: {}; none of its settings are used", where,
                                                   status.line, status.message));
    return status;
  }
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

  std::string original;
  std::error_code error;
  if (fs::exists(path, error)) {
    auto content = read_file(path);
    if (!content) {
      log->error("Settings file {} cannot be read, so it was not saved", path.string());
      return false;
    }
    original = std::move(*content);
  } else if (error) {
    log->error("Settings file {}: {}; it was not saved", path.string(), error.message());
    return false;
  }

  toml::table doc;
  try {
    doc = toml::parse(original, path.string());
  } catch (const toml::parse_error& parse_error) {
    // The player's text is kept aside before a fresh file takes its place.
    bool same = false;
    const auto kept = kept_place(path, original, same);
    if (!kept || (!same && !write_replacing(*kept, original))) {
      log->error("Settings file {} is malformed and could not be kept aside; it was not saved",
                 path.string());
      return false;
    }
    log->warn("Settings file {} was malformed (line {}); kept it as {}", path.string(),
              parse_error.source().begin.line, kept->string());
    original.clear();
    doc = toml::table{};
  }

  const auto items = detail::SnapshotForSave();
  std::map<std::string_view, const detail::SaveItem*> by_name;
  for (auto& item : items) by_name.emplace(item.name, &item);

  struct Edit {
    size_t begin, end;
    std::string text;
  };
  std::vector<Edit> edits;
  std::set<std::string_view> present;
  const LineIndex index(original);
  size_t insert_at = original.size();
  std::map<std::string, std::string, std::less<>> dropped;
  for (auto& key : detail::DroppedKeys()) dropped.emplace(key.name, key.comment);
  for (auto&& [key, node] : doc) {
    auto it = by_name.find(key.str());
    // A setting's name already taken by anything in the file is never added
    // a second time: TOML refuses a key defined twice.
    if (it != by_name.end()) present.insert(it->first);
    const bool section =
        (node.is_table() && !node.as_table()->is_inline()) || node.is_array_of_tables();
    if (section) {
      insert_at = std::min(insert_at, index.line_start(node.source().begin.line));
      continue;
    }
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
      continue;
    }
    if (it == by_name.end() || it->second->overridden) continue;
    const size_t begin = index.offset(node.source().begin);
    const size_t end = index.offset(node.source().end);
    std::string value = toml_value(*it->second);
    if (original.compare(begin, end - begin, value) != 0) edits.push_back({begin, end, value});
  }

  const std::string eol = original.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  std::string added;
  for (auto& item : items) {
    if (present.count(item.name) || item.overridden) continue;
    if (!item.description.empty()) added += "# " + one_line(item.description) + eol;
    added += item.name + " = " + toml_value(item) + eol;
  }
  if (!added.empty()) {
    if (insert_at == original.size() && !original.empty() && original.back() != '\n')
      added = eol + added;
    if (insert_at < original.size()) added += eol;
    edits.push_back({insert_at, insert_at, std::move(added)});
  }
  std::sort(edits.begin(), edits.end(),
            [](const Edit& a, const Edit& b) { return a.begin > b.begin; });
  std::string content = original;
  for (auto& edit : edits) content.replace(edit.begin, edit.end - edit.begin, edit.text);

  // The saves folder may not exist yet on a first start.
  if (!path.parent_path().empty()) fs::create_directories(path.parent_path(), error);
  if (!write_replacing(path, content)) {
    log->error("Settings file {} could not be written; the old file is unchanged", path.string());
    return false;
  }
  return true;
}

std::optional<fs::path> SetAsideConfig(const fs::path& path) {
  std::lock_guard lock(save_mutex());
  const auto content = read_file(path);
  if (!content) return std::nullopt;
  bool same = false;
  const auto kept = kept_place(path, *content, same);
  if (!kept) return std::nullopt;
  if (same) {
    std::error_code error;
    return fs::remove(path, error) ? kept : std::nullopt;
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
