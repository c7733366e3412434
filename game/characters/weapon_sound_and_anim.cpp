// A character's firing sounds, paced per hand through two handles each, and
// the random animation chosen by what the character holds.
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/character_slots.h"
#include "core_random/core_random.h"
#include "game_audio/game_audio.h"
#include "game_items/items.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "game_state.h"
#include "image_constants.h"
#include "unplaced_zero.h"

using namespace tb;

namespace {

constexpr uint32_t kGroupGFlag = 0x100;

// Item code of a held object: signed byte +128 of the object's owner record.
int32_t item_code(const uint8_t* base, uint32_t object) {
  return View<ItemObjectRecord>(base, View<PositionRecord>(base, object).owner).code;
}

// Two draws; only the second one's low bit decides.
uint32_t random_mirror(PPCContext& ctx, uint8_t* base) {
  slots::RandomInt.Call(ctx, base);
  return slots::RandomInt.Call(ctx, base) & 1;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(CharacterWeaponSoundStep, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  const uint32_t chr = arg1, hand = arg2 & 1, play = arg3;
  const uint32_t object = slots::CharacterHeldItem.Call(ctx, base, chr, hand);
  const int32_t code = item_code(base, object);
  const uint32_t gap = slots::ItemSoundByte.Call(ctx, base, static_cast<uint32_t>(code)) & 0xFF;
  const int16_t sound =
      static_cast<int16_t>(slots::ItemSoundNumber.Call(ctx, base, static_cast<uint32_t>(code)));
  if (play == 0) return;
  auto& rec = View<CharacterRecord>(base, chr);
  const int32_t now = static_cast<int32_t>(Load32(base, kGameTime));
  if (gap != 0 && ((rec.flags18.get() & kFiringSoundStarted) != 0 || rec.next_sound[hand].get() >= now)) return;
  for (unsigned k = 0; k < 2; ++k) {
    const uint32_t slot = rec.sound[hand][k].get();
    if (slot != 0 && slots::GetSoundState.Call(ctx, base, slot) != 0) {
      slots::StopSound.Call(ctx, base, slot);
    }
  }
  if (sound == 0) return;
  // A handle is reused only once the sound system has cleared it.
  const uint32_t first = chr + 360 + 8 * hand;
  const auto& sounds = View<CharacterRecord>(base, chr).sound[hand];
  uint32_t handle;
  if (sounds[0] == 0) {
    handle = first;
  } else if (sounds[1] == 0) {
    handle = first + 4;
  } else {
    return;
  }
  slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord),
                              static_cast<uint32_t>(static_cast<int32_t>(sound)), handle,
             Load32(base, kEffectsBankWord), kConst3C80, kWeaponSoundLine);
  if (const uint32_t slot = Load32(base, handle); slot != 0) {
    slots::SetSoundPositionForward.Call(ctx, base, slot, rec.position.get() + 12);
  }
  rec.next_sound[hand] = static_cast<int32_t>(static_cast<uint32_t>(Load32(base, kGameTime)) + gap);
  rec.flags18 = rec.flags18.get() | kFiringSoundStarted;
}

TB_GUEST_SIGNED_FUNCTION(CharacterRandomAnim, uint32_t chr, int32_t selector_a, uint32_t selector_b) {
  const uint32_t right = slots::CharacterHeldItem.Call(ctx, base, chr, 1u);
  const uint32_t left = slots::CharacterHeldItem.Call(ctx, base, chr, 0u);
  bool group_g = true;
  uint32_t mirror;
  if ((right != 0) != (left != 0)) {
    const uint32_t object = right != 0 ? right : left;
    mirror = right != 0 ? 1 : 0;
    const int32_t code = item_code(base, object);
    group_g = slots::ItemHasFlag.Call(ctx, base, static_cast<uint32_t>(code), kGroupGFlag) != 0;
  } else {
    mirror = random_mirror(ctx, base);
  }
  unsigned row;  // G1..G5 are rows 0..4, H1..H3 rows 5..7
  if (group_g) {
    row = selector_a == 2 ? 0 : selector_b == 0 ? (selector_a == 1 ? 1 : 2) : (selector_a == 1 ? 3 : 4);
  } else {
    row = selector_a == 2 ? 5 : selector_a == 1 ? 6 : 7;
  }
  // Without the records (a player's copy) the animation would be a record of
  // nothing: the character keeps the one it plays.
  if (UnplacedDataMissing(base, kRandomAnimRecords, 8 * kRandomAnimRecordSize, "kRandomAnimRecords",
                          "characters do not play their random idle animations"))
    return;
  slots::AnimStart.Call(ctx, base, View<CharacterRecord>(base, chr).model.get(),
                        kRandomAnimRecords + kRandomAnimRecordSize * row, mirror, ImageFloat(base, kConstA80),
                        ImageFloat(base, kConst3C6C), ImageFloat(base, kConst3C70));
}
