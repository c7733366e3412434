#pragma once
// Command-list edits just before a model part is drawn: classic heads drawn
// rigid on the neck bone, and the glass draw block of a broken door window
// turned into a jump for the time of one draw.
#include <cstdint>

namespace tb::hits {

struct GlassBlock {
  uint32_t block = 0;  // the single glass draw block, 0 = none
  uint32_t next = 0;   // the next draw block, or the end block
};
// Walks a command list [start, end): the draw block followed, before the
// next draw, by a state set of state 13 to 4 under texture 0x4702; none
// unless exactly one draw block is such and the list ends properly.
GlassBlock FindGlassBlock(const uint8_t* base, uint32_t start, uint32_t end);

void ResetDrawFixesForTesting();

}  // namespace tb::hits
