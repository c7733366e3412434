// Character-id operands: the special ids that stand for characters related
// to the running one, and the lookup among the slots and the runners.
#include "characters/ai_routine_calls.h"
#include "characters/characters.h"
#include "characters/character_ids.h"
#include "characters/ai_support.h"
#include "players/player_record.h"

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(ResolveCharacterId, uint32_t chr, uint32_t id) {
  // Commands pass id bytes, other callers whole 16-bit ids: only the six
  // special values are resolved.
  int32_t resolved = static_cast<int32_t>(id);
  if (id == kIdPlayerBodyOwner) {
    // The owner of the current player's body; the id stays when it has none.
    const uint32_t player = CurrentPlayerAddress(base);
    const uint32_t body = player != 0 ? View<PlayerRecord>(base, player).body_object.get() : 0;
    const uint32_t owner = body != 0 ? View<PositionRecord>(base, body).owner.get() : 0;
    if (owner != 0) resolved = View<CharacterRecord>(base, owner).id.get();
  } else if (chr != 0) {
    // An object's list has no running character: its own ids stay unresolved.
    const auto& rec = View<CharacterRecord>(base, chr);
    switch (id) {
      case kIdSelf: resolved = rec.id.get(); break;
      case kIdOwnPlusTenThousand: resolved = rec.id.get() + 10000; break;
      case kIdNoticedA: resolved = rec.noticed[0].get(); break;
      case kIdNoticedB: resolved = rec.noticed[1].get(); break;
      case kIdTarget: resolved = rec.target_id.get(); break;
      default: break;
    }
  }
  return resolved;
}

TB_GUEST_SIGNED_FUNCTION(FindCharacterById, uint32_t chr, uint32_t id) {
  const uint32_t resolved = slots::ResolveCharacterId.Call(ctx, base, chr, id);
  const uint32_t slot = slots::FindCharacterSlotById.Call(ctx, base, resolved);
  if (slot != 0) return slot;
  const int32_t count = static_cast<int32_t>(Load32(base, kScriptRunnerCount));
  const uint32_t runners = Load32(base, kScriptRunners);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t runner = runners + kCharacterRecordSize * static_cast<uint32_t>(i);
    if (View<CharacterRecord>(base, runner).id.get() == static_cast<int16_t>(resolved)) return runner;
  }
  return 0;
}
