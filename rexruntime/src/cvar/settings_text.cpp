// The settings file's text read past the faults a hand's edit makes: the
// TOML reader is run again on a copy in which the faulty line is blanked
// (spaces in place of its bytes, so every other byte keeps its offset and
// the table's source positions are those of the original text).
#include "rex/settings_text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "rex/utf8.h"

namespace rex::cvar {
namespace {

constexpr size_t kShownLineBytes = 60;

// A table begun by a header ("[name]", "[[name]]"), not by dotted keys: the
// keys after it are the table's.
bool is_header(const toml::node& node, const std::string& text, const LineIndex& index) {
  if (!((node.is_table() && !node.as_table()->is_inline()) || node.is_array_of_tables())) return false;
  const size_t at = index.offset(node.source().begin);
  return at < text.size() && text[at] == '[';
}

// The first line of a table header in a table read: a table's own ("[a]";
// "[b.c]" also opens b, whose position a later "[b]" takes) or an array of
// tables' ("[[a]]"); 0 for none.
size_t first_header_line(const toml::table& table, const std::string& text, const LineIndex& index) {
  size_t first = 0;
  const auto take = [&first](size_t line) {
    if (line != 0 && (first == 0 || line < first)) first = line;
  };
  const auto visit = [&](const toml::node& node) {
    const toml::table* child = node.as_table();
    if (!child || child->is_inline()) return;
    if (is_header(node, text, index)) take(node.source().begin.line);
    take(first_header_line(*child, text, index));
  };
  for (auto&& [key, node] : table) {
    if (node.is_array_of_tables()) {
      for (const toml::node& element : *node.as_array()) visit(element);
    } else {
      visit(node);
    }
  }
  return first;
}

std::string_view line_of(const std::string& text, const LineIndex& index, size_t line) {
  const size_t begin = index.line_start(line);
  return std::string_view(text).substr(begin, index.line_end(line) - begin);
}

bool blank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

bool parses(std::string_view text) {
  try {
    (void)toml::parse(text);
    return true;
  } catch (const toml::parse_error&) {
    return false;
  }
}

// A plain (or quoted) key that a line defines, read from the text before one
// of its '=' signs; none for a dotted key or a line that defines none.
std::optional<std::string> key_of(std::string_view line) {
  for (size_t eq = line.find('='); eq != std::string_view::npos; eq = line.find('=', eq + 1)) {
    try {
      const toml::table one = toml::parse(std::string(line.substr(0, eq)) + "= 0");
      if (one.size() == 1 && one.begin()->second.is_integer()) return std::string(one.begin()->first.str());
    } catch (const toml::parse_error&) {
    }
  }
  return std::nullopt;
}

// The bare key a line starts with, as a reader of the file would take it.
std::string bare_key(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  const size_t begin = i;
  while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_' || line[i] == '-'))
    ++i;
  const size_t end = i;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (end == begin || i == line.size() || line[i] != '=') return {};
  return std::string(line.substr(begin, end - begin));
}

// The line as a message can show it: trimmed, shortened at a letter's end,
// control bytes and bytes that are not UTF-8 as '?'.
std::string shown(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  std::string out;
  for (size_t i = 0; i < line.size();) {
    const size_t length = Utf8SequenceLength(line, i);
    if (out.size() + std::max<size_t>(length, 1) > kShownLineBytes) {
      out += "...";
      break;
    }
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (length == 0 || (length == 1 && (c < 0x20 || c == 0x7F))) {
      out += '?';
      i += std::max<size_t>(length, 1);
      continue;
    }
    out.append(line.substr(i, length));
    i += length;
  }
  return out;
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

// A top-level key given again: its earlier definition is left out, so the
// later value is read, as a later line of a hand-edited file is meant to win.
bool leave_out_earlier(std::string& copy, const LineIndex& index, size_t line, std::vector<SettingsFault>& faults) {
  // A later line that is broken itself is left out instead, and the earlier
  // value stands.
  if (!parses(line_of(copy, index, line))) return false;
  const auto key = key_of(line_of(copy, index, line));
  if (!key) return false;
  toml::table before;
  try {
    before = toml::parse(std::string_view(copy).substr(0, index.line_start(line)));
  } catch (const toml::parse_error&) {
    return false;
  }
  size_t first = 0, last = 0;
  for (auto&& [name, node] : before) {
    if (is_header(node, copy, index)) return false;  // the later line belongs to a table
    if (name.str() != *key || node.is_table()) continue;
    first = name.source().begin.line;
    last = node.source().end.line;
  }
  if (first == 0 || last < first || !blank_lines(copy, index, first, last)) return false;
  SettingsFault fault;
  fault.repeated = true;
  fault.line = static_cast<int>(line);
  fault.earlier_line = static_cast<int>(first);
  fault.earlier_last = static_cast<int>(last);
  fault.key = *key;
  faults.push_back(std::move(fault));
  return true;
}

// The line a fault lies on: the reported one when it does not read by
// itself, else the nearest line above that does not (a string or an array
// begun there and never closed makes the reader stop further down).
size_t faulty_line(const std::string& copy, const LineIndex& index, size_t reported) {
  reported = std::clamp<size_t>(reported, 1, index.lines());
  size_t fallback = 0;
  for (size_t line = reported; line >= 1; --line) {
    const std::string_view text = line_of(copy, index, line);
    if (blank(text)) continue;
    if (!parses(text)) return line;
    if (fallback == 0) fallback = line;
  }
  return fallback;
}

}  // namespace

LineIndex::LineIndex(const std::string& text) : text_(text) {
  starts_.push_back(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts_.push_back(i + 1);
}

size_t LineIndex::line_start(size_t line) const {
  if (line == 0) return 0;
  return line - 1 < starts_.size() ? starts_[line - 1] : text_.size();
}

size_t LineIndex::line_end(size_t line) const {
  if (line == 0 || line > starts_.size()) return text_.size();
  if (line == starts_.size()) return text_.size();
  size_t end = starts_[line] - 1;  // the line feed
  if (end > starts_[line - 1] && text_[end - 1] == '\r') --end;
  return end;
}

size_t LineIndex::offset(const toml::source_position& position) const {
  size_t at = line_start(position.line);
  for (size_t column = 1; column < position.column && at < text_.size(); ++column) {
    ++at;
    while (at < text_.size() && (static_cast<unsigned char>(text_[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

SettingsText ReadSettingsText(const std::string& text, std::string_view source) {
  SettingsText out;
  std::string copy = text;
  const LineIndex index(text);
  // The TOML reader names bytes that are not UTF-8 at the place it reads
  // from, not the line that holds them: such lines are found first.
  for (size_t line = 1; line <= index.lines(); ++line) {
    const std::string_view bytes = line_of(text, index, line);
    if (IsValidUtf8(bytes)) continue;
    if (out.faults.empty()) {
      out.line = static_cast<int>(line);
      out.message = "the line is not UTF-8 text";
    }
    SettingsFault fault;
    fault.line = static_cast<int>(line);
    fault.key = bare_key(bytes);
    fault.text = shown(bytes);
    fault.what = "the line is not UTF-8 text";
    blank_lines(copy, index, line, line);
    out.faults.push_back(std::move(fault));
  }
  for (int round = static_cast<int>(out.faults.size()); round <= kMostConfigFaults; ++round) {
    try {
      out.doc = toml::parse(copy, source);
      out.first_table_line = first_header_line(*out.doc, text, index);
      // A line left out below a table header would be the table's.
      for (SettingsFault& fault : out.faults)
        if (!fault.repeated && out.first_table_line != 0 && static_cast<size_t>(fault.line) > out.first_table_line)
          fault.key.clear();
      std::stable_sort(out.faults.begin(), out.faults.end(),
                       [](const SettingsFault& a, const SettingsFault& b) { return a.line < b.line; });
      return out;
    } catch (const toml::parse_error& error) {
      const size_t reported = std::max<size_t>(1, error.source().begin.line);
      if (out.faults.empty()) {
        out.line = static_cast<int>(reported);
        out.message = std::string(error.description());
      }
      if (round == kMostConfigFaults) break;
      // A key given again that is not a plain top-level one (inside a table,
      // a dotted key) keeps its first definition.
      const bool repeated = error.description().find("cannot redefine existing") != std::string_view::npos;
      if (repeated && leave_out_earlier(copy, index, reported, out.faults)) continue;
      const size_t line = repeated ? std::min(reported, index.lines()) : faulty_line(copy, index, reported);
      if (line == 0) break;
      SettingsFault fault;
      fault.line = static_cast<int>(line);
      fault.key = bare_key(line_of(text, index, line));
      fault.text = shown(line_of(text, index, line));
      fault.what = std::string(error.description());
      if (!blank_lines(copy, index, line, line)) break;
      out.faults.push_back(std::move(fault));
    }
  }
  out.faults.clear();
  return out;
}

size_t TopLevelInsertPlace(const std::string& text, const SettingsText& read) {
  const LineIndex index(text);
  if (read.first_table_line != 0) return index.line_start(read.first_table_line);
  const bool open_last_line = !text.empty() && text.back() != '\n';
  if (open_last_line && std::any_of(read.faults.begin(), read.faults.end(), [&](const SettingsFault& fault) {
        return !fault.repeated && static_cast<size_t>(fault.line) == index.lines();
      }))
    return index.line_start(index.lines());
  return text.size();
}

std::optional<std::filesystem::path> SettingsFileTarget(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  constexpr int kMostLinks = 40;  // as the system follows them
  fs::path at = path;
  for (int link = 0; link <= kMostLinks; ++link) {
    std::error_code error;
    // A missing file, or one that cannot be looked at, is written (or fails)
    // under its own name.
    if (fs::symlink_status(at, error).type() != fs::file_type::symlink) return at;
    const fs::path to = fs::read_symlink(at, error);
    if (error) {
      errno = error.value();
      return std::nullopt;
    }
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  errno = ELOOP;
  return std::nullopt;
}

bool SettingsFileReadOnly(const std::filesystem::path& file) {
  // The owner's write bit, not this user's access: in an installation that
  // several users share, another user's file is replaced through the
  // folder they all may write.
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0;
}

SettingsFolderLock::SettingsFolderLock(const std::filesystem::path& folder) {
  fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    ::close(fd_);
    fd_ = -1;
    return;
  }
}

SettingsFolderLock::~SettingsFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace rex::cvar
