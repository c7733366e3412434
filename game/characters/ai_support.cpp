// Routines of the character slots that AI commands reach: the slot lookup by
// character id and the health set by command 0x8F.
#include "characters/ai_support.h"
#include "characters/characters.h"
#include "game_setup/game_setup.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(FindCharacterSlotById, uint32_t arg1) {
  const int32_t id = static_cast<int32_t>(arg1);
  const int32_t count = static_cast<int32_t>(Load32(base, kChrSlotCountWord));
  uint32_t result = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t slot = CharacterSlotAddress(base, i);
    const auto& rec = View<CharacterRecord>(base, slot);
    if (rec.model.get() != 0 && rec.id.get() == id) {
      return slot;
    }
  }
  return result;
}

TB_GUEST_SIGNED_FUNCTION(AiCommand8FStep, uint32_t chr, float amount) {
  const float factor = static_cast<float>(slots::CharacterFactorForDifficulty.Call(ctx, base));
  View<CharacterRecord>(base, chr).amount256 = amount * factor;
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_find_character_slot_by_id{tb::StageObjectsCallsUp().find_character_slot_by_id,
                                                          tb::slots::FindCharacterSlotById};
}  // namespace
