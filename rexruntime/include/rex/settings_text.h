#pragma once
// Reading the settings file's text as far as it can be read. A player edits
// the file by hand, and one repeated or broken line must not cost every other
// setting: a key given again at the top level takes the later value (the
// earlier definition is left out), and a line the TOML reader cannot take is
// left out, the rest read as it stands. Only a text with more faults than
// a hand's edit makes is not read at all.
#include <toml++/toml.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rex/cvar.h"

namespace rex::cvar {

// Byte offsets of toml++ source positions (1-based lines, columns counted
// in code points). A leading byte-order mark is not part of the first line:
// the reader skips it.
class LineIndex {
 public:
  explicit LineIndex(const std::string& text);
  size_t line_start(size_t line) const;
  // The line's end, before its line feed (and a carriage return before it).
  size_t line_end(size_t line) const;
  size_t offset(const toml::source_position& position) const;
  size_t lines() const { return starts_.size(); }

 private:
  const std::string& text_;
  std::vector<size_t> starts_;
};

// A fault as LoadConfig reports it, with where a repeated key's earlier
// definition ends.
struct SettingsFault : ConfigFault {
  int earlier_last = 0;  // the last line of the earlier definition left out
};

struct SettingsText {
  // The table read, its source positions those of the original text; none
  // when the text has too many faults to be read at all.
  std::optional<toml::table> doc;
  // A left-out line's key is the top-level setting it seems to set: only
  // a line above the first table header has one (below it, the line is the
  // table's).
  std::vector<SettingsFault> faults;
  int line = 0;          // without a table: the first fault's line
  std::string message;   // and what it was
  size_t first_table_line = 0;  // the first table header's line; 0: none
};

SettingsText ReadSettingsText(const std::string& text, std::string_view source);

// Where a key added at the top level goes in a text read as `read`: before
// the first table header, else at the end, but before a last line left out
// that has no line end (a line end after it could make it read, a lone
// carriage return before it).
size_t TopLevelInsertPlace(const std::string& text, const SettingsText& read);

// The file a write of the settings at `path` replaces: a symbolic link's
// target, through every link, so the link stays; `path` when it is none.
// None when the links go round or one cannot be read.
std::optional<std::filesystem::path> SettingsFileTarget(const std::filesystem::path& path);

// A settings file made read-only (its owner's write bit cleared): a save
// leaves it as it is and says so, rather than replacing it through its
// folder.
bool SettingsFileReadOnly(const std::filesystem::path& file);
inline constexpr const char* kSettingsReadOnlyText = "the file is read-only";

// Two programs editing one settings file (two games of one installation,
// the launcher's edits) would each write back what they read before the
// other's change: an edit reads, changes and replaces the file while it
// holds this lock on the file's folder. Where the folder cannot be locked
// the edit goes on without.
class SettingsFolderLock {
 public:
  explicit SettingsFolderLock(const std::filesystem::path& folder);
  ~SettingsFolderLock();
  SettingsFolderLock(const SettingsFolderLock&) = delete;
  SettingsFolderLock& operator=(const SettingsFolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace rex::cvar
