#include "support/source_tree.h"

#include <cstdlib>
#include <fstream>

namespace tb::test {

namespace fs = std::filesystem;

fs::path SourceRoot() {
  if (const char* data = std::getenv("TB_TEST_DATA")) return fs::path(data).parent_path().parent_path();
  for (fs::path at = fs::current_path(); !at.empty(); at = at.parent_path()) {
    if (fs::exists(at / "docs" / "architecture.md")) return at;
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

}  // namespace tb::test
