// Every image constant and game word of the game's code, the port's host
// code and the console library has one home: one name per guest address and
// one address per name, so two copies can never drift apart and a reader
// finds the constant where its owner keeps it. A routine's address lives
// only in its declaration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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

struct Definition {
  std::string name;
  uint32_t address = 0;
  std::string where;  // file:line
};

// Guest addresses of the image and the game's words lie from 0x82000000 on;
// smaller literals are offsets, counts or codes.
bool is_guest_address(uint32_t value) { return value >= 0x82000000u && value < 0x84000000u; }

// `constexpr uint32_t kName = 0x........` definitions in one source text,
// every declarator of a line counted.
std::vector<Definition> definitions_in(const std::string& source, const std::string& file) {
  static const std::regex head(R"(\bconstexpr\s+(?:inline\s+)?uint32_t\s+)");
  static const std::regex item(R"(^\s*(k\w+)\s*=\s*(0x[0-9A-Fa-f]+|\d+)u?\s*([,;]))");
  std::vector<Definition> found;
  std::istringstream in(source);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::smatch start;
    if (!std::regex_search(line, start, head)) continue;
    std::string rest = start.suffix();
    for (std::smatch m; std::regex_search(rest, m, item);) {
      const auto value = static_cast<uint32_t>(std::stoul(m[2].str(), nullptr, 0));
      if (is_guest_address(value)) found.push_back({m[1].str(), value, file + ":" + std::to_string(number)});
      if (m[3].str() == ";") break;
      rest = m.suffix();
    }
  }
  return found;
}

// The game's code, the port's host code and the console library share one
// home for each word.
std::vector<Definition> definitions_of_tree(const fs::path& root) {
  std::vector<Definition> all;
  for (const char* folder : {"game", "src", "consolelib"}) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      auto found = definitions_in(text.str(), fs::relative(entry.path(), root).string());
      all.insert(all.end(), found.begin(), found.end());
    }
  }
  return all;
}

// Names defined at more than one address, or addresses under more than one
// definition, one line each.
std::vector<std::string> clashes(const std::vector<Definition>& defs) {
  std::map<std::string, std::vector<const Definition*>> by_name;
  std::map<uint32_t, std::vector<const Definition*>> by_address;
  for (const auto& d : defs) {
    by_name[d.name].push_back(&d);
    by_address[d.address].push_back(&d);
  }
  std::vector<std::string> out;
  auto list = [](const std::vector<const Definition*>& ds) {
    std::ostringstream s;
    for (const auto* d : ds) s << " " << d->name << "=0x" << std::hex << d->address << " (" << d->where << ")";
    return s.str();
  };
  for (const auto& [name, ds] : by_name)
    if (ds.size() > 1) out.push_back(name + " is defined " + std::to_string(ds.size()) + " times:" + list(ds));
  for (const auto& [address, ds] : by_address) {
    std::set<std::string> names;
    for (const auto* d : ds) names.insert(d->name);
    if (ds.size() > 1 && names.size() > 1) {
      std::ostringstream s;
      s << "0x" << std::hex << address << " has " << std::dec << names.size() << " names:" << list(ds);
      out.push_back(s.str());
    }
  }
  return out;
}

// Constants that hold the address of a declared routine, one line each: the
// routine is called by name, and a table that needs its address takes it
// from the slot.
std::vector<std::string> routine_constants(const std::vector<Definition>& defs,
                                           const std::map<uint32_t, std::string>& routines) {
  std::vector<std::string> out;
  for (const auto& d : defs)
    if (const auto r = routines.find(d.address); r != routines.end())
      out.push_back(d.name + " (" + d.where + ") holds the address of " + r->second);
  return out;
}

// Constants that still hold a declared routine's address, and why.
const std::map<std::string, std::string> kOpenRoutineConstants = {};

TEST(ImageConstants, ScannerFindsEveryFormOfDefinition) {
  const std::string source =
      "inline constexpr uint32_t kHeaderWord = 0x82F1E710;  // s32\n"
      "constexpr uint32_t kLocalA = 0x82000A84, kOffset = 12, kLocalB = 0x82000AD8;\n"
      "  constexpr uint32_t kInFunction = 0x830884C8u;\n"
      "constexpr uint32_t kRecordSize = 0x40;\n"
      "constexpr uint32_t kDerived = kHeaderWord + 4;\n";
  const auto found = definitions_in(source, "f.cpp");
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].name, "kHeaderWord");
  EXPECT_EQ(found[1].name, "kLocalA");
  EXPECT_EQ(found[2].name, "kLocalB");
  EXPECT_EQ(found[2].address, 0x82000AD8u);
  EXPECT_EQ(found[3].name, "kInFunction");
  EXPECT_EQ(found[3].where, "f.cpp:3");
}

TEST(ImageConstants, ClashesAreNamedBothWays) {
  const std::vector<Definition> defs = {
      {"kFullTurn", 0x820019BC, "a.cpp:1"},   {"kFullTurn", 0x820036C4, "b.h:2"},    // one name, two addresses
      {"kHalf", 0x82000A84, "c.cpp:3"},       {"kImageHalf", 0x82000A84, "d.h:4"},   // one address, two names
      {"kOnce", 0x82000AD8, "e.h:5"},
  };
  const auto found = clashes(defs);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NE(found[0].find("kFullTurn is defined 2 times"), std::string::npos) << found[0];
  EXPECT_NE(found[1].find("0x82000a84 has 2 names"), std::string::npos) << found[1];
}

TEST(ImageConstants, ARoutineAddressIsNamedOnlyAtItsRoutine) {
  const std::map<uint32_t, std::string> routines = {{0x82136AD8, "TextById"}};
  const std::vector<Definition> defs = {
      {"kTextById", 0x82136AD8, "a.h:1"},   // the routine itself
      {"kTextTable", 0x82136ADC, "b.h:2"},  // the next word is data
  };
  const auto found = routine_constants(defs, routines);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], "kTextById (a.h:1) holds the address of TextById");
}

TEST(ImageConstants, EachIsDefinedOnceAcrossTheTree) {
  const fs::path root = tb::test::SourceRoot();
  ASSERT_FALSE(root.empty()) << "no source tree found (run from it, or through ctest)";
  const auto defs = definitions_of_tree(root);
  EXPECT_GT(defs.size(), 1000u);  // the scan reached the game's code
  EXPECT_TRUE(std::any_of(defs.begin(), defs.end(), [](const Definition& d) { return d.where.rfind("src/", 0) == 0; }));
  for (const auto& clash : clashes(defs)) ADD_FAILURE() << clash;
}

TEST(ImageConstants, NoneHoldsADeclaredRoutine) {
  const fs::path root = tb::test::SourceRoot();
  ASSERT_FALSE(root.empty());
  const auto routines = tb::test::DeclaredRoutines(root);
  ASSERT_GT(routines.size(), 1000u);
  std::set<std::string> open;
  for (const auto& line : routine_constants(definitions_of_tree(root), routines)) {
    const std::string name = line.substr(0, line.find(' '));
    open.insert(name);
    EXPECT_TRUE(kOpenRoutineConstants.contains(name)) << line;
  }
  for (const auto& [name, reason] : kOpenRoutineConstants)
    EXPECT_TRUE(open.contains(name)) << name << " no longer holds a routine's address: take it off the open list";
}

}  // namespace
