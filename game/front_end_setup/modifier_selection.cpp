// The modifier selection for the coming game and its summary words.
#include "front_end_setup/modifier_selection.h"
#include "players/modifier_records.h"

using namespace tb;

// Sums up the selection bytes of modifiers 1 to 80 in two words and converts between those bytes
// and a five-bit pack mask; the reset ends in the leave handler, so the words match the bytes it
// has just written.
TB_GUEST_SIGNED_FUNCTION(Screens22And43Leave) {
  uint32_t any = 0, flagged = 0;
  for (uint32_t id = 1; id <= kModifierIds; ++id) {
    if (Load8(base, kModifierSelection + id) == 0) continue;
    any = 1;
    if (slots::ModifierFlagBit2.Call(ctx, base, id) != 0) flagged = 1;
  }
  Store32(base, kModifierSwitch, any);
  Store32(base, kFlaggedModifierSelected, flagged);
}

TB_GUEST_SIGNED_FUNCTION(ResetModifierSelection, uint32_t mask) {
  for (uint32_t id = 1; id <= kModifierIds; ++id) Store8(base, kModifierSelection + id, 0);
  Store32(base, kModifierSwitch, 0);
  Store32(base, kFlaggedModifierSelected, 0);
  // Bit i stands for kModifierPack[i], so mask 5 selects 11 and 15; bits above 4 are ignored.
  for (uint32_t i = 0; i < 5; ++i)
    if (mask & (1u << i)) Store8(base, kModifierSelection + kModifierPack[i], 1);
  TB_CALL(Screens22And43Leave);
}

TB_GUEST_SIGNED_FUNCTION(SelectedModifierPackMask) {
  uint32_t mask = 0;
  for (uint32_t i = 0; i < 5; ++i)
    if (Load8(base, kModifierSelection + kModifierPack[i]) != 0) mask |= 1u << i;
  return mask;
}
