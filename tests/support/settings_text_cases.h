#pragma once
// How tb.toml is read past a player's hand edits, which the game's settings
// reader and the launcher's reader each follow, and where each program's
// change of a setting goes: both programs' tests run these cases, so a
// change to one reader or writer that the other does not follow fails.
#include <optional>
#include <string>
#include <vector>

namespace tb::test {

// What each program's change of "fullscreen" to true does to the file.
enum class SettingsChange {
  kWritten,  // written where the game reads it back
  kTaken,    // a table holds the name: the launcher refuses, the game's save leaves it
  kUnread,   // the game reads none of it: the launcher refuses, the game's save keeps it aside
};

struct SettingsTextCase {
  std::string text;                  // the whole file
  std::optional<std::string> value;  // what "fullscreen" reads as; none: no value
  SettingsChange change = SettingsChange::kWritten;
};

inline std::vector<SettingsTextCase> SettingsTextCases() {
  using namespace std::string_literals;
  std::string too_many = "fullscreen = true\n";
  for (int i = 0; i <= 32; ++i) too_many += "= =\n";
  return {
      {"fullscreen = true\n", "true"},
      {"fullscreen = 1.0 # mine\n", "1"},
      {"fullscreen = \"\\\"on\\\"\"\n", "\"on\""},  // quotes inside the string are its text
      {"x = 1\n", std::nullopt},
      {"[video]\nfullscreen = true\n", std::nullopt},  // only the top level
      {"fullscreen.l = true\n", std::nullopt, SettingsChange::kTaken},
      {"fullscreen = [1]\n", std::nullopt},
      // A key given again: the later value.
      {"fullscreen = false\nx = 1\nfullscreen = true\n", "true"},
      {"fullscreen = 1\n\"fullscreen\" = 0\n'fullscreen' = 'yes'\n", "yes"},
      {"fullscreen = true\nfullscreen = = no\n", "true"},  // unless the later line is broken
      {"fullscreen = true\n[t]\nfullscreen = false\n[t]\n", "true"},
      // A line that does not parse is left out, the rest read.
      {"x = = 1\nfullscreen = \"on\"\n", "on"},
      {"fullscreen = true\n\0\n"s, "true"},
      {"name = \"\"\"never closed\nfullscreen = true\n", "true"},
      {"list = [1,\nfullscreen = false\n", "false"},
      {"name = \"open\nfullscreen = true\n", "true"},
      {"\xEF\xBB\xBF" "broken\nfullscreen = 1\n", "1"},
      {"name = \"caf\xE9\"\nfullscreen = true\n", "true"},  // a line that is not UTF-8
      {"fullscreen = \"\xE9\"\nx = [\n", std::nullopt},
      {"fullscreen = yes\n", std::nullopt},  // not a TOML value: the line itself
      {"fullscreen = true x = 1\n", std::nullopt},
      // A left-out line below a table header is the table's, not the
      // setting's; above the first header it is the setting's.
      {"[display]\nfullscreen = tru\n", std::nullopt},
      {"x = 1\nfullscreen = tru\n[display]\nfullscreen = tru\n", std::nullopt},
      {"[display]\nfullscreen = \"\xE9\"\n", std::nullopt},
      // "[b.c]" opens b before "[b]" does.
      {"[b.c]\nq = 1\n[a]\n[b]\n", std::nullopt},
      // A left-out last line that ends in a lone carriage return, which a
      // line end after it would make read.
      {"x = 1\ny = 2\r", std::nullopt},
      // A left-out line that a string begun above it would take in once it
      // read: the value goes where it cannot.
      {"name = \"\"\"a\nfullscreen = \"\"\" b\nc = \"\"\"\n", std::nullopt},
      // Too many faults: nothing of it is read.
      {too_many, std::nullopt, SettingsChange::kUnread},
      {too_many.substr(0, too_many.size() - 4), "true"},
  };
}

}  // namespace tb::test
