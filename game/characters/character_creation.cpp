// Character creation: a new character in the first free slot, its model's
// root callback and first ground placement; the free-slot count, the drop of
// attached objects and the character globals of a stage set-up.
#include "active_objects/active_objects.h"
#include "ai_commands/ai_commands.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "front_end_setup/front_end_setup.h"
#include "game_audio/game_audio.h"
#include "stage_objects/stage_objects.h"
#include "game_state.h"
#include "image_constants.h"

using namespace tb;

namespace {

constexpr uint32_t kFirstCharacterId = 5000;
constexpr uint32_t kStaysAttachedFlag = 0x2000;   // object flag word +8

void store_f32_run(uint8_t* base, uint32_t at, unsigned count, float value) {
  for (unsigned i = 0; i < count; ++i) StoreF32(base, at + 4 * i, value);
}

void store_u32_run(uint8_t* base, uint32_t at, unsigned count, uint32_t value) {
  for (unsigned i = 0; i < count; ++i) Store32(base, at + 4 * i, value);
}

uint32_t first_free_slot(const uint8_t* base) {
  const int32_t count = static_cast<int32_t>(Load32(base, kChrSlotCountWord));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t slot = CharacterSlotAddress(base, i);
    if (Load32(base, slot + 28) == 0) return slot;
  }
  return 0;
}

}  // namespace

TB_GUEST_FUNCTION(CharacterSpawnPlacement) {
  const uint32_t model = ctx.r3.u32, start = ctx.r4.u32, triangle = ctx.r6.u32, list = ctx.r7.u32;
  const double heading = ctx.f1.f64;
  const uint32_t position = CallGuest(ctx, base, slots::TakeFreePosition, {});
  if (position == 0) {
    // The model was taken for this character: back to its pool, so that
    // failed spawns do not drain the reserve.
    CallGuest(ctx, base, slots::ModelRecordClearHeader, {model});
    ctx.r3.u64 = 0;
    return;
  }
  ctx.f1.f64 = heading;
  if (CallGuest(ctx, base, slots::CreateCharacterRecord, {position, model, start, 0, triangle, list}) == 0) {
    CallGuest(ctx, base, slots::ReleasePosition, {position});
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = position;
}

TB_GUEST_FUNCTION(CreateCharacterRecord) {
  const uint32_t p = ctx.r3.u32, m = ctx.r4.u32, s = ctx.r5.u32, triangle = ctx.r7.u32, list = ctx.r8.u32;
  const double heading = ctx.f1.f64;
  const uint32_t r = first_free_slot(base);
  if (r == 0) {
    // Every slot is in use: nothing is written and the model goes back.
    CallGuest(ctx, base, slots::ModelRecordClearHeader, {m});
    ctx.r3.u64 = 0;
    return;
  }
  const float sx = LoadF32(base, s), sy = LoadF32(base, s + 4), sz = LoadF32(base, s + 8);
  Store32(base, p + 8, r);
  Store8(base, p + 0, kThingCharacter);
  StoreF32(base, p + 12, sx);
  StoreF32(base, p + 16, sy);
  StoreF32(base, p + 20, sz);
  Store32(base, p + 24, triangle);

  CallGuest(ctx, base, slots::AnimSetRootCallback, {m, slots::CharacterGroundPlacement.guest_address()});
  Store32(base, m + 4, r);
  Store16(base, m + 0, 10);
  CallGuest(ctx, base, slots::ModelSetRootPosition, {m, s});
  ctx.f1.f64 = heading;
  CallGuest(ctx, base, slots::ModelSetRootAngle, {m});
  ctx.f1.f64 = LoadF32(base, kCharacterTimeScaleWord);
  ctx.f2.f64 = ImageFloat(base, kConstA80);
  CallGuest(ctx, base, slots::AnimRampTimeRate, {m});

  const uint32_t next_id = Load32(base, kNextCharacterIdWord);
  Store16(base, r + 0, static_cast<uint16_t>(next_id));
  Store32(base, kNextCharacterIdWord, next_id + 1);

  const float zero = ImageFloat(base, kConstA80);
  for (uint32_t o = 2; o <= 16; ++o) Store8(base, r + o, 0);
  Store8(base, r + 12, 0xFF);
  Store8(base, r + 17, 0xFF);
  Store16(base, r + 18, 0);
  Store32(base, r + 20, kCharPutOnGround);
  Store32(base, r + 24, p);
  Store32(base, r + 28, m);
  Store32(base, r + 32, 0);
  StoreF32(base, r + 36, ImageFloat(base, kConstB84));
  StoreF32(base, r + 40, ImageFloat(base, kConst3AF8));
  store_f32_run(base, r + 164, 6, zero);
  StoreF32(base, r + 188, sx);
  StoreF32(base, r + 192, sy);
  StoreF32(base, r + 196, sz);
  Store32(base, r + 200, 0);
  Store32(base, r + 204, Load32(base, kGameTime));
  StoreF32(base, r + 208, ImageFloat(base, kConst3B24));
  Store32(base, r + 212, 0);
  store_f32_run(base, r + 216, 3, zero);
  store_u32_run(base, r + 228, 2, 0);
  StoreF32(base, r + 236, ImageFloat(base, kConstAD8));
  Store32(base, r + 240, 0);
  StoreF32(base, r + 252, zero);
  CallGuest(ctx, base, slots::CharacterFactorForDifficulty, {});
  StoreF32(base, r + 256, ImageFloat(base, kConst30B4) * static_cast<float>(ctx.f1.f64));
  Store32(base, r + 260, list);
  Store16(base, r + 264, 0);
  Store16(base, r + 266, 0xFFFF);
  Store32(base, r + 268, 0);  // four bytes
  Store32(base, r + 272, 0);
  for (uint32_t o = 276; o <= 282; o += 2) Store16(base, r + o, 0xFFFF);
  store_f32_run(base, r + 316, 9, zero);
  store_u32_run(base, r + 352, 8, 0);
  Store8(base, r + 384, 0xFF);
  Store8(base, r + 428, 0xFF);
  store_u32_run(base, r + 472, 2, 0);
  CallGuest(ctx, base, slots::PositionLightColour, {p, r + 248});
  for (uint32_t i = 0; i < 4; ++i) Store8(base, r + 244 + i, Load8(base, r + 248 + i));

  CallGuest(ctx, base, slots::CharacterGroundPlacement, {m, p + 12, p + 12, r + 172});
  CallGuest(ctx, base, slots::PositionRefreshAfterMove, {r});
  ctx.r3.u64 = p;
}

TB_GUEST_FUNCTION(ResetCharacterGlobals) {
  StoreF32(base, kCharacterTimeScaleWord, ImageFloat(base, kConstAD8));
  store_u32_run(base, kDebugForcedAnim, 6, 0);
  Store32(base, kNextCharacterIdWord, kFirstCharacterId);
  Store32(base, kChrSlotsWord, 0);
  Store32(base, kChrSlotCountWord, 0);
  CallGuest(ctx, base, slots::ResetAiGlobals, {});
}

TB_GUEST_FUNCTION(CharacterTablesStartEntry) { CallGuest(ctx, base, slots::AnimationMeasuresSetup, {}); }

TB_GUEST_FUNCTION(CountFreeCharacterSlots) {
  const int32_t count = static_cast<int32_t>(Load32(base, kChrSlotCountWord));
  uint32_t free = 0;
  for (int32_t i = 0; i < count; ++i) free += Load32(base, CharacterSlotAddress(base, i) + 28) == 0 ? 1 : 0;
  ctx.r3.u64 = free;
}

TB_GUEST_FUNCTION(CharacterDropAttachedObjects) {
  const uint32_t r = ctx.r3.u32;
  const uint32_t p = Load32(base, r + 24);
  const uint32_t worn = Load32(base, r + 472), hand1 = Load32(base, r + 356), hand0 = Load32(base, r + 352);
  for (uint32_t child = Load32(base, p + 36); child != 0;) {
    const uint32_t next = Load32(base, child + 40);
    const uint32_t owner = Load32(base, child + 8);
    const bool stays = owner != 0 && (Load32(base, owner + 8) & kStaysAttachedFlag) != 0;
    if (child != worn && child != hand1 && child != hand0 && !stays)
      CallGuest(ctx, base, slots::ReleaseAttachedObject, {child, 1});
    child = next;
  }
  Store16(base, r + 18, Load16(base, r + 18) | kCharDropRequest);
}

TB_GUEST_FUNCTION(CharacterSlotCount) { ctx.r3.u64 = Load32(base, kChrSlotCountWord); }

TB_GUEST_FUNCTION(CharacterSetCollidable) {
  const uint32_t r = ctx.r3.u32;
  const uint16_t flags = Load16(base, r + 18);
  Store16(base, r + 18, ctx.r4.u32 == 0 ? flags | kCharNotCollidable : flags & ~kCharNotCollidable);
}

TB_GUEST_FUNCTION(RemoveCharacterFromWorld) {
  const uint32_t p = ctx.r3.u32;
  const uint32_t r = Load32(base, p + 8);
  const uint32_t m = Load32(base, r + 28);
  for (uint32_t o = 360; o <= 372; o += 4) {
    const uint32_t sound = Load32(base, r + o);
    if (sound != 0 && CallGuest(ctx, base, slots::GetSoundState, {sound}) != 0)
      CallGuest(ctx, base, slots::StopSound, {sound});
  }
  CallGuest(ctx, base, slots::ObjectModelNodesStep, {m});
  CallGuest(ctx, base, slots::UpdatePositionRooms, {p});
  for (uint32_t child = Load32(base, p + 36); child != 0;) {
    const uint32_t next = Load32(base, child + 40);
    CallGuest(ctx, base, slots::DetachPositionFromParent, {child});
    CallGuest(ctx, base, slots::RemoveObjectPlain, {Load32(base, child + 8), 1});
    child = next;
  }
  CallGuest(ctx, base, slots::ModelRecordClearHeader, {m});
  Store32(base, r + 28, 0);
  Store16(base, r + 0, 0xFFFF);
}

