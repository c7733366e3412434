// AI commands that spawn, arm, copy and move characters: 0xBD and 0xBE spawn
// at a pad or beside a character, 0xBF and 0xC0 give an object, 0xC1 clones
// a character with what it holds and wears, 0xD9 moves one to a pad.
#include "active_objects/active_objects.h"
#include "active_objects/position_queries.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/ai_lists.h"
#include "ai_commands/sight_room_commands.h"
#include "character_models/character_models.h"
#include "characters/character_ids.h"
#include "characters/character_slots.h"
#include "characters/characters.h"
#include "characters/frame_update.h"
#include "characters/spawn_pads.h"
#include "players/modifier_records.h"
#include "players/player_record.h"
#include "stage_objects/object_records.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "world_records/world_records.h"

using namespace tb;
using namespace tb::characters_detail;

namespace {

// Creates characters and objects for the command lists, or moves an existing character, and
// reports the outcome through AiCondition. The spawn routines return a position record, whose
// owner field leads to the new character or object; cloning relies on that step to equip the copy.
// When a required character, model or pad is missing, the handlers that check for it skip the
// whole command by its length and change nothing.
constexpr int16_t kCloneIdOffset = 10000;
constexpr uint32_t kSecondHandFlag = 0x10000000;

// Keeps a negative operand negative when widened: 0xFF becomes 0xFFFFFFFF, the same -1 that
// cloning passes for the head, while 5 stays 5.
uint32_t signed_head(uint8_t byte) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte))); }

AiNext spawn_at_pad(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // The list id sits behind the pad operand but is resolved first, because the spawner takes the
  // list's address and not its id.
  const uint32_t list = slots::FindAiList.Call(ctx, base, AiOperand16(base, run, 5));
  const uint32_t pos = slots::AiSpawnCharacterAtPad.Call(ctx, base, run.character, AiOperand8(base, run, 1),
                                                         signed_head(AiOperand8(base, run, 2)), AiOperand16(base, run, 3), list, AiOperand32(base, run, 7));
  return AiCondition(run, ctx, base, pos != 0);
}

AiNext spawn_at_character(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t list = slots::FindAiList.Call(ctx, base, AiOperand16(base, run, 4));
  const uint32_t pos = slots::SpawnCharacterAtCharacter.Call(ctx, base, run.character, AiOperand8(base, run, 1),
                                                             signed_head(AiOperand8(base, run, 2)), AiOperand8(base, run, 3), list, AiOperand32(base, run, 6));
  return AiCondition(run, ctx, base, pos != 0);
}

constexpr uint32_t kExtraObjectModifier = 28;
constexpr uint32_t kExtraObjectModel = 211;
constexpr uint32_t kExtraObjectItem = 25;

// A stage-script runner fails this test, since its record is created without position or model, so
// a give command in its list is skipped.
bool character_with_model(const uint8_t* base, const AiRun& run) {
  if (run.character == 0) return false;
  const auto& c = View<CharacterRecord>(base, run.character);
  return c.position != 0 && c.model != 0;
}

AiNext give_held_object(AiRun& run, PPCContext& ctx, uint8_t* base) {
  if (!character_with_model(base, run)) return AiAdvance(run, 9);
  const uint32_t model = AiOperand16(base, run, 1), item = AiOperand8(base, run, 3), flags = AiOperand32(base, run, 4);
  if (slots::IsModifierActiveForCurrentPlayer.Call(ctx, base, kExtraObjectModifier) != 0) {
    // The subtraction wraps in eight bits, so items 0 and 1 become 254 and 255 and fail both
    // ranges. What passes is items 2 to 23 and 29 to 31.
    const uint8_t v = static_cast<uint8_t>(item - 2);
    if (v <= 21 || (v >= 27 && v <= 29))
      slots::SpawnObjectForOwnerForward.Call(ctx, base, run.character, kExtraObjectModel, kExtraObjectItem, flags);
  }
  // Only this object decides the condition; the result of the extra one above is ignored.
  const uint32_t made = slots::SpawnObjectForOwnerForward.Call(ctx, base, run.character, model, item, flags);
  return AiCondition(run, ctx, base, made != 0);
}

AiNext give_attached_object(AiRun& run, PPCContext& ctx, uint8_t* base) {
  if (!character_with_model(base, run)) return AiAdvance(run, 8);
  const uint32_t made = slots::SpawnObjectAi.Call(ctx, base, run.character,
                                                  static_cast<int32_t>(AiOperand16(base, run, 1)),
                                                  AiOperand32(base, run, 3));
  return AiCondition(run, ctx, base, made != 0);
}

AiNext clone_character(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t list = slots::FindAiList.Call(ctx, base, AiOperand16(base, run, 2));
  const uint32_t t = slots::FindCharacterById.Call(ctx, base, run.character, AiOperand8(base, run, 1));
  auto& target = View<CharacterRecord>(base, t);
  // Besides existing, the original must carry kCharMayBeCloned. The flag is read only once the
  // address is known to be nonzero.
  if (t == 0 || (target.flags20 & kCharMayBeCloned) == 0) return AiAdvance(run, 5);
  const int16_t id = static_cast<int16_t>(Load16(base, t));
  const uint32_t p = slots::SpawnCharacterAtCharacter.Call(ctx, base, run.character, target.body,
                                                           static_cast<uint32_t>(-1), static_cast<uint32_t>(static_cast<int32_t>(id)), list, 0u);
  auto& pr = View<PositionRecord>(base, p);
  if (p == 0) return AiAdvance(run, 5);
  // The spawner returned the clone's position record; its owner is the character record that the
  // id and the objects below belong to.
  const uint32_t n = pr.owner;
  // Id 5 gives 10005, while 30000 wraps in 16 bits to -25536. The new id is stored only if no
  // character answers to it, so a second clone of the same original keeps the id it was spawned
  // with.
  const int32_t clone_id = static_cast<int16_t>(static_cast<uint16_t>(id + kCloneIdOffset));
  if (slots::FindCharacterById.Call(ctx, base, run.character, static_cast<uint32_t>(clone_id)) == 0)
    Store16(base, n, static_cast<uint16_t>(clone_id));
  // An entry stays zero for an empty hand, and a copy also does when its spawn fails; the pairing
  // test below depends on this.
  uint32_t copies[2] = {0, 0}, originals[2] = {0, 0};
  for (uint32_t hand = 0; hand < 2; ++hand) {
    const uint32_t held = slots::CharacterHeldItem.Call(ctx, base, t, hand);
    if (held == 0) continue;
    const uint32_t o = View<PositionRecord>(base, held).owner;
    originals[hand] = o;
    const auto& item = View<ItemObjectRecord>(base, o);
    const uint32_t made = slots::SpawnObjectForOwnerForward.Call(ctx, base, n,
                                                                 static_cast<uint16_t>(item.object.model_number), static_cast<uint8_t>(item.code), hand == 0 ? 0 : kSecondHandFlag);
    copies[hand] = made == 0 ? 0 : View<PositionRecord>(base, made).owner.get();
  }
  // The copies are linked only if the originals point at each other through the word at 132 and
  // both copies exist. Two unrelated objects held at once stay unlinked.
  if (originals[0] != 0 && originals[1] != 0 && Load32(base, originals[1] + 132) == originals[0] &&
      Load32(base, originals[0] + 132) == originals[1] && copies[0] != 0 && copies[1] != 0)
    slots::LinkObjectPair.Call(ctx, base, copies[1], copies[0]);
  const uint32_t worn = target.attached;
  if (worn != 0) {
    const auto& object = View<ObjectRecord>(base, View<PositionRecord>(base, worn).owner);
    slots::SpawnObjectAi.Call(ctx, base, n, static_cast<int32_t>(object.model_number), 0u);
  }
  // Reports success once the character exists, even if a copy of a held or worn object could not
  // be made.
  return AiCondition(run, ctx, base, true);
}

AiNext teleport_character(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t t = slots::FindCharacterById.Call(ctx, base, run.character, AiOperand8(base, run, 1));
  auto& target = View<CharacterRecord>(base, t);
  if (t == 0) return AiAdvance(run, 5);
  const int32_t n = static_cast<int32_t>(slots::AiPadNumber.Call(ctx, base, run.character, AiOperand16(base, run, 2)));
  // A number outside the pad tables moves no one.
  const uint32_t pad = PadAddress(base, n);
  if (pad == 0) return AiAdvance(run, 5);
  auto& pad_rec = View<StagePad>(base, pad);
  const double angle = SpawnPadHeading(ctx, base, pad);
  GuestFrame frame(ctx, 16);
  // The point takes 12 bytes and the floor triangle the word behind it. The spot search gets the
  // addresses of both, and both are read back afterwards, so the final place can differ from the
  // pad.
  const uint32_t point = frame.locals(), word = point + 12;
  for (uint32_t i = 0; i < 12; i += 4) Store32(base, point + i, Load32(base, pad + i));
  Store32(base, word, pad_rec.floor);
  const uint32_t pos = target.position;
  auto& p = View<PositionRecord>(base, pos);
  // Disabled for the search and enabled again below, whether or not a spot was found. A return
  // added in between would leave the character disabled.
  slots::SetPositionEnabled.Call(ctx, base, pos, 0u);
  const bool moved = slots::FindSpawnSpot.Call(ctx, base, point, word, 0u, 1u, angle) == 1;
  if (moved) {
    // Position record and model root must receive the same point, and the refresh comes after both
    // because it works from the moved character.
    for (uint32_t i = 0; i < 12; i += 4) Store32(base, pos + 12 + i, Load32(base, point + i));
    p.triangle = Load32(base, word);
    target.flags20 |= kCharPutOnGround;
    const uint32_t model = target.model;
    slots::ModelSetRootAngle.Call(ctx, base, model, static_cast<float>(angle));
    slots::ModelSetRootPosition.Call(ctx, base, model, point);
    slots::PositionRefreshAfterMove.Call(ctx, base, t);
    const uint32_t player = CurrentPlayerAddress(base);
    auto& pl = View<PlayerRecord>(base, player);
    // When the moved character is the current player's body, the player record's own copies of the
    // point and floor triangle are updated too; otherwise they would still name the old place.
    if (player != 0 && pl.body_object.get() == pos) {
      for (uint32_t i = 0; i < 12; i += 4) Store32(base, player + 1460 + i, Load32(base, point + i));
      pl.floor_triangle = Load32(base, word);
    }
  }
  slots::SetPositionEnabled.Call(ctx, base, pos, 1u);
  return moved ? AiCondition(run, ctx, base, true) : AiAdvance(run, 5);
}

}  // namespace

TB_AI_COMMAND(0xBD, spawn_at_pad)
TB_AI_COMMAND(0xBE, spawn_at_character)
TB_AI_COMMAND(0xBF, give_held_object)
TB_AI_COMMAND(0xC0, give_attached_object)
TB_AI_COMMAND(0xC1, clone_character)
TB_AI_COMMAND(0xD9, teleport_character)
