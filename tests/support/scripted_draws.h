#pragma once
// Scripted answers for a random-number double: tests queue the draws the code
// under test is to see, in order.
#include <cstdint>
#include <deque>

namespace tb::test {

// The next scripted draw, 0 once the script has run out.
inline uint32_t NextScriptedDraw(std::deque<uint32_t>& script) {
  if (script.empty()) return 0;
  const uint32_t v = script.front();
  script.pop_front();
  return v;
}

}  // namespace tb::test
