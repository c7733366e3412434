#pragma once
// The game modifiers' records of the image and each player's active bits,
// with the queries the menus, the front end, gameplay and the draw passes
// ask. Turning a modifier on or off stays with the menus (`game_menus/modifiers.h`).
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// The modifier records of the image (16 bytes, modifier m at + 16 m) and
// one byte of active bits per modifier id, bit p for player p.
inline constexpr uint32_t kModifierRecords = 0x82DED330;
inline constexpr uint32_t kModifierActiveBits = 0x83063318;
inline constexpr uint32_t kDefaultModifierName = 45096;

}  // namespace tb

// (modifier number) -> non-zero when it is on for the current player.
TB_DECLARE_GUEST_SIGNED(IsModifierActiveForCurrentPlayer, 0x82136FA0, uint32_t(uint32_t))

// (modifier id) -> its name text; -> 1 when it works with two or more players.
TB_DECLARE_GUEST_SIGNED(ModifierNameText, 0x82136F70, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(ModifierFlagBit2, 0x82136F50, uint32_t(uint32_t))
// (modifier id) -> 1 for modifier 28, which the stage-start walks leave alone.
TB_DECLARE_GUEST_SIGNED(IsModifierCode28, 0x82136F40, uint32_t(uint32_t))
