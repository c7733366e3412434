// The starters behind the AI's conditional commands: each checks that the
// character may take a new action, then starts it and answers 1, else 0.
#include "ai_commands/ai_commands.h"
#include "ai_commands/sight_room_commands.h"
#include "active_objects/active_objects.h"
#include "characters/action_calls.h"
#include "players/record_accessors.h"
#include "stage_objects/stage_objects.h"
#include "game_state.h"
#include "image_constants.h"
#include "stage_objects/object_records.h"
#include "unplaced_zero.h"

using namespace tb;
using namespace tb::action;

namespace {

// These numbers select the handler in CharacterTick, which looks up action - 1 in its table; a
// change here must match that table.
constexpr int8_t kActionDodge = 11, kActionSideWalk = 13, kActionTurn = 18, kActionThrow = 20;
constexpr int32_t kThrownItem = 26;
constexpr uint32_t kThrownModel = 196;
constexpr uint32_t kSecondHandSpawn = 0x10000000;
constexpr uint32_t kObjectThrown = 0x00000800;
// In ticks of game time, counted from stamp200.
constexpr int32_t kSideWalkPause = 180;

// Falling, dead or taking a hit: no new action; action 6 only when allowed.
bool may_start(const uint8_t* base, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  const uint8_t action = static_cast<uint8_t>(c.action);
  if (action == 4 || action == 5 || action == 7) return false;
  // During action 6 the 0x200 bit of flags20 gives the permission.
  return action != 6 || (c.flags20 & 0x200) != 0;
}

void enter(PPCContext& ctx, uint8_t* base, uint32_t chr, int8_t action) {
  auto& c = View<CharacterRecord>(base, chr);
  // The reset comes first, so that the action number written next is the one that stands. With
  // ai_delay 0 the character's next tick is due at once, because CharacterTick takes the step off
  // it and goes on below 0.
  ResetAction(ctx, base, chr);
  c.action = static_cast<int8_t>(action);
  c.ai_delay = 0;
}

// The player's bearing from the facing, in [0, full turn).
float player_bearing(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  slots::CharacterHeadingToPoint.Call(ctx, base, chr, body + 12);
  // The heading comes back in the float result register and must be fetched before another call
  // can replace it.
  return FloatResult(ctx);
}

bool side_clear(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t side, float distance) {
  return slots::CharacterSideStepClear.Call(ctx, base, chr, side, distance) != 0;
}

// Both side-step starters: the player in front or behind, then a clear side.
uint32_t try_side_action(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t distance_constant,
                         const rex::GuestFunctionSlot& starter) {
  if (!may_start(base, chr)) return 0;
  // The result is ignored on purpose of the reading below: with all four bounds 0, a bearing above
  // 0 passes b > w1, which is the behaviour the note describes.
  UnplacedDataMissing(base, kSideWindow, 16, "kSideWindow",
                      "guards dodge and sidestep whatever the player's bearing");
  const float b = player_bearing(ctx, base, chr);
  const float w0 = F(base, kSideWindow), w1 = F(base, kSideWindow + 4), w2 = F(base, kSideWindow + 8),
              w3 = F(base, kSideWindow + 12);
  // The front range wraps through 0, hence two tests joined by "or". In degrees, bounds of 30,
  // 330, 150 and 210 would accept 350 (in front) and 180 (behind) and refuse 90.
  if (!(b < w0 || b > w1 || (b > w2 && b < w3))) return 0;
  const uint32_t side = RandomBitOfSecond(ctx, base) ^ 1;
  const float distance = F(base, distance_constant);
  // The random side is tried first and the other one only if it is blocked, so 0 means that
  // neither side has room.
  for (const uint32_t s : {side, side ^ 1}) {
    if (side_clear(ctx, base, chr, s, distance)) {
      CallGuest(ctx, base, starter, {chr, s});
      return 1;
    }
  }
  return 0;
}

}  // namespace

// Without its three animations (a player's copy) a dodge would play records
// of nothing: no guard dodges.
TB_GUEST_FUNCTION(TryStartAction11) {
  // The length is the distance between two addresses, so the check covers everything from
  // kDodgePlainAnim up to kThrowAnim. Moving either constant changes what is checked.
  const bool missing = UnplacedDataMissing(base, kDodgePlainAnim, kThrowAnim - kDodgePlainAnim,
                                           "kDodgePlainAnim, kDodgeSameSideAnim, kDodgeOtherSideAnim, "
                                           "kDodgePlainSpeed, kDodgeArmedSpeed, kDodgeStart, kDodgePlainEnd, "
                                           "kDodgeSameSideEnd, kDodgeOtherSideEnd, kDodgeSideDistance",
                                           "guards do not dodge");
  ctx.r3.u64 = missing ? 0 : try_side_action(ctx, base, ctx.r3.u32, kDodgeSideDistance, slots::StartAction11);
}

TB_GUEST_FUNCTION(TryStartAction12) {
  // Only a note is made; the attempt goes on with a distance of 0.
  if (Load32(base, kSidestepSideDistance) == 0)
    NoteUnplacedZero(kSidestepSideDistance, "kSidestepSideDistance",
                     "a guard sidesteps without looking for room beside it");
  ctx.r3.u64 = try_side_action(ctx, base, ctx.r3.u32, kSidestepSideDistance, slots::CharacterStartSidestep);
}

// Two full hands draw both the hand and whether the armed dodge is used. One full hand draws only
// the latter, and only if its item allows one-handed use. In the remaining cases armed stays 0 and
// the plain dodge plays.
TB_GUEST_SIGNED_FUNCTION(StartAction11, uint32_t chr, uint32_t side) {
  const uint32_t h1 = HeldItem(ctx, base, chr, 1), h0 = HeldItem(ctx, base, chr, 0);
  uint32_t hand = 0, armed = 0;
  if (h0 != 0 && h1 != 0) {
    hand = RandomBitOfSecond(ctx, base);
    armed = RandomBitOfSecond(ctx, base);
  } else if (h0 != 0 || h1 != 0) {
    if (ItemAllowsOneHanded(ctx, base, h1 != 0 ? h1 : h0)) {
      hand = h1 != 0 ? 1 : 0;
      armed = RandomBitOfSecond(ctx, base);
    }
  }
  enter(ctx, base, chr, kActionDodge);
  const uint32_t model = Model(base, chr);
  if (armed == 0) {
    const float speed = LerpBySkill(ctx, base, chr, F(base, kDodgePlainSpeed), F(base, kDodgePlainSpeed + 4));
    // The plain dodge is mirrored by side, with side 0 as the mirrored one. The armed dodges below
    // are mirrored by hand instead, and the side decides which of the two animations plays.
    AnimStartCall(ctx, base, model, kDodgePlainAnim, side == 0 ? 1 : 0, F(base, kDodgeStart), speed,
                  F(base, kConst378C));
    SetEndFrame(ctx, base, model, F(base, kDodgePlainEnd));
    return;
  }
  const float speed = LerpBySkill(ctx, base, chr, F(base, kDodgeArmedSpeed), F(base, kDodgeArmedSpeed + 4));
  // Hand 1 dodging to side 1 plays the same-side animation mirrored; hand 1 to side 0 plays the
  // other-side one, also mirrored. The end frame must follow the same choice.
  const bool same = hand == side;
  AnimStartCall(ctx, base, model, same ? kDodgeSameSideAnim : kDodgeOtherSideAnim, hand, F(base, kDodgeStart),
                speed, F(base, kConst378C));
  SetEndFrame(ctx, base, model, F(base, same ? kDodgeSameSideEnd : kDodgeOtherSideEnd));
}

namespace {

uint32_t try_side_walk(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  if (!may_start(base, chr)) return 0;
  // Subtracting unsigned and then reading the result as signed gives the right age even if the
  // counter has wrapped. Exactly 180 ticks is still refused, 181 is enough.
  if (static_cast<int32_t>(Load32(base, kGameTime) - static_cast<uint32_t>(c.stamp200.get())) <= kSideWalkPause) return 0;
  const uint32_t v = RandomWord32(ctx, base);
  // Three floats in a row, A, B and C: the distance is A * (B + v * C). Since v covers the whole
  // 32-bit range, it lies between A * B and about A * (B + 2^32 * C).
  const float distance =
      F(base, kSideWalkDistance) *
      (F(base, kSideWalkDistance + 4) + static_cast<float>(v) * F(base, kSideWalkDistance + 8));
  const uint32_t side = RandomBitOfSecond(ctx, base) ^ 1;
  GuestFrame frame(ctx, 32);
  // Two vectors in one guest frame, 16 bytes apart, because the callees take guest addresses.
  const uint32_t dir = frame.locals(), point = frame.locals() + 16;
  auto& dir_v = View<Vec3>(base, dir);
  auto& point_v = View<Vec3>(base, point);
  if (slots::CharacterSideStepDirection.Call(ctx, base, chr, side, dir) == 0) return 0;
  const uint32_t pos = c.position;
  auto& p = View<PositionRecord>(base, pos);
  const float px = p.x, py = p.y, pz = p.z;
  const float dx = dir_v.x, dz = dir_v.z;
  bool clear = false;
  // The chosen side first, then the opposite one: from x 100 with dx 1 and a distance of 50 the
  // points are 150 and 50. The start position was copied before the loop and stays fixed.
  for (const float sign : {1.0f, -1.0f}) {
    point_v.x = px + sign * dx * distance;
    point_v.y = py;
    point_v.z = pz + sign * dz * distance;
    // The direction in guest memory is turned only for the second pass, so the line check gets a
    // point and a direction that agree.
    if (sign < 0) {
      // The way back along the other side looks the other way.
      dir_v.x = -dx;
      dir_v.y = -dir_v.y;
      dir_v.z = -dz;
    }
    if (slots::CharacterLineCheck.Call(ctx, base, pos, point, dir) != 0) {
      clear = true;
      break;
    }
  }
  if (!clear) return 0;
  // The point lies in this method's frame, so it has to be read during the call; StartAction13
  // copies it at its start.
  slots::StartAction13.Call(ctx, base, chr, point);
  return 1;
}

}  // namespace

TB_GUEST_FUNCTION(TryStartAction13) { ctx.r3.u64 = try_side_walk(ctx, base, ctx.r3.u32); }

TB_GUEST_SIGNED_FUNCTION(StartAction13, uint32_t chr, uint32_t target) {
  auto& target_v = View<Vec3>(base, target);
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t pos = c.position;
  auto& p = View<PositionRecord>(base, pos);
  const float tx = target_v.x, ty = target_v.y, tz = target_v.z;
  const float dx = tx - p.x, dz = tz - p.z;
  // Height is left out, so the walking time depends on the level distance alone.
  const float dist = std::sqrt(dx * dx + dz * dz);
  const uint32_t h1 = HeldItem(ctx, base, chr, 1), h0 = HeldItem(ctx, base, chr, 0);
  uint32_t flag, armed = 0;
  // True for exactly one full hand: that hand sets the mirroring and its item decides on the armed
  // walk. With both hands full or both empty the mirroring is random and the walk plain.
  if ((h0 != 0) != (h1 != 0)) {
    flag = h1 != 0 ? 1 : 0;
    armed = ItemAllowsOneHanded(ctx, base, h1 != 0 ? h1 : h0) ? 1 : 0;
  } else {
    flag = RandomBitOfSecond(ctx, base);
  }
  enter(ctx, base, chr, kActionSideWalk);
  // The target is stored after enter, because the reset runs on the same record and could undo
  // values written earlier.
  c.move_to_point.point[0] = tx;
  c.move_to_point.point[1] = ty;
  c.move_to_point.point[2] = tz;
  c.move_to_point.reach = F(base, kSideWalkReach);
  c.move_to_point.turn_rate = 0.0f;
  c.ai_delay = 0;
  const float speed = F(base, kSideWalkSpeed);
  // Takes entry 4 of the walk-cycle table for the armed walk and entry 1 for the plain one, in
  // step with the animation chosen below.
  const float travel = LoadF32(base, kWalkCycleTravel + 4 * (armed != 0 ? 4 : 1)) * speed;
  // Travel is per tick at this speed: a distance of 300 at 2 per tick gives 150 ticks. Fractions
  // are lost in the conversion to a whole number.
  c.move_to_point.ticks_left = static_cast<uint32_t>(ToIntSaturating(dist / travel));
  AnimStartCall(ctx, base, Model(base, chr), armed != 0 ? kSideWalkArmedAnim : kSideWalkPlainAnim, flag,
                F(base, kConstA80), speed, F(base, kConst378C));
}

namespace {

// Without its animation (a player's copy) a throw would play a record of
// nothing: no guard throws.
uint32_t try_throw(PPCContext& ctx, uint8_t* base, uint32_t chr) {
  if (UnplacedDataMissing(base, kThrowAnim, 0x40, "kThrowAnim, kAiThrowSpeed, kThrowStart, kThrowEnd, kThrowMinDistance, kThrowArmFrame, "
                          "kThrowFuseFrame, kThrowReleaseFrame, kThrowTurnStart, kThrowTurnEnd, kThrowTurnRate",
                          "guards throw nothing"))
    return 0;
  auto& c = View<CharacterRecord>(base, chr);
  // The remainder runs from 0 to 254, so a chance of 0 never throws, 51 passes one time in five
  // and 255 always passes. The draw is made before the other checks and is spent even when they
  // refuse.
  if (RandomWord32(ctx, base) % 255 >= c.throw_chance) return 0;
  CallGuest(ctx, base, slots::AiDistanceToPlayer, {chr});
  if (FloatResult(ctx) < F(base, kThrowMinDistance)) return 0;
  if (!may_start(base, chr)) return 0;
  const uint32_t h0 = HeldItem(ctx, base, chr, 0), h1 = HeldItem(ctx, base, chr, 1);
  const uint32_t model = Model(base, chr);
  // Looks for an item that is already the thrown kind, hand 0 first, and throws that one without
  // creating another.
  for (const uint32_t hand : {0u, 1u}) {
    const uint32_t held = hand == 0 ? h0 : h1;
    if (held == 0 || HeldItemCode(base, held) != kThrownItem) continue;
    enter(ctx, base, chr, kActionThrow);
    const float speed = LerpBySkill(ctx, base, chr, F(base, kAiThrowSpeed), F(base, kAiThrowSpeed + 4));
    AnimStartCall(ctx, base, model, kThrowAnim, hand, F(base, kThrowStart), speed, F(base, kConst378C));
    SetEndFrame(ctx, base, model, F(base, kThrowEnd));
    return 1;
  }
  // A new object needs a free hand.
  if (h0 != 0 && h1 != 0) return 0;
  // It goes to hand 0 unless that one is full, then to the second hand. The mirroring of the
  // animation below makes the same choice and has to agree with it.
  const uint32_t spawned = slots::SpawnObjectForOwnerForward.Call(ctx, base, chr, kThrownModel,
                                                                  static_cast<uint32_t>(kThrownItem), h0 != 0 ? kSecondHandSpawn : 0);
  // The action is entered only after this test, so a failed creation leaves the character in its
  // current action.
  if (spawned == 0) return 0;
  const uint32_t object = View<PositionRecord>(base, spawned).owner.get();
  View<ObjectRecord>(base, object).state |= kObjectThrown;
  enter(ctx, base, chr, kActionThrow);
  // Unlike the throw of an item already in hand, this one starts at kConstA80 and at a fixed
  // speed, not at kThrowStart with a speed by skill.
  AnimStartCall(ctx, base, model, kThrowAnim, h0 != 0 ? 1 : 0, F(base, kConstA80), F(base, kImageHalf),
                F(base, kConst378C));
  SetEndFrame(ctx, base, model, F(base, kThrowEnd));
  return 1;
}

}  // namespace

TB_GUEST_FUNCTION(TryStartAction20) { ctx.r3.u64 = try_throw(ctx, base, ctx.r3.u32); }

TB_GUEST_SIGNED_FUNCTION(TryStartAction18, uint32_t chr) {
  if (!may_start(base, chr)) {
    return 0;
  }
  slots::StartAction18.Call(ctx, base, chr);
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(StartAction18, uint32_t chr) {
  // Here too the result only serves the note; the action starts in either case.
  UnplacedDataMissing(base, kTurnSpeed, 12, "kTurnSpeed, kTurnEnd", "a guard's turn on the spot ends at once");
  enter(ctx, base, chr, kActionTurn);
  const uint32_t first = slots::RandomInt.Call(ctx, base);
  // The value is dropped, but the draw still moves the generator on; without it later random
  // choices would come out differently.
  slots::RandomInt.Call(ctx, base);
  const float speed = LerpBySkill(ctx, base, chr, F(base, kTurnSpeed), F(base, kTurnSpeed + 4));
  const uint32_t model = Model(base, chr);
  // The lowest bit of the first draw decides the mirroring, so both directions are equally open.
  AnimStartCall(ctx, base, model, kAction18Anim, first & 1, F(base, kConstA80), speed, F(base, kConst378C));
  SetEndFrame(ctx, base, model, F(base, kTurnEnd));
}
