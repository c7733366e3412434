// Routines the game reaches through a slot (`slots::Name` handed to a call
// helper, a routine word or a lambda) must be built: a declared slot without
// a body stops the guest call at run time, and the seam tools only see
// TB_CALL and CallGuest. Any still open is listed with its reason. A
// declared routine is called by its name, never by its guest address: a call
// by address misses the seam's checks and the doubles of tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
  std::map<std::string, std::string> named;   // found by name (SlotNamed) -> first calling file
};

Scan scan_tree(const fs::path& root) {
  static const std::regex declare(R"(TB_DECLARE_GUEST(?:_SIGNED)?\(\s*(\w+)\s*,)");
  static const std::regex body(R"(TB_(?:GUEST_FUNCTION|GUEST_SIGNED_FUNCTION|REPLACE_GUEST)\(\s*(\w+))");
  static const std::regex slot(R"(slots::(\w+))");
  static const std::regex named(R"re(SlotNamed\(\s*"(\w+)"\s*\))re");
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
      for (std::sregex_iterator m(text.begin(), text.end(), named), end; m != end; ++m) {
        scan.named.emplace((*m)[1], rel);
        scan.called.emplace((*m)[1], rel);
      }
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

// Calls by guest address (CallGuestAddress, CallRoutine, rex::CallIndirect,
// TB_CALL_INDIRECT) whose address is written as a number or as a slot's own
// address, one line each with the routine declared there.
std::vector<std::string> calls_by_address(const std::string& text, const std::string& file,
                                          const std::map<uint32_t, std::string>& routines) {
  static const std::regex call(
      R"((?:CallGuestAddress|CallRoutine|CallIndirect)\(\s*[\w.]+\s*,\s*[\w.]+\s*,\s*([^,){]+?)\s*[,)])"
      R"(|TB_CALL_INDIRECT\(\s*([^,){]+?)\s*\))");
  static const std::regex literal(R"(^(0x[0-9A-Fa-f]+)u?$)");
  // The argument as captured stops before its first ")".
  static const std::regex slot_address(R"(^(?:(?:::)?tb::)?slots::(\w+)\.guest_address\($|GuestRoutineAddress\(\s*(?:(?:::)?tb::)?slots::(\w+)$)");
  std::vector<std::string> out;
  for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m) {
    const std::string address = (*m)[1].matched ? (*m)[1].str() : (*m)[2].str();
    std::string routine;
    std::smatch v;
    if (std::regex_match(address, v, literal)) {
      const auto r = routines.find(static_cast<uint32_t>(std::stoul(v[1].str(), nullptr, 16)));
      if (r != routines.end()) routine = r->second;
    } else if (std::regex_search(address, v, slot_address)) {
      routine = v[1].matched ? v[1].str() : v[2].str();
    }
    if (routine.empty()) continue;
    const auto line = 1 + std::count(text.begin(), text.begin() + m->position(), '\n');
    out.push_back(file + ":" + std::to_string(line) + " calls " + routine + " by its address");
  }
  return out;
}

TEST(SlotCalls, CallsByAddressAreFoundInEveryForm) {
  const std::map<uint32_t, std::string> routines = {{0x82164120, "SessionJoinStart"}};
  const std::string text =
      "CallGuestAddress(ctx, base, 0x82164120, {a, b});\n"
      "CallGuestAddress(t.ctx, t.base, slots::SessionJoinStart.guest_address(), {});\n"
      "TB_CALL_INDIRECT(0x82164120u);\n"
      "rex::CallIndirect(ctx, base, rex::GuestRoutineAddress(slots::SessionJoinStart));\n"
      "CallRoutine(ctx, base, Load32(base, kHandler), {});\n"  // a routine word: read at run time
      "CallGuestAddress(ctx, base, 0x82164124, {});\n";          // no routine declared there
  const auto found = calls_by_address(text, "f.cpp", routines);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0], "f.cpp:1 calls SessionJoinStart by its address");
  EXPECT_EQ(found[1], "f.cpp:2 calls SessionJoinStart by its address");
  EXPECT_EQ(found[3], "f.cpp:4 calls SessionJoinStart by its address");
}

TEST(SlotCalls, NoDeclaredRoutineIsCalledByAddress) {
  const fs::path root = tb::test::SourceRoot();
  ASSERT_FALSE(root.empty());
  const auto routines = tb::test::DeclaredRoutines(root);
  ASSERT_GT(routines.size(), 1000u);
  for (const char* folder : {"game", "src", "consolelib"}) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".inc")) continue;
      for (const auto& call : calls_by_address(read_file(entry.path()), fs::relative(entry.path(), root).string(), routines))
        ADD_FAILURE() << call;
    }
  }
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
  // A slot found by name must be declared under that name: a misspelt one
  // would stop every call.
  EXPECT_TRUE(scan.named.contains("GameMain"));  // the scan sees names
  for (const auto& [name, caller] : scan.named)
    EXPECT_TRUE(scan.declared.contains(name)) << caller << " finds " << name << " by name, which nothing declares";
}

}  // namespace
