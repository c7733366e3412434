// The modifier records of the image and the per-player active bits: the
// queries the menus, the front end and gameplay ask.
#include "players/modifier_records.h"
#include "render_text/text_bank.h"
#include "players/player_record.h"
#include "render_models/upper_calls.h"

using namespace tb;

namespace {

constexpr uint32_t kLastModifierId = 80;
uint32_t record_of(uint32_t id) { return kModifierRecords + 16 * id; }
bool known(uint32_t id) { return id >= 1 && id <= kLastModifierId; }

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ModifierNameText, uint32_t id) {
  const uint16_t text = known(id) ? Load16(base, record_of(id) + 8) : 0;
  return slots::TextById.Call(ctx, base, text != 0 ? text : kDefaultModifierName);
}

TB_GUEST_SIGNED_FUNCTION(ModifierFlagBit2, uint32_t id) {
  return known(id) ? (Load32(base, record_of(id) + 12) >> 2) & 1 : 0;
}

// An id outside 1..80 names no active byte (the bytes past them are other
// game words), so it is never active.
TB_GUEST_SIGNED_FUNCTION(IsModifierActiveForCurrentPlayer, uint32_t id) {
  uint32_t player = Load32(base, kControlPlayerIndex);
  if (player >= 32) player = 0;
  return known(id) ? (Load8(base, kModifierActiveBits + id) >> player) & 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(IsModifierCode28, uint32_t code) { return code == 28 ? 1 : 0; }

namespace {
// The node matrices follow the current player's slot modifier.
const tb::UpperRoutineFill fill_is_modifier_active_for_current_player{tb::ModelCallsUp().is_modifier_active_for_current_player, tb::slots::IsModifierActiveForCurrentPlayer};
}  // namespace
