#pragma once
// The local players' and the front end's routines the menus call, reached
// by guest address until their owners declare them.
#include <cstdint>

namespace tb {

inline constexpr uint32_t kPlayerSlotByPlayer = 0x82183908;  // (player index) -> its slot, 0 none
// The front end's profile routine: (), the primary player's settings saved.
inline constexpr uint32_t kSavePrimaryPlayerSettings = 0x82108EA8;

}  // namespace tb
