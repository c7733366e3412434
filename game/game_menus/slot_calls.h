#pragma once
// The local players' slot routines the menus call, reached by guest address
// until their owner declares them.
#include <cstdint>

namespace tb {

inline constexpr uint32_t kPlayerSlotByPlayer = 0x82183908;  // (player index) -> its slot, 0 none

}  // namespace tb
