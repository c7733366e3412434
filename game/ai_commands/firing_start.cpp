// The firing action 8: its start from a firing animation set (the entry by the
// target's bearing and a random variant, the hands and what they hold, the
// burst length), the start from what the hands hold, and the shot step that
// fires the hands the attack asked for.
#include "ai_commands/ai_commands.h"
#include "ai_commands/firing_start.h"
#include "characters/action_calls.h"
#include "game_setup/game_setup.h"
#include "rex/logging.h"
#include "image_constants.h"
#include "characters/upper_calls.h"
#include "unplaced_zero.h"

using namespace tb;
using namespace tb::action;

namespace tb {
namespace {

// Number of sector pointers in a firing set. Each is a 4-byte guest address of a ChoiceList, so
// sector 3 is read at set + 12.
constexpr uint32_t kSectors = 32;
constexpr uint32_t kFireEntrySize = 72;
constexpr uint32_t kSingleShotFlag = 0x80;  // target flag: one shot per firing hand
constexpr uint32_t kSecondStyleItem = 0x100;
constexpr uint16_t kShotHand0 = 0x0008, kShotHand1 = 0x0004, kShotStepClears = 0x0080;

uint32_t held_use(PPCContext& ctx, uint8_t* base, uint32_t chr, uint32_t hand) {
  return slots::CharacterHeldItemUse.Call(ctx, base, chr, hand);
}

// 2..5 shots from the low bits of two draws.
uint32_t burst_part(PPCContext& ctx, uint8_t* base) { return 2 + (RandomWord32(ctx, base) & 3); }

}  // namespace
}  // namespace tb

// Builds the whole attack state of the character from a firing set, the leading hand and the
// AttackHands record at `fire`, then starts the chosen animation. CharacterStartAttackA below is
// one way in. The hands are copied into the character record, so `fire` may point to a frame that
// ends with the caller.
TB_GUEST_SIGNED_FUNCTION(StartAttackAction, uint32_t chr, uint32_t set, uint32_t hand, uint32_t fire, uint32_t arg5,
                         uint32_t arg6, uint32_t arg7) {
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t target_flags = arg5, target_value = arg6, origin = arg7;
  // Kept because the action is overwritten before it is known whether the set has anything to
  // play. The early return below puts it back, and no attack field has been written by then.
  const uint8_t previous_action = static_cast<uint8_t>(c.action);
  c.action = static_cast<int8_t>(kActionFiring);
  CallGuest(ctx, base, slots::ActionTargetHeading, {chr, target_flags, target_value});
  const float bearing = FloatResult(ctx);
  // The bearing is mirrored for hand 1, so one set serves both hands: a target a quarter turn
  // round for hand 0 is looked up at three quarters for hand 1.
  const float x = hand == 0 ? bearing : F(base, kFullTurnRadians) - bearing;
  if (Load32(base, kFireSectorScale) == 0)
    NoteUnplacedZero(kFireSectorScale, "kFireSectorScale, kFireSectorRounding, kAnimFireSkip",
                     "guards fire with the animations of the sector straight ahead whatever the target's bearing");
  const int32_t rounded = ToIntSaturating(x * F(base, kFireSectorScale) + F(base, kFireSectorRounding));
  // A bearing that rounds up to the full turn is straight ahead again; one
  // that is no bearing at all (NaN) has no sector either.
  const uint32_t sector = static_cast<uint32_t>(rounded) < kSectors ? static_cast<uint32_t>(rounded) : 0;
  // An out-of-range result falls to sector 0 through the unsigned comparison above: 32 is too
  // large, and -1 becomes 0xFFFFFFFF.
  const auto& choices = View<ChoiceList>(base, Load32(base, set + 4 * sector));
  const uint32_t list = choices.entries, count = choices.count;
  if (count == 0) {
    // No entry to play: the character stays in the action it was in.
    c.action = static_cast<int8_t>(previous_action);
    rex::GetLogger("game")->error("Characters: firing set {:#x} has no animation for sector {}; firing not started",
                                  set, sector);
    return;
  }
  uint32_t i = RandomWord32(ctx, base) % count;
  // A skip entry hands over to its neighbour, wrapping at the end: with three entries, a skip at 2
  // plays entry 0. The neighbour is not tested again, and a list of one keeps its entry.
  if (Load32(base, list + kFireEntrySize * i) == kAnimFireSkip) i = (i + 1) % count;
  const uint32_t entry = list + kFireEntrySize * i;

  // These flags sum up the firing hands. One item with a property byte of zero or more, or one
  // item with code 22, ends `single_burst`; `any_non_neg` needs the first of these. With no item
  // in a firing hand the starting values stand.
  bool single_burst = true, any_non_neg = false;
  bool neg[2] = {false, false}, launcher[2] = {false, false};
  const auto& hands = View<AttackHands>(base, fire);
  const uint32_t fires[2] = {hands.takes_part[0], hands.takes_part[1]};
  for (uint32_t h = 0; h < 2; ++h) {
    if (fires[h] == 0) continue;
    const uint32_t object = HeldItem(ctx, base, chr, h);
    // An empty firing hand has no item to describe.
    if (object == 0) continue;
    const int32_t code = HeldItemCode(base, object);
    const int8_t s =
        static_cast<int8_t>(slots::ItemPropertyByteScaled.Call(ctx, base, static_cast<uint32_t>(code)));
    if (s >= 0) {
      any_non_neg = true;
      single_burst = false;
    } else {
      neg[h] = true;
      if (code == 22) single_burst = false;
    }
    launcher[h] = code == 24 || code == 25;
  }
  c.attack.entry = entry;
  c.attack.phase = 1;
  c.attack.shot_taken = 0;
  c.attack.next_hand = static_cast<uint8_t>(RandomBitOfSecond(ctx, base));
  c.attack.shots_fired = 0;
  uint32_t shots;
  // Items with code 24 or 25 set the count alone, one shot for each such hand, and the burst draws
  // are then not made. Otherwise full bursts give 2 to 5 shots for one firing hand and 4 to 10 for
  // two.
  if (launcher[1]) {
    shots = launcher[0] ? 2 : 1;
  } else if (launcher[0]) {
    shots = 1;
  } else {
    shots = (target_flags & kSingleShotFlag) != 0 ? 1 : burst_part(ctx, base);
    if (fires[0] != 0 && fires[1] != 0) shots += burst_part(ctx, base);
  }
  c.attack.burst_shots = static_cast<uint8_t>(shots);
  c.attack.closing = single_burst ? 1 : 0;
  c.attack.end_at_fire_window = any_non_neg ? 1 : 0;
  for (uint32_t h = 0; h < 2; ++h) {
    c.attack.hand_fires[h] = static_cast<uint8_t>(fires[h]);
    c.attack.single_shots[h] = neg[h] ? 1 : 0;
    c.attack.special[h] = launcher[h] ? 1 : 0;
  }
  c.attack.ramped = 0;
  c.attack.target_flags = target_flags;
  c.attack.target_value = target_value;
  c.attack.origin = origin;
  c.attack.state = 0;
  c.attack.fire_tick = 0;
  c.attack.shot_tick = 0;
  c.ai_delay = 0;

  const float s3 = static_cast<float>(c.rating);
  TB_CALL(AnimationRateForDifficulty);
  const float rate = FloatResult(ctx);
  // Blends from the character's rating towards kConstB80 by `rate`: 0 keeps the rating and 1 gives
  // the constant. The blend is then scaled and added to one half.
  const float speed =
      F(base, kImageHalf) + (s3 + rate * (F(base, kConstB80) - s3)) * F(base, kConst6F40);
  const auto& e = View<AttackAnimEntry>(base, entry);
  AnimStartCall(ctx, base, Model(base, chr), e.animation, hand, e.start_frame, speed,
                F(base, kConst378C));
  slots::CharacterAnimEndStep.Call(ctx, base, chr);
}

// Picks set and hands from what is held. The arguments are copied first because the calls that
// follow reuse the same registers.
TB_GUEST_FUNCTION(CharacterStartAttackA) {
  const uint32_t chr = ctx.r3.u32, target_flags = ctx.r4.u32, target_value = ctx.r5.u32;
  const uint32_t h0 = HeldItem(ctx, base, chr, 0), h1 = HeldItem(ctx, base, chr, 1);
  uint32_t set = kAnimSetFireA, hand = 0;
  bool both = false;
  if (h0 != 0 && h1 != 0) {
    const uint32_t u1 = held_use(ctx, base, chr, 1), u0 = held_use(ctx, base, chr, 0);
    set = kAnimSetFireB;
    // With both items usable, the leading hand is drawn first, then two draws out of three
    // (remainder 1 or 2) fire both hands from the dual set. Otherwise the leading hand fires alone
    // from set B.
    if (u0 != 0 && u1 != 0) {
      hand = RandomBitOfSecond(ctx, base);
      if (RandomWord32(ctx, base) % 3 != 0) {
        set = kAnimSetFireDual;
        both = true;
      }
    } else {
      // Reached when at most one of the two items is usable. Hand 0 leads if its item is, and hand
      // 1 leads in the other cases, even when neither is.
      hand = u0 != 0 ? 0 : 1;
    }
  } else if (h0 != 0 || h1 != 0) {
    hand = h1 != 0 ? 1 : 0;
    const uint32_t code = static_cast<uint32_t>(HeldItemCode(base, hand == 1 ? h1 : h0));
    set = slots::ItemHasFlag.Call(ctx, base, code, kSecondStyleItem) != 0 ? kAnimSetFireB : kAnimSetFireA;
  }
  GuestFrame frame(ctx, 16);
  // StartAttackAction takes a guest address, so the hands record has to lie in guest stack memory
  // and not in a host variable.
  const uint32_t fire = frame.locals();
  auto& hands = View<AttackHands>(base, fire);
  hands.takes_part[0] = both || hand == 0 ? 1 : 0;
  hands.takes_part[1] = both || hand == 1 ? 1 : 0;
  slots::StartAttackAction.Call(ctx, base, chr, set, hand, fire, target_flags, target_value, 1u);
}

// Each request bit is dropped after its shot, so one request fires once. For example, 0x008C
// becomes 0x000C, hand 0 fires and leaves 0x0004, then hand 1 fires and leaves 0, if the shots
// themselves set no bits.
TB_GUEST_SIGNED_FUNCTION(CharacterShotStep, uint32_t chr) {
  auto& c = View<CharacterRecord>(base, chr);
  c.flags18 &= ~kShotStepClears;
  for (const auto& [bit, hand] : {std::pair{kShotHand0, 0u}, std::pair{kShotHand1, 1u}}) {
    if ((c.flags18 & bit) == 0) continue;
    slots::CharacterShootAt.Call(ctx, base, chr, hand);
    c.flags18 &= ~bit;
  }
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_character_shot_step{tb::CharactersCallsUp().character_shot_step,
                                                    tb::slots::CharacterShotStep};
}  // namespace
