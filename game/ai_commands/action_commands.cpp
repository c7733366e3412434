// Commands 0x0E..0x22: action starters, direct hits, a dropped new object
// and moves to pads and along stage paths; with the starters they call.
#include "active_objects/active_objects.h"
#include "active_objects/world_list.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/hit_reactions.h"
#include "characters/characters.h"
#include "characters/character_ids.h"
#include "core_random/core_random.h"
#include "players/record_accessors.h"
#include "game_state.h"
#include "image_constants.h"
#include "core_vector/vector_parts.h"
#include "stage_objects/object_records.h"

using namespace tb;

namespace {

// Script command handlers read operands from the command bytes, act on a character, and return
// either a condition for the script or a plain advance past the command. The templates fit
// starters of different signatures into that shape, and the TB_AI_COMMAND list binds opcodes to
// them. The guest functions further down are such starters: they take their arguments in r3 and up
// and report 1 or 0 in r3. Most refuse when CharacterFreeForAction fails, so a script sees a busy
// character as a false condition.
constexpr uint32_t kObjectPosition = 16;
constexpr uint32_t kObjectTimer = 130;
constexpr uint32_t kObjectItemCode = 128;
// Set in flags18 once the character has had an object released from it; CharacterStartDisarmedPose
// sets the same bit.
constexpr uint16_t kLetGoObject = 0x0001;
constexpr uint32_t kDroppedObjectTimer = 180;
constexpr int32_t kAttackInPlacePause = 180;

CharacterRecord& chr(uint8_t* base, uint32_t address) { return View<CharacterRecord>(base, address); }

// Returns 0 when no character has the id, so callers test the result. Operand offsets count from
// the opcode, which makes offset 1 the byte right after it.
uint32_t find(PPCContext& ctx, uint8_t* base, const AiRun& run, uint32_t at) {
  return slots::FindCharacterById.Call(ctx, base, run.character, AiOperand8(base, run, at));
}

// A condition on a starter that takes the running character only.
template <rex::GuestFunctionSlot& kStarter>
AiNext own_starter(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // The guard has to come before run.character is used. Its number is the command's length, one
  // byte more than opcode and operands in the commands that end in AiCondition.
  TB_AI_CHARACTER_ONLY(run, 2);
  return AiCondition(run, ctx, base, CallGuest(ctx, base, kStarter, {run.character}) != 0);
}

// The same with a signed starter (uint32_t(uint32_t)).
template <auto& kStarter>
AiNext own_signed_starter(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 2);
  return AiCondition(run, ctx, base, kStarter.Call(ctx, base, run.character) != 0u);
}

// 0x14..0x17: a starter with the two 16-bit values.
template <rex::GuestFunctionSlot& kStarter>
AiNext two_value_starter(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // Length 6: the opcode, two 16-bit operands at offsets 1 and 3, and one further byte.
  TB_AI_CHARACTER_ONLY(run, 6);
  const uint32_t result =
      CallGuest(ctx, base, kStarter, {run.character, AiOperand16(base, run, 1), AiOperand16(base, run, 3)});
  return AiCondition(run, ctx, base, result != 0);
}

// The target is named by id, so the command needs no TB_AI_CHARACTER_ONLY guard. A missing target,
// or one without a position record, is skipped and the list still moves on by 4 bytes.
AiNext hit_character(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t target = find(ctx, base, run, 1);
  if (target != 0 && chr(base, target).position.get() != 0) {
    // CharacterTakeHit receives the vector by guest address, so it has to lie in guest memory and
    // the frame must outlive the call. Three zero floats mean the hit carries no direction.
    GuestFrame frame(ctx, 16);
    const float zero = ImageFloat(base, kConstA80);
    for (uint32_t i = 0; i < 3; ++i) StoreF32(base, frame.locals() + 4 * i, zero);
    // The operand is a signed byte: 0xFF arrives as -1, not 255.
    const auto kind = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(AiOperand8(base, run, 2))));
    slots::CharacterTakeHit.Call(ctx, base, target, static_cast<int32_t>(kind), frame.locals(),
                                 AiOperand8(base, run, 3), 0u);
  }
  return AiAdvance(run, 4);
}

// The hit is applied directly, with no aim or obstacle test here. Both characters need a position
// and the shooter a usable held item; if anything is missing, nothing happens and the list
// advances.
AiNext shoot_character(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t shooter = find(ctx, base, run, 1);
  const uint32_t target = find(ctx, base, run, 2);
  if (shooter == 0 || target == 0) return AiAdvance(run, 4);
  const uint32_t from = chr(base, shooter).position.get();
  const uint32_t to = chr(base, target).position.get();
  if (from == 0 || to == 0) return AiAdvance(run, 4);
  uint32_t weapon = slots::CharacterHeldItemUse.Call(ctx, base, shooter, 0u);
  // Slot 0 is preferred; slot 1 counts only when slot 0 yields nothing.
  if (weapon == 0) weapon = slots::CharacterHeldItemUse.Call(ctx, base, shooter, 1u);
  if (weapon == 0) return AiAdvance(run, 4);
  GuestFrame frame(ctx, 16);
  const uint32_t direction = frame.locals();
  for (uint32_t i = 0; i < 3; ++i) {
    // Runs from shooter to target. With the shooter at (10, 0, 0) and the target at (13, 4, 0) it
    // is (3, 4, 0), which NormalizeVectorParts then gets as three separate addresses to work on in
    // place.
    StoreF32(base, direction + 4 * i, LoadF32(base, to + 12 + 4 * i) - LoadF32(base, from + 12 + 4 * i));
  }
  slots::NormalizeVectorParts.Call(ctx, base, direction, direction + 4, direction + 8);
  // The held item comes back as a position record, while the item code lies in the object owning
  // that record, hence the step through owner.
  const int8_t code = static_cast<int8_t>(Load8(base, View<PositionRecord>(base, weapon).owner.get() + kObjectItemCode));
  const auto kind = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(AiOperand8(base, run, 3))));
  slots::CharacterTakeHit.Call(ctx, base, target, static_cast<int32_t>(kind), direction,
                               static_cast<uint32_t>(static_cast<int32_t>(code)),
                               0u);
  return AiAdvance(run, 4);
}

AiNext drop_new_object(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 5);
  // The script gets a true condition only when an object was really made and let go.
  const uint32_t made = slots::CharacterDropNewObject.Call(ctx, base, run.character, AiOperand16(base, run, 1),
                                                           AiOperand8(base, run, 3));
  return AiCondition(run, ctx, base, made != 0);
}

template <uint32_t kMode, bool kOwnPad>
AiNext go_to_pad(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // With kOwnPad the pad number comes from the character's own record and the command is just its
  // opcode; otherwise a 16-bit pad number follows, giving 3 bytes. The list advances whether or
  // not the walk began.
  const uint32_t length = kOwnPad ? 1 : 3;
  TB_AI_CHARACTER_ONLY(run, length);
  const uint32_t pad = kOwnPad ? static_cast<uint32_t>(static_cast<int32_t>(chr(base, run.character).own_pad.get()))
                               : AiOperand16(base, run, 1);
  slots::AiStartGoToPad.Call(ctx, base, run.character, static_cast<int32_t>(pad), kMode);
  return AiAdvance(run, length);
}

AiNext patrol_path(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 2);
  const uint32_t path = slots::FindStagePath.Call(ctx, base, AiOperand8(base, run, 1));
  slots::AiStartPatrol.Call(ctx, base, run.character, path);
  return AiAdvance(run, 2);
}

template <rex::GuestFunctionSlot& kStarter>
AiNext own_step(AiRun& run, PPCContext& ctx, uint8_t* base) {
  TB_AI_CHARACTER_ONLY(run, 1);
  // The starter's result is dropped: the script cannot tell a refusal from a start. Use
  // own_starter where it must know.
  CallGuest(ctx, base, kStarter, {run.character});
  return AiAdvance(run, 1);
}

// Opcodes that share a handler differ in template arguments only: 0x1C, 0x1E and 0x1F pass modes
// 1, 0 and 2, and 0x1D is mode 1 with the character's own pad.
TB_AI_COMMAND(0x0E, own_starter<slots::TryStartAction11>)
TB_AI_COMMAND(0x0F, own_starter<slots::TryStartAction12>)
TB_AI_COMMAND(0x10, own_starter<slots::TryStartAction13>)
TB_AI_COMMAND(0x11, own_signed_starter<slots::AiCommand11Step>)
TB_AI_COMMAND(0x12, own_starter<slots::AiTryAttackInPlace>)
TB_AI_COMMAND(0x13, own_starter<slots::AiTryAttackToSide>)
TB_AI_COMMAND(0x14, two_value_starter<slots::AiTryAttackA>)
TB_AI_COMMAND(0x15, two_value_starter<slots::AiTryAttackB>)
TB_AI_COMMAND(0x16, two_value_starter<slots::AiRetargetAttack>)
TB_AI_COMMAND(0x17, two_value_starter<slots::CharacterSetStandTarget>)
TB_AI_COMMAND(0x18, hit_character)
TB_AI_COMMAND(0x19, shoot_character)
TB_AI_COMMAND(0x1A, own_starter<slots::TryStartAction20>)
TB_AI_COMMAND(0x1B, drop_new_object)
TB_AI_COMMAND(0x1C, go_to_pad<1, false>)
TB_AI_COMMAND(0x1D, go_to_pad<1, true>)
TB_AI_COMMAND(0x1E, go_to_pad<0, false>)
TB_AI_COMMAND(0x1F, go_to_pad<2, false>)
TB_AI_COMMAND(0x20, patrol_path)
TB_AI_COMMAND(0x21, own_step<slots::TryStartAction16>)
TB_AI_COMMAND(0x22, own_step<slots::AiStartFadeOut>)

bool holds_usable_item(PPCContext& ctx, uint8_t* base, uint32_t character) {
  return slots::CharacterHeldItemUse.Call(ctx, base, character, 0u) != 0 ||
         slots::CharacterHeldItemUse.Call(ctx, base, character, 1u) != 0;
}

// Squared distance from the character to the current player's body, rounded
// after each step as the guest computes it.
float player_distance_squared(PPCContext& ctx, uint8_t* base, uint32_t character) {
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  auto& bp = View<PositionRecord>(base, body);
  const uint32_t own = chr(base, character).position.get();
  auto& op = View<PositionRecord>(base, own);
  const float dx = bp.x - op.x;
  const float dy = bp.y - op.y;
  const float dz = bp.z - op.z;
  // Keep the grouping: y and z are summed before x, and another order can change the last bit and
  // tip a comparison. Offsets of (3, 4, 12) give 9 + (144 + 16) = 169, so limits compared with
  // this must be squared distances.
  return dx * dx + (dz * dz + dy * dy);
}

}  // namespace

TB_GUEST_FUNCTION(CharacterSetStandTarget) {
  const uint32_t c = ctx.r3.u32;
  const uint32_t a = ctx.r4.u32;
  const uint32_t b = ctx.r5.u32;
  if (!CharacterFreeForAction(base, c)) {
    ctx.r3.u64 = 0;
    return;
  }
  // Must precede the stores below, since returning to stand clears the target fields. A character
  // already in action 1 keeps its running animation and only gets a new target.
  if (chr(base, c).action != 1) slots::CharacterReturnToStand.Call(ctx, base, c);
  chr(base, c).stand.target_flags = a;
  chr(base, c).stand.target_value = b;
  chr(base, c).stand.turning = 0;
  chr(base, c).stand.look_around = 0;
  ctx.r3.u64 = 1;
}

// Attaches the new object to the character and releases it at once, so it leaves from the
// character like a carried one. Returns 0, with the character untouched, when spawning fails or
// the object has no position record.
TB_GUEST_SIGNED_FUNCTION(CharacterDropNewObject, uint32_t c, uint32_t arg2, uint32_t arg3) {
  const uint32_t object = slots::SpawnObjectFromModel.Call(ctx, base, static_cast<int32_t>(arg2),
                                                           static_cast<uint8_t>(arg3 & 0xFF));
  const uint32_t position = object != 0 ? View<ObjectRecord>(base, object).position.get() : 0;
  if (position == 0) {
    return 0;
  }
  slots::AttachChildPosition.Call(ctx, base, position, chr(base, c).position.get());
  View<ItemObjectRecord>(base, object).timer = static_cast<int16_t>(static_cast<uint16_t>(kDroppedObjectTimer));
  // Has to follow the attach, because it releases a position from its parent.
  slots::ReleaseAttachedObject.Call(ctx, base, position, 1u);
  chr(base, c).flags18 = chr(base, c).flags18.get() | kLetGoObject;
  return 1;
}

TB_GUEST_FUNCTION(TryStartAction16) {
  const uint32_t c = ctx.r3.u32;
  if (!CharacterFreeForAction(base, c)) {
    ctx.r3.u64 = 0;
    return;
  }
  slots::CharacterStartDisarmedPose.Call(ctx, base, c);
  // Reports 1 for any free character, even if the pose starter returned early because action 16
  // was already running.
  ctx.r3.u64 = 1;
}

namespace {

// The guarded starters of the AI lists: nothing starts while the character
// falls, lies dead, waits on a deferred hit or holds a pose that forbids it.
bool guarded_start(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& starter) {
  // Takes the character from r3 as the calling guest function received it, so callers must not
  // disturb r3 first. The result goes both into r3 for the script and back as a bool for follow-up
  // work.
  const uint32_t c = ctx.r3.u32;
  if (!CharacterFreeForAction(base, c)) {
    ctx.r3.u64 = 0;
    return false;
  }
  CallGuest(ctx, base, starter, {c});
  ctx.r3.u64 = 1;
  return true;
}

}  // namespace

TB_GUEST_FUNCTION(AiStartStanding) {
  const uint32_t c = ctx.r3.u32;
  // Set after the starter, which zeroes look_around. The character was saved beforehand because r3
  // holds the result by now.
  if (guarded_start(ctx, base, slots::CharacterReturnToStand)) chr(base, c).stand.look_around = 1;  // may look around once
}

TB_GUEST_FUNCTION(AiStartHoldPose) { guarded_start(ctx, base, slots::CharacterStartHoldPose); }

TB_GUEST_FUNCTION(AiStartPlayerReaction) { guarded_start(ctx, base, slots::TurnTowardPlayerOrIdle); }

TB_GUEST_FUNCTION(AiStartFadeOut) {
  const uint32_t c = ctx.r3.u32;
  // Skipping a character already in action 5 keeps a running fade from being set back to -1. There
  // is no CharacterFreeForAction test, so a busy character is taken too, and the result is 1 in
  // either case.
  if (chr(base, c).action != 5) {
    slots::CharacterResetAction.Call(ctx, base, c);
    chr(base, c).action = 5;
    chr(base, c).death.fade_ticks = -1;
    chr(base, c).ai_delay = 0;
  }
  ctx.r3.u64 = 1;
}

namespace {

// (character, flags, value) -> 1 when the character was free, held a usable
// item and the given attack starter ran.
void try_attack(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& starter) {
  // Saved up front: the guest calls in holds_usable_item may overwrite the argument registers
  // before the starter needs them.
  const uint32_t c = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  const uint32_t value = ctx.r5.u32;
  if (!CharacterFreeForAction(base, c) || !holds_usable_item(ctx, base, c)) {
    ctx.r3.u64 = 0;
    return;
  }
  CallGuest(ctx, base, starter, {c, flags, value});
  ctx.r3.u64 = 1;
}

}  // namespace

TB_GUEST_FUNCTION(AiTryAttackA) { try_attack(ctx, base, slots::CharacterStartAttackA); }

TB_GUEST_FUNCTION(AiTryAttackB) { try_attack(ctx, base, slots::CharacterStartAttackB); }

TB_GUEST_FUNCTION(AiTryAttackInPlace) {
  const uint32_t c = ctx.r3.u32;
  const auto started = [&] {
    if (!CharacterFreeForAction(base, c) || !holds_usable_item(ctx, base, c)) return false;
    const uint32_t since = Load32(base, kGameTime) - static_cast<uint32_t>(chr(base, c).stamp200.get());
    // The stamp must be more than 180 behind: stamp 1000 is refused at time 1180 and accepted at
    // 1181. A stamp ahead of the clock gives a negative difference and is refused as well.
    if (static_cast<int32_t>(since) <= kAttackInPlacePause) return false;
    if (player_distance_squared(ctx, base, c) < ImageFloat(base, kConst3F0C)) return false;
    slots::CharacterStartAttackInPlace.Call(ctx, base, c, 1u);
    return true;
  }();
  ctx.r3.u64 = started ? 1 : 0;
}

TB_GUEST_FUNCTION(AiTryAttackToSide) {
  const uint32_t c = ctx.r3.u32;
  const auto started = [&] {
    if (!CharacterFreeForAction(base, c) || !holds_usable_item(ctx, base, c)) return false;
    if (player_distance_squared(ctx, base, c) < ImageFloat(base, kConst4564)) return false;
    // This draw is discarded, but it still advances the random sequence; removing it would change
    // the side chosen below and later draws.
    slots::RandomInt.Call(ctx, base);
    // The low bit is inverted: a draw of 6 gives side 1, a draw of 7 side 0.
    const uint32_t side = 1 - (slots::RandomInt.Call(ctx, base) & 1);
    // The drawn side is tried first, then the other. When neither is clear, no attack starts and
    // the script gets 0.
    for (const uint32_t s : {side, 1 - side}) {
      if (slots::CharacterSideStepClear.Call(ctx, base, c, s, ImageFloat(base, kConstB7C)) != 0) {
        slots::CharacterStartAttackToSide.Call(ctx, base, c, s);
        return true;
      }
    }
    return false;
  }();
  ctx.r3.u64 = started ? 1 : 0;
}

TB_GUEST_FUNCTION(AiRetargetAttack) {
  const uint32_t c = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32 & 0xFFFF;
  const uint32_t value = ctx.r5.u32;
  // Only a running attack whose target flags hold 0x20 or 0x40 can be redirected: 0x41 passes,
  // 0x1F does not. The new flags replace the old, so a value without those bits closes the attack
  // to further retargeting until they are set again.
  if (chr(base, c).action != kActionFiring || (chr(base, c).attack.target_flags & 0x60) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  chr(base, c).attack.target_flags = flags;
  chr(base, c).attack.target_value = value;
  // Called after both stores so that it works with the new target.
  slots::CharacterAnimEndStep.Call(ctx, base, c);
  ctx.r3.u64 = 1;
}
