#pragma once
// The local players' and the front end's routines the menus call, reached
// by guest address until their owners declare them.
#include <cstdint>

namespace tb {

inline constexpr uint32_t kPlayerSlotByPlayer = 0x82183908;  // (player index) -> its slot, 0 none
// The front end's profile routines: (), the primary player's settings saved;
// (item a, item b), the pair kept for the next stage.
inline constexpr uint32_t kSavePrimaryPlayerSettings = 0x82108EA8;
inline constexpr uint32_t kSetPlayerItemPair = 0x82108ED0;

}  // namespace tb
