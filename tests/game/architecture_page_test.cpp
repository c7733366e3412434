// The architecture pages (the overview and a page per layer) quote the tree's
// own code: every quote must still stand in the file it names, so the pages
// cannot drift from what builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/source_tree.h"

namespace {

namespace fs = std::filesystem;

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

// The overview, then the layer pages it links, by their paths below the root.
std::vector<std::string> page_paths(const fs::path& root) {
  std::vector<std::string> pages = {"docs/architecture.md"};
  std::vector<std::string> layers;
  if (fs::exists(root / "docs" / "layers")) {
    for (const auto& entry : fs::directory_iterator(root / "docs" / "layers")) {
      if (entry.path().extension() == ".md") layers.push_back("docs/layers/" + entry.path().filename().string());
    }
  }
  std::sort(layers.begin(), layers.end());
  pages.insert(pages.end(), layers.begin(), layers.end());
  return pages;
}

TEST(ArchitecturePage, EveryQuoteStandsInItsFile) {
  const fs::path root = tb::test::SourceRoot();
  ASSERT_FALSE(root.empty()) << "no source tree found (run from it, or through ctest)";
  size_t count = 0;
  for (const std::string& page : page_paths(root)) {
    const auto quotes = quotes_of(tb::test::ReadLines(root / page));
    count += quotes.size();
    for (const Quote& quote : quotes) {
      SCOPED_TRACE(page + ":" + std::to_string(quote.page_line) + " quotes " + quote.file);
      ASSERT_TRUE(fs::exists(root / quote.file));
      EXPECT_TRUE(stands_in(quote, tb::test::ReadLines(root / quote.file)));
    }
  }
  EXPECT_GE(count, 4u);
}

// The overview links every layer page, and every page it links exists.
TEST(ArchitecturePage, TheOverviewLinksEveryLayerPage) {
  const fs::path root = tb::test::SourceRoot();
  ASSERT_FALSE(root.empty());
  std::set<std::string> linked;
  for (const std::string& line : tb::test::ReadLines(root / "docs" / "architecture.md")) {
    for (size_t at = line.find("](layers/"); at != std::string::npos; at = line.find("](layers/", at + 1)) {
      const size_t end = line.find(')', at);
      if (end != std::string::npos) linked.insert("docs/" + line.substr(at + 2, end - at - 2));
    }
  }
  const auto pages = page_paths(root);
  EXPECT_GE(pages.size(), 2u);
  for (size_t i = 1; i < pages.size(); ++i) EXPECT_TRUE(linked.count(pages[i])) << pages[i] << " is not linked";
  for (const std::string& link : linked) EXPECT_TRUE(fs::exists(root / link)) << link;
}

// The inline code spans of a page (`...`).
std::vector<std::string> code_spans(const std::vector<std::string>& page) {
  std::vector<std::string> spans;
  bool in_block = false;
  for (const std::string& line : page) {
    if (line.rfind("```", 0) == 0) {
      in_block = !in_block;
      continue;
    }
    if (in_block) continue;
    for (size_t at = line.find('`'); at != std::string::npos;) {
      const size_t end = line.find('`', at + 1);
      if (end == std::string::npos) break;
      spans.push_back(line.substr(at + 1, end - at - 1));
      at = line.find('`', end + 1);
    }
  }
  return spans;
}

// Names that only code has: CamelCase with two humps or more, kConstants and
// g_words. Plain words and snake_case file stems are prose.
bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool is_code_name(const std::string& w) {
  if (w.size() > 2 && w[0] == 'g' && w[1] == '_') return true;
  if (w.size() > 1 && w[0] == 'k' && std::isupper(static_cast<unsigned char>(w[1]))) return true;
  if (!std::isupper(static_cast<unsigned char>(w[0]))) return false;
  // An upper-case letter after a lower-case letter or digit: a second hump.
  for (size_t i = 1; i < w.size(); ++i)
    if (std::isupper(static_cast<unsigned char>(w[i])) &&
        (std::islower(static_cast<unsigned char>(w[i - 1])) || std::isdigit(static_cast<unsigned char>(w[i - 1]))))
      return true;
  return false;
}
std::vector<std::string> words_in(const std::string& text) {
  std::vector<std::string> words;
  for (size_t i = 0; i < text.size();) {
    if (!is_word_char(text[i]) || std::isdigit(static_cast<unsigned char>(text[i]))) {
      // Skip a number or a separator whole, so "0x12Ab" gives no word.
      if (std::isdigit(static_cast<unsigned char>(text[i])))
        while (i < text.size() && is_word_char(text[i])) ++i;
      else
        ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && is_word_char(text[j])) ++j;
    words.push_back(text.substr(i, j - i));
    i = j;
  }
  return words;
}
std::vector<std::string> code_names(const std::string& span) {
  std::vector<std::string> names;
  for (const std::string& w : words_in(span))
    if (is_code_name(w)) names.push_back(w);
  return names;
}

// A span naming a source file or folder: the include roots it may be under.
bool names_a_source_path(const std::string& span) {
  if (span.find_first_of(" <>*$") != std::string::npos || span.find("...") != std::string::npos) return false;
  // A folder or file under one of the tree's folders: two parts at least.
  const size_t slash = span.find('/');
  if (slash == std::string::npos || slash + 1 == span.size()) return false;
  if (span.back() == '/') return true;
  for (const char* ext : {".h", ".cpp", ".comp", ".cmake", ".sh", ".txt"}) {
    const std::string e(ext);
    if (span.size() > e.size() && span.compare(span.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

bool source_path_exists(const fs::path& root, const std::string& span) {
  std::string path = span;
  while (!path.empty() && path.back() == '/') path.pop_back();
  for (const char* under : {"", "game", "tests", "src", "launcher", "src/tb_native_gpu", "rexruntime/include",
                            "rexruntime/render/include", "consolelib/include", "audio_engine/include"}) {
    if (fs::exists(root / under / path)) return true;
  }
  return false;
}

// Every identifier-like word of the tree's sources.
std::set<std::string> words_of_tree(const fs::path& root) {
  std::set<std::string> words;
  for (const char* folder : {"game", "src", "rexruntime", "consolelib", "audio_engine", "launcher", "tests", "bench", "fuzz", "tools"}) {
    if (!fs::exists(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".comp")) continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      for (std::string& w : words_in(text.str())) words.insert(std::move(w));
    }
  }
  return words;
}

TEST(ArchitecturePage, EveryCodeNameAndSourcePathOnThePageExists) {
  const fs::path root = tb::test::SourceRoot();
  ASSERT_FALSE(root.empty()) << "no source tree found (run from it, or through ctest)";
  const auto words = words_of_tree(root);
  for (const std::string& page : page_paths(root)) {
    for (const std::string& span : code_spans(tb::test::ReadLines(root / page))) {
      if (names_a_source_path(span)) {
        EXPECT_TRUE(source_path_exists(root, span)) << page << " names `" << span << "`";
        continue;
      }
      if (span.find(" --") != std::string::npos) continue;  // a command line and its options
      for (const std::string& name : code_names(span)) {
        EXPECT_TRUE(words.count(name)) << page << " names `" << span << "`, but " << name << " is not in the tree";
      }
    }
  }
}

TEST(ArchitecturePage, CodeNamesAndPathsAreToldFromProse) {
  EXPECT_EQ(code_names("rex::BuildFunctionTable"), std::vector<std::string>{"BuildFunctionTable"});
  EXPECT_EQ(code_names("kDrawContext, g_WalkCycleTravel"),
            (std::vector<std::string>{"kDrawContext", "g_WalkCycleTravel"}));
  EXPECT_TRUE(code_names("walk_actions").empty());
  EXPECT_TRUE(code_names("Tests").empty());
  EXPECT_TRUE(names_a_source_path("game/scene/"));
  EXPECT_TRUE(names_a_source_path("player_control/view_frame.cpp"));
  EXPECT_FALSE(names_a_source_path("resources/.update-swap"));
  EXPECT_FALSE(names_a_source_path("game/<subsystem>/"));
  EXPECT_FALSE(names_a_source_path("bench_<area>"));
  EXPECT_FALSE(names_a_source_path("corpus/"));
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
