// The state-line expressions of scripts and steps files: what compiles, and
// the counts refused before the library reads them.
#include "tb_hooks/line_patterns.h"

#include <gtest/gtest.h>

namespace {

using tb::hooks::CompileLinePattern;

TEST(LinePatternsTest, CountsUpToTheLimitCompileAndLargerOnesAreRefused) {
  struct Case {
    const char* pattern;
    bool compiles;
  } cases[] = {
      {"stage 90 screen 8$", true},
      {"x{1000}", true},
      {"x{1001}", false},
      {"x{2,1000}", true},
      {"x{2,1001}", false},
      {"x{1001,}", false},
      {"x{99999999999999999999}", false},
      {"(a)\\1", true},
      {"(a)\\1001", false},
      {"\\99999999999999999999", false},
      {"\\{12345", true},  // an escaped brace is no count
      {"a(", false},
      {"a{", false},
      {"[", false},
      {"", true},
  };
  for (const auto& c : cases) {
    std::string fault;
    const auto compiled = CompileLinePattern(c.pattern, &fault);
    EXPECT_EQ(compiled.has_value(), c.compiles) << c.pattern;
    EXPECT_EQ(fault.empty(), c.compiles) << c.pattern;
  }
}

TEST(LinePatternsTest, ACompiledPatternMatchesLikeTheLibrarysOwn) {
  const auto compiled = CompileLinePattern("screen (7|8) cursor [0-9]{2} ");
  ASSERT_TRUE(compiled);
  EXPECT_TRUE(std::regex_search("stage 90 screen 8 cursor 40 item", *compiled));
  EXPECT_FALSE(std::regex_search("stage 90 screen 9 cursor 40 item", *compiled));
}

}  // namespace
