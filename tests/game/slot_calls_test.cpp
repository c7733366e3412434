// Routines the game reaches through a slot (`slots::Name` handed to a call
// helper, a routine word or a lambda) must be built: a declared slot without
// a body stops the guest call at run time, and the seam tools only see
// TB_CALL and CallGuest. Any still open is listed with its reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/source_tree.h"

namespace {

namespace fs = std::filesystem;

// Declared, called through a slot, not built yet, and why.
const std::map<std::string, std::string> kOpen = {};

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Scan {
  std::map<std::string, std::string> declared;  // name -> declaring file
  std::set<std::string> built;
  std::map<std::string, std::string> called;  // name -> first calling file
};

Scan scan_tree(const fs::path& root) {
  static const std::regex declare(R"(TB_DECLARE_GUEST\(\s*(\w+)\s*,)");
  static const std::regex body(R"(TB_(?:GUEST_FUNCTION|REPLACE_GUEST)\(\s*(\w+))");
  static const std::regex slot(R"(slots::(\w+))");
  Scan scan;
  for (const char* folder : {"game", "src", "consolelib"}) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".inc")) continue;
      const std::string text = read_file(entry.path());
      const std::string rel = fs::relative(entry.path(), root).string();
      for (std::sregex_iterator m(text.begin(), text.end(), declare), end; m != end; ++m)
        scan.declared.emplace((*m)[1], rel);
      for (std::sregex_iterator m(text.begin(), text.end(), body), end; m != end; ++m) scan.built.insert((*m)[1]);
      if (std::string(folder) == "consolelib") continue;
      for (std::sregex_iterator m(text.begin(), text.end(), slot), end; m != end; ++m)
        scan.called.emplace((*m)[1], rel);
    }
  }
  return scan;
}

// Library routines are answered by the stand-ins at start-up, by address.
bool is_library(const std::string& declaring_file) {
  return declaring_file.rfind("consolelib/", 0) == 0 || declaring_file.rfind("game/console_", 0) == 0;
}

TEST(SlotCalls, EveryRoutineCalledThroughASlotIsBuilt) {
  const fs::path root = tb::test::SourceRoot();
  ASSERT_FALSE(root.empty());
  const Scan scan = scan_tree(root);
  ASSERT_GT(scan.called.size(), 100u);
  ASSERT_TRUE(scan.built.contains("FixedViewMatrixBuild"));  // the scan sees bodies

  std::set<std::string> missing;
  for (const auto& [name, caller] : scan.called) {
    const auto declared = scan.declared.find(name);
    if (declared == scan.declared.end() || scan.built.contains(name) || is_library(declared->second)) continue;
    missing.insert(name);
    EXPECT_TRUE(kOpen.contains(name)) << name << " (declared in " << declared->second << ") is called from "
                                      << caller << " but not built";
  }
  for (const auto& [name, reason] : kOpen)
    EXPECT_TRUE(missing.contains(name)) << name << " is built or no longer called: take it off the open list";
}

}  // namespace
