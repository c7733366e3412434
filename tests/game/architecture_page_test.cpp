// The architecture page quotes the tree's own code: every quote must still
// stand in the file it names, so the page cannot drift from what builds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The source tree: from ctest's data folder setting, else the first folder
// up from the working folder that holds the page.
fs::path source_root() {
  if (const char* data = std::getenv("TB_TEST_DATA")) return fs::path(data).parent_path().parent_path();
  for (fs::path at = fs::current_path(); !at.empty(); at = at.parent_path()) {
    if (fs::exists(at / "docs" / "architecture.md")) return at;
    if (at == at.parent_path()) break;
  }
  return {};
}

std::vector<std::string> read_lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Quote {
  std::string file;                               // relative to the root
  std::vector<std::vector<std::string>> pieces;  // runs of lines between "..."
  size_t page_line = 0;
};

// Code blocks whose first line is "// <path>" quote that file.
std::vector<Quote> quotes_of(const std::vector<std::string>& page) {
  std::vector<Quote> quotes;
  for (size_t i = 0; i < page.size(); ++i) {
    if (page[i].rfind("```cpp", 0) != 0 || i + 1 >= page.size()) continue;
    const std::string& first = page[i + 1];
    if (first.rfind("// ", 0) != 0 || first.find(' ', 3) != std::string::npos) continue;
    Quote quote{first.substr(3), {{}}, i + 2};
    for (i += 2; i < page.size() && page[i] != "```"; ++i) {
      if (page[i].find_first_not_of(' ') != std::string::npos &&
          page[i].substr(page[i].find_first_not_of(' ')) == "...") {
        quote.pieces.emplace_back();
      } else {
        quote.pieces.back().push_back(page[i]);
      }
    }
    quotes.push_back(quote);
  }
  return quotes;
}

// Whether every piece stands in the file as consecutive lines, in order.
bool stands_in(const Quote& quote, const std::vector<std::string>& file) {
  size_t from = 0;
  for (const auto& piece : quote.pieces) {
    if (piece.empty()) continue;
    bool found = false;
    for (size_t at = from; at + piece.size() <= file.size() && !found; ++at) {
      found = std::equal(piece.begin(), piece.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
      if (found) from = at + piece.size();
    }
    if (!found) return false;
  }
  return true;
}

TEST(ArchitecturePage, EveryQuoteStandsInItsFile) {
  const fs::path root = source_root();
  ASSERT_FALSE(root.empty()) << "no source tree found (run from it, or through ctest)";
  const auto quotes = quotes_of(read_lines(root / "docs" / "architecture.md"));
  EXPECT_GE(quotes.size(), 4u);
  for (const Quote& quote : quotes) {
    SCOPED_TRACE("docs/architecture.md:" + std::to_string(quote.page_line) + " quotes " + quote.file);
    ASSERT_TRUE(fs::exists(root / quote.file));
    EXPECT_TRUE(stands_in(quote, read_lines(root / quote.file)));
  }
}

TEST(ArchitecturePage, AQuoteThatDriftedIsFound) {
  const std::vector<std::string> page = {"```cpp", "// a.cpp", "int a = 1;", "  ...", "int c = 3;", "```"};
  const auto quotes = quotes_of(page);
  ASSERT_EQ(quotes.size(), 1u);
  EXPECT_EQ(quotes[0].file, "a.cpp");
  EXPECT_TRUE(stands_in(quotes[0], {"int a = 1;", "int b = 2;", "int c = 3;"}));
  EXPECT_FALSE(stands_in(quotes[0], {"int a = 1;", "int b = 2;", "int c = 4;"}));
  EXPECT_FALSE(stands_in(quotes[0], {"int c = 3;", "int a = 1;"}));  // out of order
}

}  // namespace
