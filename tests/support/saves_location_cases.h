#pragma once
// The saves location file's one reading rule, which the launcher's reader and
// the game program's reader each follow: both programs' tests run these
// cases, so a change to one reader that the other does not follow fails.
#include <string>
#include <vector>

namespace tb::test {

inline constexpr size_t kLongestSavesPath = 4095;

struct LocationFileCase {
  std::string bytes;   // the whole file
  std::string folder;  // the line as recorded; empty: no folder recorded
};

inline std::vector<LocationFileCase> LocationFileCases() {
  using namespace std::string_literals;
  const std::string longest = "/" + std::string(kLongestSavesPath - 1, 'a');
  return {
      {"/srv/saves\r\n", "/srv/saves"},
      {"/srv/saves\n", "/srv/saves"},
      {"/srv/saves", "/srv/saves"},
      {"\xEF\xBB\xBF/srv/saves\r\n", "/srv/saves"},
      {"\xEF\xBB\xBF", ""},
      {"\xEF\xBB", ""},  // too short for a mark: kept, and then not UTF-8
      {"\xEF\xBB/srv", ""},
      {"/srv/saves  \r\n", "/srv/saves"},
      {"/srv/saves\t\r\n", "/srv/saves\t"},  // only spaces are trimmed
      {" /srv/saves", " /srv/saves"},        // and only at the end
      {"/srv/a\rb\r\n", "/srv/a"},           // a carriage return ends the line as a line feed does
      {"/srv/a\nb\n", "/srv/a"},
      {"\r\n/srv/saves\r\n", ""},
      {"\n/srv/saves\n", ""},
      {"", ""},
      {"   \r\n", ""},
      {"/srv/caf\xC3\xA9\r\n", "/srv/caf\xC3\xA9"},
      {"/srv/caf\xE9\r\n", ""},  // Latin-1
      {"/srv/\xC0\xAF", ""},     // an overlong slash
      {"/srv/\xED\xA0\x80", ""},  // a surrogate
      {"/srv/a\0b\r\n"s, ""},
      {"/srv/saves\0\r\n"s, ""},
      {"saves\r\n", "saves"},  // relative: taken against the resources folder
      {longest + "\r\n", longest},
      {"\xEF\xBB\xBF" + longest, longest},
      {longest + "a\r\n", ""},
      {longest + " ", ""},  // too long before its spaces are trimmed
  };
}

// Names of a saves folder inside an absolute folder, and whether the location
// file carries them back: the launcher refuses those it does not.
struct SavesNameCase {
  std::string name;
  bool carried;
};

inline std::vector<SavesNameCase> SavesNameCases() {
  using namespace std::string_literals;
  return {
      {"saves", true},
      {" saves", true},
      {"saves\t", true},
      {"sa ves", true},
      {"caf\xC3\xA9", true},
      {"saves ", false},
      {"saves  ", false},
      {"sa\rves", false},
      {"saves\r", false},
      {"sa\nves", false},
      {"caf\xE9", false},
      {"a\0b"s, false},
  };
}

}  // namespace tb::test
