#include "tb_hooks/line_patterns.h"

#include <cstddef>

namespace tb::hooks {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// The number whose digits start at `at`, saturated past kMaxPatternCount;
// `at` moves past the digits.
int number_at(std::string_view p, size_t& at) {
  int v = 0;
  for (; at < p.size() && digit(p[at]); ++at) v = v > kMaxPatternCount ? v : v * 10 + (p[at] - '0');
  return v;
}

// Every repeat count and back-reference number of the pattern is at most
// kMaxPatternCount. A brace or backslash not followed by digits is left to
// the library to judge.
bool counts_fit(std::string_view p) {
  for (size_t i = 0; i < p.size();) {
    if (p[i] == '\\') {
      size_t at = i + 1;
      if (at < p.size() && digit(p[at])) {
        if (number_at(p, at) > kMaxPatternCount) return false;
        i = at;
      } else {
        i = at + 1;  // the escaped character, whatever it is
      }
    } else if (p[i] == '{') {
      size_t at = i + 1;
      if (number_at(p, at) > kMaxPatternCount) return false;
      if (at < p.size() && p[at] == ',') {
        ++at;
        if (number_at(p, at) > kMaxPatternCount) return false;
      }
      i = at;
    } else {
      ++i;
    }
  }
  return true;
}

}  // namespace

std::optional<std::regex> CompileLinePattern(std::string_view pattern, std::string* fault) {
  if (!counts_fit(pattern)) {
    if (fault) *fault = "a repeat count or back-reference number is over " + std::to_string(kMaxPatternCount);
    return std::nullopt;
  }
  const std::string owned(pattern);
  try {
    return std::regex(owned);
  } catch (const std::regex_error& e) {
    if (fault) *fault = e.what();
    return std::nullopt;
  }
}

}  // namespace tb::hooks
