#pragma once
// The values the in-game menu's opening sequence reads on the synthetic
// stage: the view code's level (the time a tick adds to the menu's tilt and
// arm ramps), the factor and limit it takes each time the menu opens, and
// the ramps' lengths in the port's block. With the level at 0 the tilt never
// ends and the menu stops before its model and page are shown. The tool and
// the stage tests write the same lists.
#include <cstdint>
#include <utility>
#include <vector>

namespace tb::test {

// Image floats: address and value.
std::vector<std::pair<uint32_t, float>> InGameMenuImageFloats();

// Words of the port's block: address and raw 32-bit value.
std::vector<std::pair<uint32_t, uint32_t>> InGameMenuPortValues();

}  // namespace tb::test
