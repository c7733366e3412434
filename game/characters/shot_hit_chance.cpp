// Whether a character's shot at the current player hits: every shot in the
// aim cone adds a chance to the shooter's accumulator, and the player is hit
// when it reaches the threshold.
#include <cmath>

#include "characters/ai_routine_calls.h"
#include "characters/characters.h"
#include "core_matrix/matrix.h"
#include "game_setup/game_setup.h"
#include "game_items/items.h"
#include "players/record_accessors.h"
#include "game_state.h"
#include "image_constants.h"
#include "active_objects/upper_calls.h"

using namespace tb;

namespace {

constexpr uint32_t kBaseChance = 0x820045F4;
constexpr uint32_t kStrongAccuracyBase = 0x82006F88;
constexpr uint32_t kStrongAccuracyScale = 0x82003EA0;
// At or below this accuracy the chance is forced to zero, whatever the other factors give.
constexpr int kUnableToHit = -100;

float f(const uint8_t* base, uint32_t constant) { return ImageFloat(base, constant); }

// Items 15 and 16 are singled out twice below: once to raise the chance of a hit and once to raise
// the damage.
bool heavy_item(int32_t item) { return item == 15 || item == 16; }

}  // namespace

// The aim cone narrows with distance in four steps (squared distances).
TB_GUEST_SIGNED_FUNCTION(AimConeHalfAngle, double d) {
  // The limits are tried from the farthest down, so the first match decides. A distance equal to a
  // limit falls into the nearer step, and this first angle stays for the shortest range.
  uint32_t angle = 0x82006F6C;
  if (d > ImageFloat(base, 0x82006F84)) {
    angle = 0x82006F80;
  } else if (d > ImageFloat(base, 0x82006F7C)) {
    angle = 0x82006F78;
  } else if (d > ImageFloat(base, kConst456C)) {
    angle = 0x82006F74;
  } else if (d > ImageFloat(base, kConst4564)) {
    angle = 0x82006F70;
  }
  return ImageFloat(base, angle);
}

TB_GUEST_FUNCTION(CharacterShotHitsPlayer) {
  // Arguments are copied out of the registers before the first call, because calls pass their own
  // arguments and results through the same ctx.
  const uint32_t chr = ctx.r3.u32, cone_word = ctx.r4.u32, hit_word = ctx.r5.u32;
  auto& ch = View<CharacterRecord>(base, chr);
  const int32_t item = ctx.r6.s32;
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  auto& bp = View<PositionRecord>(base, body);
  const uint32_t pos = ch.position;
  auto& pr = View<PositionRecord>(base, pos);
  const float dx = bp.x - pr.x;
  const float dz = bp.z - pr.z;
  const float dy = bp.y - pr.y;
  const float angle = slots::AngleOfVector2.Call(ctx, base, dx, dz);
  const float facing = static_cast<float>(slots::CharacterFacingYaw.Call(ctx, base, chr));
  const float d2 = dx * dx + (dz * dz + dy * dy);
  // The limits in AimConeHalfAngle are squared distances, so d2 goes in without the square root.
  const float half = static_cast<float>(slots::AimConeHalfAngle.Call(ctx, base, d2));
  const float full = f(base, kFullTurnRadians), zero = f(base, kConstA80);
  float rel = angle - facing;
  if (rel < zero) rel += full;
  // The cone straddles the zero angle, so it needs two tests. With a half angle of 0.2, rel values
  // of 0.1 and 6.2 are inside and 3.0 is outside.
  const bool in_cone = rel < half || rel > full - half;
  Store32(base, cone_word, in_cone ? 1 : 0);
  Store32(base, hit_word, 0);
  // Both output words are already written here, so the caller can read them on this early return.
  // The accumulator keeps its value.
  if (slots::CurrentPlayerGaugeNonNegative.Call(ctx, base) == 1 || !in_cone) return;

  const float dist = std::sqrt(d2);
  const float scale = static_cast<float>(static_cast<int32_t>(slots::ItemScaleWord.Call(ctx, base)));
  float c = scale * LoadF32(base, tb::kFrameStepFloat);
  c = c * f(base, kBaseChance);
  const float range = f(base, kConst2EF4);
  // Past the range the chance falls in proportion to distance: at twice the range it is halved.
  if (dist > range) c = c / dist * range;
  const int32_t accuracy = static_cast<int8_t>(ch.byte2);
  if (accuracy > 0) {
    c = (static_cast<float>(accuracy) * f(base, kConst368C) + f(base, kConstAD8)) * c;
  } else if (accuracy <= kUnableToHit) {
    c = zero;
  } else if (accuracy < 0) {
    c = static_cast<float>(accuracy + 100) * c * f(base, kConstF40);
  }
  if (static_cast<float>(slots::ShotHitRateFactorForDifficulty.Call(ctx, base)) > f(base, kConstAD8)) {
    const float s = static_cast<float>(slots::ShotHitRateFactorForDifficulty.Call(ctx, base));
    c = f(base, kStrongAccuracyScale) * (c / (f(base, kStrongAccuracyBase) - s));
  } else {
    c = static_cast<float>(slots::ShotHitRateFactorForDifficulty.Call(ctx, base)) * c;
  }
  c = LoadF32(base, kAiFactors) * c;
  const int8_t property =
      static_cast<int8_t>(slots::ItemPropertyByteScaled.Call(ctx, base, static_cast<uint32_t>(item)));
  if (property <= 0) c *= f(base, kImageTwo);
  if (heavy_item(item)) c *= f(base, kImageTwo);

  const float total = ch.hit_accumulator + c;
  ch.hit_accumulator = total;
  // Below the threshold the sum stays in the character's record, and later shots build on it.
  if (total < f(base, kConstAD8)) return;

  float damage = slots::ItemPropertyFloat.Call(ctx, base, static_cast<uint32_t>(item));
  damage = damage * static_cast<float>(slots::ShotDamageFactorForDifficulty.Call(ctx, base));
  damage = damage * LoadF32(base, kAiFactors + 4);
  damage = damage * f(base, kConst45D0);
  if (heavy_item(item)) damage *= f(base, kImageThree);
  ActiveObjectsCallsUp().player_take_hit_checked.Call(ctx, base, 0u, 0u, 0xFFFFFFFFu, 1u, damage, facing);
  ch.hit_accumulator = zero;
  // The gauge did not read 1 on entry, so reading 1 now means it changed during this hit. A hit
  // that leaves it otherwise keeps the hit word at 0.
  if (slots::CurrentPlayerGaugeNonNegative.Call(ctx, base) == 1) Store32(base, hit_word, 1);
}
