/*
 * Finds the source tree on disk and reads text out of it for tests that check the tree itself. The
 * scan for declared routines searches only under the root its caller passes in.
 */
#include "support/source_tree.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace tb::test {

namespace fs = std::filesystem;

fs::path SourceRoot() {
  // The setting names a folder two levels below the root, so /t/tests/data gives /t.
  if (const char* data = std::getenv("TB_TEST_DATA")) return fs::path(data).parent_path().parent_path();
  for (fs::path at = fs::current_path(); !at.empty(); at = at.parent_path()) {
    if (fs::exists(at / "docs" / "architecture.md")) return at;
    // A filesystem root is its own parent, so the path never becomes empty and the walk would not
    // end without this.
    if (at == at.parent_path()) break;
  }
  return {};
}

std::vector<std::string> ReadLines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::map<uint32_t, std::string> DeclaredRoutines(const fs::path& root) {
  static const std::regex declare(R"(TB_DECLARE_GUEST(?:_SIGNED)?\(\s*(\w+)\s*,\s*(0x[0-9A-Fa-f]+)\s*[,)])");
  std::map<uint32_t, std::string> found;
  for (const char* folder : {"game", "src", "consolelib"}) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".inc")) continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string s = text.str();
      // An address of 0 is skipped, and emplace keeps the first name found when two declarations
      // share an address.
      for (std::sregex_iterator m(s.begin(), s.end(), declare), end; m != end; ++m)
        if (const auto address = static_cast<uint32_t>(std::stoul((*m)[2].str(), nullptr, 16)); address != 0)
          found.emplace(address, (*m)[1].str());
    }
  }
  return found;
}

}  // namespace tb::test
