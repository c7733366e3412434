// The interfaces through which a folder calls up the layers (game/*/upper_calls.h):
// every place is filled by one routine, so a call through it never finds it
// empty and stops, and every place stands in the architecture page's table
// "Calls up through an interface".
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/source_tree.h"

namespace {

namespace fs = std::filesystem;

// The first two maps share the key "Accessor().place", so a fill is matched to its declaration as
// plain text. on_page holds bare place names, because a row is read only for its header and the
// names beside it.
struct Interfaces {
  std::map<std::string, std::string> places;               // "Accessor().place" -> its header
  std::map<std::string, std::vector<std::string>> fills;   // "Accessor().place" -> the files that fill it
  std::map<std::string, std::set<std::string>> on_page;    // header -> the places its rows name
};

Interfaces read_interfaces(const fs::path& root) {
  static const std::regex accessor(R"(inline \w+& (\w+)\(\))");
  // The argument list may hold no semicolon or brace, so a match cannot run on from one
  // declaration into the next.
  static const std::regex place(R"(Upper(?:Record)?Routine<[^;{]*>\s+(\w+);)");
  // The tb:: prefix stays outside the groups, so qualified and unqualified fills give the same
  // key.
  static const std::regex fill(R"(UpperRoutineFill\s+\w+\{\s*(?:tb::)?(\w+)\(\)\.(\w+)\s*,)");
  static const std::regex ticked("`(\\w+)`");
  Interfaces out;
  const fs::path game = root / "game";
  for (const auto& entry : fs::recursive_directory_iterator(game)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const std::string file = fs::relative(entry.path(), game).generic_string();
    // The whole text, as a declaration or a fill may run over two lines.
    std::string text;
    for (const std::string& line : tb::test::ReadLines(entry.path())) text += line + "\n";
    std::smatch m;
    // Only the first accessor in a header is taken and every place in that text goes under it, so
    // a header must keep to one accessor for its keys to match the fills.
    if (entry.path().filename() == "upper_calls.h" && std::regex_search(text, m, accessor)) {
      const std::string name = m[1];
      for (std::sregex_iterator it(text.begin(), text.end(), place), end; it != end; ++it)
        out.places[name + "()." + std::string((*it)[1])] = file;
    }
    for (std::sregex_iterator it(text.begin(), text.end(), fill), end; it != end; ++it)
      out.fills[std::string((*it)[1]) + "()." + std::string((*it)[2])].push_back(file);
  }
  for (const std::string& line : tb::test::ReadLines(root / "docs" / "architecture.md")) {
    if (line.rfind("| `", 0) != 0) continue;
    const size_t first = line.find(" | ", 2), second = line.find(" | ", first + 3);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string head = line.substr(2, first - 2);
    const size_t header_end = head.find("/upper_calls.h`");
    if (header_end == std::string::npos) continue;
    // head still starts with a backtick: for render/upper_calls.h the slash is at 7 and substr(1,
    // 6) gives "render". With the suffix back on, the key equals the path relative to game/ that
    // places holds.
    const std::string header = head.substr(1, header_end - 1) + "/upper_calls.h";
    const std::string cell = line.substr(first + 3, second - first - 3);
    for (std::sregex_iterator it(cell.begin(), cell.end(), ticked), end; it != end; ++it)
      out.on_page[header].insert((*it)[1]);
  }
  return out;
}

// The tree is scanned once, on first use, for both tests. With no source root the maps stay empty,
// and each test's opening assertion fails instead of passing over nothing.
const Interfaces& interfaces() {
  static const Interfaces found = [] {
    const fs::path root = tb::test::SourceRoot();
    return root.empty() ? Interfaces{} : read_interfaces(root);
  }();
  return found;
}

TEST(UpperCalls, EveryPlaceIsFilledByOneRoutine) {
  ASSERT_FALSE(interfaces().places.empty()) << "no interface found (run from the source tree, or through ctest)";
  std::vector<std::string> wrong;
  for (const auto& [p, header] : interfaces().places) {
    const auto f = interfaces().fills.find(p);
    const size_t count = f == interfaces().fills.end() ? 0 : f->second.size();
    if (count != 1) wrong.push_back(p + " (" + header + ") filled " + std::to_string(count) + " times");
  }
  // The reverse check catches a fill whose place is not declared. front() has an entry here, as a
  // key enters fills only together with its first file.
  for (const auto& [p, files] : interfaces().fills)
    if (!interfaces().places.count(p)) wrong.push_back(p + " filled in " + files.front() + " but declared nowhere");
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

TEST(UpperCalls, EveryPlaceStandsOnThePage) {
  ASSERT_FALSE(interfaces().on_page.empty()) << "the page's table of interfaces was not found";
  std::vector<std::string> missing;
  for (const auto& [p, header] : interfaces().places) {
    const std::string name = p.substr(p.find("().") + 3);
    const auto rows = interfaces().on_page.find(header);
    // A header without a row and a row without the name both count as missing.
    if (rows == interfaces().on_page.end() || !rows->second.count(name)) missing.push_back(header + ": " + name);
  }
  EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

}  // namespace
