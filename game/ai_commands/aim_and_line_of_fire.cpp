// Aiming a character's arms at its action's target: a pitch with random
// spread around the player's eye level, a yaw from the held weapon's muzzle
// with a slow sway, limited to what the attack animation allows. And whether
// a shot's line reaches the target's room.
#include <cmath>

#include "ai_commands/ai_commands.h"
#include "ai_commands/aim_and_line_of_fire.h"
#include "character_models/character_models.h"
#include "character_models/node_tree.h"
#include "characters/action_calls.h"
#include "active_objects/collision_calls.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_view/view.h"
#include "game_items/items.h"
#include "players/record_accessors.h"
#include "game_state.h"
#include "image_constants.h"
#include "stage_objects/object_records.h"
#include "characters/upper_calls.h"
#include "characters/shot_lines.h"

using namespace tb;
using namespace tb::action;

namespace tb {
namespace {

// Target bits. The no-target bit is tested first in both routines: aiming then keeps zero angles,
// and the line test answers clear at once. The line test tries player, character and pad in that
// order.
constexpr uint32_t kTargetPlayer = 0x01, kNoTarget = 0x02, kCharacterTarget = 0x04, kPadTarget = 0x08;
// The no-sight-test bit also stops the sway, because the sway step checks both bits together.
constexpr uint32_t kNoSway = 0x20, kNoSightTest = 0x40, kNoPitch = 0x100;
constexpr uint32_t kSecondVerticalRules = 0x00000020;
constexpr uint8_t kMuzzleFlag = 0x02;
constexpr uint32_t kPlayerLineMask = 283, kCharacterLineMask = 279, kPadLineMask = 287;
constexpr int32_t kSwayPeriod = 60;

// Reads a float from the image by the low part of its address: c(base, 0x368C) reads 0x8200368C.
float c(const uint8_t* base, uint32_t low) { return F(base, 0x82000000 + low); }

struct Vec {
  float x, y, z;
};
Vec vec_at(const uint8_t* base, uint32_t a) {
  const auto& v = View<Vec3>(base, a);
  return {v.x, v.y, v.z};
}
void store_vec(uint8_t* base, uint32_t a, const Vec& v) {
  auto& a_v = View<Vec3>(base, a);
  a_v.x = v.x;
  a_v.y = v.y;
  a_v.z = v.z;
}

// The random fraction: two draws as one 32-bit value, scaled.
float random_fraction(PPCContext& ctx, uint8_t* base) {
  return static_cast<float>(RandomWord32(ctx, base)) * F(base, kConst36CC);
}

struct Target {
  uint32_t flags, value;
};
// Only actions 8 and 1 carry their own target; every other action aims at the player with value 0.
Target target_of(const uint8_t* base, uint32_t chr) {
  auto& ch = View<CharacterRecord>(base, chr);
  switch (static_cast<uint8_t>(ch.action)) {
    case 8:
      return {ch.attack.target_flags, ch.attack.target_value};
    case 1:
      return {ch.stand.target_flags, ch.stand.target_value};
    default:
      return {kTargetPlayer, 0};
  }
}

// Adds or removes one turn at most, so the input must lie within a turn of the range. A full turn
// itself comes back as 0.
float wrap_full(const uint8_t* base, float a) {
  const float full = F(base, kFullTurnRadians);
  if (a < F(base, kConstA80)) return a + full;
  if (!(a < full)) return a - full;
  return a;
}

// The sine side goes first. Called with (dx, dz), it gives 0 along +z, which matches the facing
// vector (sin, cos) used for the muzzle ray.
float angle_of(PPCContext& ctx, uint8_t* base, float s, float co) {
  slots::AngleOfVector2.Call(ctx, base, s, co);
  return FloatResult(ctx);
}

// Height of the aim point above (or below) the character toward the player:
// by distance and relative height, each with its own random spread.
float player_vertical(PPCContext& ctx, uint8_t* base, uint32_t chr, float d2, float dy, float cy, float py,
                      float s) {
  auto& ch = View<CharacterRecord>(base, chr);
  slots::PlayerEyeLevel.Call(ctx, base, Load32(base, tb::kCurrentPlayerWord));
  const float e = FloatResult(ctx);
  // Draws new random words at each use, and every branch below uses it once. A scale s of 0 leaves
  // just the fixed offsets.
  const auto spread = [&](uint32_t scale) { return random_fraction(ctx, base) * s * c(base, scale); };
  if ((ch.flags20 & kSecondVerticalRules) == 0) {
    if (d2 > F(base, kConst3F0C)) {
      // One draw in three adds the offset to dy; the other two subtract it. This draw comes before
      // the spread's own, so reordering them changes the random sequence.
      if (RandomWord32(ctx, base) % 3 == 0) return dy + e * (spread(0x368C) + c(base, 0x3724));
      return dy - e * (spread(0x6FF8) + c(base, 0x3724));
    }
    if (py - e > cy) return dy - e * (spread(0x368C) + c(base, 0x6FF8));
    // dy is left out here, so the aim height no longer follows the height difference between
    // player and character.
    if (!(cy > py - e * c(base, 0x0A84))) return e * (spread(0x368C) - c(base, 0x3724));
    return dy - e * (spread(0x368C) + c(base, 0x383C));
  }
  // The negated test sends a distance equal to the limit to the far rule, while the first rules
  // treat equality as near. Both limits are compared with a squared distance.
  if (!(d2 < F(base, kConst456C))) return dy + e * (c(base, 0x3844) - spread(0x3724));
  if (py - e * c(base, 0x0BF4) > cy) return dy - e * (spread(0x368C) + c(base, 0x6FF8));
  if (!(cy > py - e * c(base, 0x0A84))) return c(base, 0x0B8C) * (spread(0x368C) + c(base, 0x0AD8));
  return dy - e * (spread(0x368C) + c(base, 0x383C));
}

// The world point of a held object's muzzle, when its model marks one.
bool muzzle_point(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t scratch, Vec* out) {
  const uint32_t model = View<ObjectRecord>(base, View<PositionRecord>(base, object).owner).model;
  const auto& nodes = View<ModelSpecialNodes>(base, View<ModelRecord>(base, model).header.at(base).special_nodes);
  const uint32_t first = nodes.muzzle, second = nodes.muzzle_fallback;
  const uint32_t node = first != 0 ? first : second;
  // Without either node, out stays unwritten, so the caller may read it only after a true result.
  if (node == 0) return false;
  const uint32_t part = slots::ModelPartMatrix.Call(ctx, base, model, node, 0u);
  // Needs 76 bytes of scratch: 64 for the matrix and 12 for the point. The caller passes scratch +
  // 16, so this ends at 92, below its own vectors at 96.
  const uint32_t m = scratch, p = scratch + 64;
  // The multiplication below works in place, so it runs on a copy and leaves the model's part
  // matrix as it was.
  slots::MatrixCopyTo.Call(ctx, base, part, m);
  const uint32_t view = slots::CurrentPlayerWord4512.Call(ctx, base);
  slots::MatrixMultiplyInPlace.Call(ctx, base, view, m);
  // The preferred node holds an offset that must go through the matrix; the fallback node uses the
  // matrix's translation, 48 bytes in, after three rows of 16.
  if (first != 0) {
    store_vec(base, p, vec_at(base, View<ModelNode>(base, first).data));
    slots::MatrixTransformPoint.Call(ctx, base, m, p);
    *out = vec_at(base, p);
  } else {
    *out = vec_at(base, m + 48);
  }
  return true;
}

}  // namespace
}  // namespace tb

// Returns 0 when the yaw had to be cut to the animation's limits and 1 otherwise, including when
// there is no target, no sight of the player or no entry. float1 scales the random pitch spread.
TB_GUEST_SIGNED_FUNCTION(CharacterAimAtTarget, uint32_t chr, uint32_t entry, uint32_t sel1, uint32_t sel0,
                         double float1) {
  auto& ch = View<CharacterRecord>(base, chr);
  const float spread = static_cast<float>(float1);
  const Target t = target_of(base, chr);
  const float zero = F(base, kConstA80), full = F(base, kFullTurnRadians), half = F(base, kHalfTurn);
  float pitch = zero, aim = zero;
  uint32_t result = 1;
  if ((t.flags & kNoTarget) == 0) {
    const uint32_t model = Model(base, chr);
    auto& am = View<AnimatedModel>(base, model);
    const Vec cpos = vec_at(base, ch.position + 12);
    const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
    const Vec ppos = vec_at(base, body + 12);
    float dx = ppos.x - cpos.x, dy = ppos.y - cpos.y, dz = ppos.z - cpos.z;
    // Squared distance to the player: offsets 3, 0, 4 give 25. It keeps that meaning even when dx
    // and dz are replaced below for another kind of target.
    const float d2 = std::fma(dx, dx, std::fma(dz, dz, dy * dy));
    bool visible = true;
    // Only a player target can be out of sight. The pitch is still worked out then, but the yaw
    // stays zero.
    if ((t.flags & kTargetPlayer) != 0 && (t.flags & kNoSightTest) == 0)
      visible = slots::CharacterCanSeePlayer.Call(ctx, base, chr) != 0;
    GuestFrame frame(ctx, 160);
    const uint32_t scratch = frame.locals();
    float v;
    Vec target;
    // Other targets are measured from the model's root position, the player from the character's
    // position with the randomised height.
    if ((t.flags & kTargetPlayer) == 0) {
      slots::ModelGetRootPosition.Call(ctx, base, model, scratch);
      const Vec root = vec_at(base, scratch);
      target = vec_at(base, slots::ActionTargetPosition.Call(ctx, base, chr, t.flags, t.value, scratch + 12));
      dx = target.x - root.x;
      v = target.y - root.y;
      dz = target.z - root.z;
    } else {
      target = ppos;
      v = player_vertical(ctx, base, chr, d2, dy, cpos.y, ppos.y, spread);
    }
    if ((t.flags & kNoPitch) == 0) {
      pitch = angle_of(ctx, base, v, std::sqrt(dx * dx + dz * dz));
      // Makes the angle signed, so 350 degrees would become -10.
      if (!(pitch < half)) pitch -= full;
    }
    if (visible) {
      slots::CharacterFacingYaw.Call(ctx, base, chr);
      const float facing = FloatResult(ctx);
      // The hand index is the reverse of sel0: 0 picks hand 1, anything else hand 0.
      const uint32_t hand = sel0 == 0 ? 1 : 0;
      const uint32_t held = HeldItem(ctx, base, chr, hand);
      Vec muzzle;
      // The order matters: the flag is read only for a held item, and muzzle_point runs last
      // because it fills muzzle. If any test fails, dx and dz from the body are kept.
      if (held != 0 && (View<PositionRecord>(base, held).flags & kMuzzleFlag) != 0 && d2 < F(base, kConst3F0C) &&
          muzzle_point(ctx, base, held, scratch + 16, &muzzle)) {
        // Aim from where the line across the character meets the muzzle's
        // line of facing, so the shot and not the body points at the target.
        const uint32_t a = scratch + 96, b = a + 12, o = b + 12, d = o + 12, out = d + 12;
        store_vec(base, a, cpos);
        // The second point lies a quarter turn from the target direction: for dx 3 and dz 4 the
        // step is (-4, 3).
        store_vec(base, b, {cpos.x - dz, cpos.y, cpos.z + dx});
        store_vec(base, o, muzzle);
        store_vec(base, d, {std::sin(facing), zero, std::cos(facing)});
        slots::IntersectLineWithRayXZ.Call(ctx, base, a, b, o, d, out);
        const Vec origin = vec_at(base, out);
        dx = target.x - origin.x;
        dz = target.z - origin.z;
      }
      float yaw = angle_of(ctx, base, dx, dz) - facing;
      if (yaw < zero) yaw += full;
      const uint32_t root = model_tree::FirstNode(base, model);
      const uint32_t state = slots::ModelNodeState.Call(ctx, base, model, root);
      const auto& root_state = View<model_tree::RootState>(base, state);
      const float pending = root_state.extra_turn_ticks;
      // Takes off the turn the root has still to make: 0.1 per tick with 3 ticks left removes 0.3.
      if (pending > zero) yaw = wrap_full(base, yaw - root_state.extra_turn * pending);
      if ((t.flags & kTargetPlayer) != 0 && (t.flags & (kNoSway | kNoSightTest)) == 0) {
        const float ticks = static_cast<float>(static_cast<int32_t>(Load32(base, kGameTime))) *
                            am.time_rate;
        const int32_t id = static_cast<int16_t>(Load16(base, chr));
        // The id shifts the phase so that characters do not all sway together: 130 ticks and id 5
        // give 135 % 60 = 15. The sum is unsigned because signed overflow is undefined.
        const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(ToIntSaturating(ticks)) +
                                               static_cast<uint32_t>(id)) % kSwayPeriod;
        slots::AimConeHalfAngle.Call(ctx, base, d2);
        const float cone = FloatResult(ctx);
        const float swing = std::sin(static_cast<float>(n) * F(base, kConst3CC8)) * cone;
        yaw = wrap_full(base, std::fma(swing, c(base, 0x0A84), yaw));
      }
      if (!(yaw < half)) yaw -= full;
      // The yaw so far is relative to the facing; adding the present aim gives the value the
      // limits apply to.
      aim = ch.aim[3] + yaw;
      if (entry != 0) {
        const auto& e = View<AttackAnimEntry>(base, entry);
        const float upper = e.yaw_max, lower = e.yaw_min;
        // Mirroring negates and swaps the limits: -0.5 to 0.8 becomes -0.8 to 0.5, so an aim of
        // -1.0 is cut to -0.8.
        const bool mirrored = am.mirror != 0;
        float limit = aim;
        if (!mirrored && aim > upper) {
          limit = upper;
        } else if (!mirrored && aim < lower) {
          limit = lower;
        } else if (mirrored && aim < -upper) {
          limit = -upper;
        } else if (mirrored && aim > -lower) {
          limit = -lower;
        } else {
          // 2 is only a marker for an aim within limits; it is turned into 1 below and never
          // returned.
          result = 2;  // unchanged
        }
        if (result != 2) {
          aim = limit;
          result = 0;
        } else {
          result = 1;
        }
      }
    }
  }
  slots::CharacterApplyAimAngle.Call(ctx, base, chr, entry, sel1, sel0, pitch);
  // The pitch goes through the call above, while the yaw is left as a target with a blend count of
  // 10; ch.aim[3] is not changed here.
  ch.aim_target[3] = aim;
  ch.aim_blend = 10;
  return result;
}

TB_GUEST_FUNCTION(CharacterLineOfFireClear) {
  const uint32_t chr = ctx.r3.u32, start = ctx.r4.u32, start_room = ctx.r5.u32;
  auto& ch = View<CharacterRecord>(base, chr);
  // Only action 8 brings its own flags; any other action is tested against the player.
  const uint32_t flags = static_cast<uint8_t>(ch.action) == 8 ? ch.attack.target_flags : kTargetPlayer;
  if ((flags & kNoTarget) != 0) {
    ctx.r3.u64 = 1;
    return;
  }
  GuestFrame frame(ctx, 16, characters_detail::kLineTestLastPosition);
  const uint32_t rooms = frame.locals();
  Store32(base, rooms, start_room);
  const Vec t =
      vec_at(base, slots::ActionTargetPosition.Call(ctx, base, chr, flags,
                                                    static_cast<uint32_t>(ch.attack.target_value), rooms + 4));
  const Vec s = vec_at(base, start);
  // The line must pass and the room word handed to the test must then equal the one at rooms + 4.
  // The start room is not reloaded, so each run makes one test at most.
  const auto reaches = [&](uint32_t mask) {
    return slots::CollisionLineTest.Call(ctx, base, rooms, s.x, s.z, t.x, t.z, s.y, s.y, t.y, t.y, mask) != 0 &&
           Load32(base, rooms) == Load32(base, rooms + 4);
  };
  // Keeps the shooter from blocking its own line. There must be no return before the matching call
  // at the end, or the character would stay uncollidable.
  characters_detail::SetCollidable(ctx, base, chr, 0);
  uint32_t result = 0;
  if ((flags & kTargetPlayer) != 0) {
    const uint32_t body = Load32(base, Load32(base, tb::kCurrentPlayerWord) + 428);
    slots::SetPlayerPositionEnabled.Call(ctx, base, body, 0u);
    // A zero shared game word skips the test and leaves the result 0. Only a clear line to the
    // player stamps clear_line with the game time.
    if (slots::GetSharedGameWord.Call(ctx, base) != 0 && reaches(kPlayerLineMask)) {
      result = 1;
      ch.clear_line = static_cast<int32_t>(Load32(base, kGameTime));
    }
    // Runs whether or not the line was clear, so the player's position is enabled again.
    slots::SetPlayerPositionEnabled.Call(ctx, base, body, 1u);
  } else if ((flags & kCharacterTarget) != 0) {
    result = reaches(kCharacterLineMask) ? 1 : 0;
  } else if ((flags & kPadTarget) != 0) {
    result = reaches(kPadLineMask) ? 1 : 0;
  }
  characters_detail::SetCollidable(ctx, base, chr, 1);
  ctx.r3.u64 = result;
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_character_line_of_fire_clear{tb::CharactersCallsUp().character_line_of_fire_clear,
                                                             tb::slots::CharacterLineOfFireClear};
}  // namespace
