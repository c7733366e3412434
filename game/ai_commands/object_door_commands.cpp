// Commands 0x56..0x6C on tagged objects, held items and doors: tests of
// placement, carriers and door states, one-shot bits, handing objects over,
// moves to pads, damage and letting go.
#include "active_objects/active_objects.h"
#include "active_objects/room_lists.h"
#include "active_objects/world_list.h"
#include "ai_commands/ai_commands.h"
#include "characters/character_ids.h"
#include "characters/characters.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "game_items/hands.h"
#include "players/item_lists.h"
#include "stage_objects/object_records.h"
#include "stage_objects/objectives.h"
#include "stage_objects/player_items.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"

using namespace tb;

namespace {

// Two separate numberings: the kKind values are compared with an object's kind, the kPosition
// values with the first byte of its position record. Equal numbers in the two groups, such as 1,
// have nothing to do with each other.
constexpr uint8_t kKindDoor = 1;
constexpr uint8_t kKind8 = 8;
constexpr uint8_t kPositionObjectA = 1;
constexpr uint8_t kPositionObjectB = 2;
constexpr uint8_t kPositionCharacter = 3;
constexpr uint8_t kPositionObjectC = 4;
constexpr uint32_t kStateOneShot = 0x4000;
constexpr uint32_t kStateDoorFlag = 0x200;
constexpr uint8_t kFlagOneShot = 0x40;
// A bit of the character's flags18, set by let_go after an object has been released from that
// character.
constexpr uint16_t kLetGoObject = 0x0001;
constexpr uint32_t kAiDamageKind = 29;

// The tagged object when it is placed, else 0.
uint32_t placed(PPCContext& ctx, uint8_t* base, const AiRun& run, uint32_t at) {
  const uint32_t object = slots::TaggedObject.Call(ctx, base, AiOperand8(base, run, at));
  auto& obj = View<ObjectRecord>(base, object);
  return object != 0 && obj.position != 0 ? object : 0;
}

// Meant for an object that placed() returned; there the result is known not to be 0.
uint32_t position_of(const uint8_t* base, uint32_t object) { return View<ObjectRecord>(base, object).position; }
// Reads through the position without a test, so callers check the object first.
uint8_t position_type(const uint8_t* base, uint32_t object) { return Load8(base, position_of(base, object)); }

// Adds the one bit and leaves the rest of the word as it was, so setting it twice changes nothing
// more. The character must not be 0.
void let_go(uint8_t* base, uint32_t character) {
  auto& flags = View<CharacterRecord>(base, character).flags18;
  flags = flags.get() | kLetGoObject;
}

// The search gets the running character, which is 0 in an object's list. Callers test the result
// for 0 before using it.
uint32_t find(PPCContext& ctx, uint8_t* base, const AiRun& run, uint32_t at) {
  return slots::FindCharacterById.Call(ctx, base, run.character, AiOperand8(base, run, at));
}

// The player's list is searched for the address of the position record, not for that of the
// object.
AiNext carried_by_player(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t object = placed(ctx, base, run, 1);
  return AiCondition(run, ctx, base,
                     object != 0 && slots::PlayerListHasValue.Call(ctx, base, position_of(base, object)) != 0);
}

// The operand is not a tag here: it goes straight to the search, so placed() has no part in this
// test.
AiNext value_test(AiRun& run, PPCContext& ctx, uint8_t* base) {
  return AiCondition(run, ctx, base, slots::FindKind8ObjectInWorld.Call(ctx, base, AiOperand8(base, run, 1)) != 0);
}

// Looks only at the direct children of the object's position, from the last one back through the
// previous links; what those children carry is not searched. The code is sign-extended, so operand
// 0xFF looks for -1.
AiNext carries_item(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const auto code = static_cast<int8_t>(AiOperand8(base, run, 1));
  const uint32_t object = placed(ctx, base, run, 2);
  bool found = false;
  if (object != 0) {
    // The child chain is bounded by the position pool; a cycle in broken
    // data must not hold the run.
    uint32_t child = View<PositionRecord>(base, position_of(base, object)).last_child;
    for (uint32_t guard = 0; child != 0 && guard < 4096 && !found; ++guard) {
      const auto& c = View<PositionRecord>(base, child);
      // The type is tested first because the owner is read as an item record only for this type of
      // position.
      found = c.type == kPositionObjectC && View<ItemObjectRecord>(base, c.owner).code == code;
      child = c.previous;
    }
  }
  return AiCondition(run, ctx, base, found);
}

// Holds if either hand matches; the second hand is asked only when the first does not.
AiNext player_holds(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t code = AiOperand8(base, run, 1);
  const bool holds = slots::PlayerHandWord.Call(ctx, base, 0u) == code ||
                     slots::PlayerHandWord.Call(ctx, base, 1u) == code;
  return AiCondition(run, ctx, base, holds);
}

// False both for a tag that finds no object and for an object that has no position at the moment.
AiNext is_placed(AiRun& run, PPCContext& ctx, uint8_t* base) {
  return AiCondition(run, ctx, base, placed(ctx, base, run, 1) != 0);
}

AiNext state_test(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t object = placed(ctx, base, run, 1);
  return AiCondition(run, ctx, base, object != 0 && slots::ObjectStateTest.Call(ctx, base, object) != 0);
}

// Test and clear in one command: the first test after the bit was set jumps, the next one falls
// through until something sets it again.
AiNext take_state_bit(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t object = placed(ctx, base, run, 1);
  auto& obj = View<ObjectRecord>(base, object);
  // The null test must stay on the left. The view above is formed even for object 0, and nothing
  // may be read through it then.
  const bool set = object != 0 && (obj.state & kStateOneShot) != 0;
  if (set) obj.state &= ~kStateOneShot;
  return AiCondition(run, ctx, base, set);
}

// Works like take_state_bit, on the separate flag byte, so the two one-shot bits can be taken
// independently.
AiNext take_flag_bit(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t object = placed(ctx, base, run, 1);
  auto& obj = View<ObjectRecord>(base, object);
  const bool set = object != 0 && (obj.flag_byte & kFlagOneShot) != 0;
  if (set) obj.flag_byte &= ~kFlagOneShot;
  return AiCondition(run, ctx, base, set);
}

// The type of the position selects the call: B gets a state request, A and C a collect step. Any
// other type is left alone, and the list goes on in each case.
AiNext request_or_collect(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t object = placed(ctx, base, run, 1);
  if (object != 0) {
    const uint8_t type = position_type(base, object);
    if (type == kPositionObjectB) {
      slots::ObjectStateRequestNet.Call(ctx, base, position_of(base, object));
    } else if (type == kPositionObjectA || type == kPositionObjectC) {
      slots::ObjectCollectStep.Call(ctx, base, position_of(base, object));
    }
  }
  return AiAdvance(run, 2);
}

AiNext damage(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t object = placed(ctx, base, run, 1);
  auto& obj = View<ObjectRecord>(base, object);
  // An object that already counts as destroyed takes no further damage.
  if (object != 0 && static_cast<uint32_t>(slots::ObjectDestroyedTest.Call(ctx, base, object)) == 0) {
    // The amount follows from what the object has left. With strength 100 and damage 30 it is 70
    // plus the margin, all times the scale.
    const float amount = (obj.strength - obj.damage +
                          ImageFloat(base, kDamageMargin)) *
                         ImageFloat(base, kAiDamageScale);
    slots::DamageObject.Call(ctx, base, object, amount, object + kObjPlace, kAiDamageKind, 0xFFFFFFFFu);
  }
  return AiAdvance(run, 2);
}

// Acts only if the direct parent is a character's position. An object lying free or attached to
// something else stays as it is.
AiNext release_from_holder(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t object = placed(ctx, base, run, 1);
  const uint32_t parent = object != 0 ? Load32(base, position_of(base, object) + 32) : 0;
  if (parent != 0 && Load8(base, parent) == kPositionCharacter) {
    slots::ReleaseAttachedObject.Call(ctx, base, position_of(base, object), 2u);
    // The parent was read before the release, so the former holder is still known here even if the
    // release changed the object's link.
    let_go(base, View<PositionRecord>(base, parent).owner.get());
  }
  return AiAdvance(run, 2);
}

// A character without a position is skipped.
AiNext drop_attached(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t other = find(ctx, base, run, 1);
  if (other != 0 && View<CharacterRecord>(base, other).position.get() != 0) {
    slots::CharacterDropAttachedObjects.Call(ctx, base, other);
  }
  return AiAdvance(run, 2);
}

AiNext drop_held(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t other = find(ctx, base, run, 1);
  if (other != 0 && View<CharacterRecord>(base, other).position.get() != 0) {
    // Each hand is handled by itself, so an empty first hand does not keep the second from being
    // released. The release gets mode 1 here, while release_from_holder passes 2.
    for (uint32_t hand = 0; hand < 2; ++hand) {
      const uint32_t held = View<CharacterRecord>(base, other).held[hand].get();
      if (held == 0) continue;
      slots::ReleaseAttachedObject.Call(ctx, base, held, 1u);
      let_go(base, other);
    }
  }
  return AiAdvance(run, 2);
}

AiNext give_to_player(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t object = placed(ctx, base, run, 1);
  if (object != 0) {
    const uint32_t position = position_of(base, object);
    // The order is fixed: the result of giving the object decides how its position is deactivated.
    const uint32_t mode = slots::GiveObjectToPlayer.Call(ctx, base, position, 0u);
    slots::DeactivatePosition.Call(ctx, base, position, mode);
  }
  return AiAdvance(run, 2);
}

// Both operands are resolved before anything changes, so a missing object or receiver leaves the
// object where it was.
AiNext give_to_character(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t object = placed(ctx, base, run, 1);
  const uint32_t other = find(ctx, base, run, 2);
  if (object == 0 || other == 0) return AiAdvance(run, 3);
  const uint32_t position = position_of(base, object);
  auto& p = View<PositionRecord>(base, position);
  // The object has to leave its old place before it gets a new parent. One without a parent is
  // taken out of the active list and has its rooms updated; one that hangs on another position
  // only needs detaching.
  if (p.parent == 0) {
    slots::UpdatePositionRooms.Call(ctx, base, position);
    slots::ActiveListRemove.Call(ctx, base, position);
    slots::ClearPositionFlag4.Call(ctx, base, position);
  } else {
    slots::DetachPositionFromParent.Call(ctx, base, position);
  }
  // Only kind 8 is tried in a hand. If the hand call returns 0, the object falls through and is
  // attached to the character's position like any other.
  if (View<ObjectRecord>(base, object).kind == kKind8 &&
      slots::PutObjectInCharacterHand.Call(ctx, base, object, other) != 0) {
    return AiAdvance(run, 3);
  }
  slots::AttachChildPosition.Call(ctx, base, position, View<CharacterRecord>(base, other).position.get());
  return AiAdvance(run, 3);
}

// Builds an orientation from the pad's facing and front vectors, scales it to the object's model,
// then sets the pose and places the object.
AiNext move_to_pad(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t object = placed(ctx, base, run, 1);
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t pad = object != 0 ? PadAddress(base, static_cast<int32_t>(AiOperand16(base, run, 2))) : 0;
  auto& pad_rec = View<StagePad>(base, pad);
  // A pad of 0 covers both failures, no placed object and no such pad. Up to here neither view has
  // been read through.
  if (pad == 0) return AiAdvance(run, 4);
  // Room for a matrix of 16 floats in guest memory, since the matrix routines take a guest
  // address.
  GuestFrame frame(ctx, 64);
  const uint32_t matrix = frame.locals();
  const float zero = ImageFloat(base, kConstA80);
  ctx.r3.u64 = matrix;
  ctx.f1.f64 = zero;
  ctx.f2.f64 = zero;
  ctx.f3.f64 = zero;
  // The facing is negated while the front vector goes in unchanged. The first three floats are all
  // the zero constant; the pad's place enters later, through SetObjectPose.
  ctx.f4.f64 = -pad_rec.facing[0];
  ctx.f5.f64 = -pad_rec.facing[1];
  ctx.f6.f64 = -pad_rec.facing[2];
  ctx.f7.f64 = pad_rec.front[0];
  ctx.f8.f64 = pad_rec.front[1];
  ctx.f9.f64 = pad_rec.front[2];
  TB_CALL(MatrixLookAtAlt);
  const uint32_t instance = obj.model;
  // Scaling comes before SetObjectPose, which is handed the finished matrix. An object without a
  // model keeps the unscaled one.
  if (instance != 0) {
    slots::MatrixScale3x3.Call(ctx, base, View<ModelRecord>(base, instance).scale.get(), matrix);
  }
  slots::SetObjectPose.Call(ctx, base, object, pad, matrix, static_cast<uint32_t>(pad_rec.floor));
  slots::PlaceObject.Call(ctx, base, object);
  return AiAdvance(run, 4);
}

// The request number is fixed by the command byte: 0x66 sends 1 and 0x67 sends 2. Objects whose
// position is not of type B are passed over.
template <uint32_t kRequest>
AiNext request_ai(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t object = placed(ctx, base, run, 1);
  if (object != 0 && position_type(base, object) == kPositionObjectB) {
    slots::ObjectStateRequestAi.Call(ctx, base, object, static_cast<int32_t>(kRequest));
  }
  return AiAdvance(run, 2);
}

// The operand is a mask of accepted states: bit 0 for state 0 with the door not open at all, bit 1
// for state 0 while open is above zero, bit 2 for state 2, bit 3 for states 1 and 3. Mask 0x0A
// thus holds for a resting open door and for states 1 and 3, but not for state 2.
AiNext door_state(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t object = placed(ctx, base, run, 1);
  uint32_t m = AiOperand8(base, run, 2);
  bool holds = false;
  if (object != 0 && View<ObjectRecord>(base, object).kind == kKindDoor) {
    const auto& door = View<DoorRecord>(base, object);
    switch (static_cast<int8_t>(door.state)) {
      case 0:
        // Moves bit 1 into the place of bit 0, so one test serves both cases. Mask 0x02 becomes 1
        // and holds for an open door; unshifted, its bit 0 is clear.
        if (door.open > ImageFloat(base, kConstA80)) m >>= 1;
        holds = (m & 1) != 0;
        break;
      case 1:
      case 3:
        holds = ((m >> 3) & 1) != 0;
        break;
      case 2:
        holds = ((m >> 2) & 1) != 0;
        break;
      // A state outside 0 to 3 matches no mask, not even 0xFF.
      default:
        break;
    }
  }
  return AiCondition(run, ctx, base, holds);
}

// The kind is checked before the state bit, so the same bit on an object of another kind does not
// count.
AiNext door_flag(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t object = placed(ctx, base, run, 1);
  auto& obj = View<ObjectRecord>(base, object);
  return AiCondition(run, ctx, base,
                     object != 0 && obj.kind == kKindDoor &&
                         (obj.state & kStateDoorFlag) != 0);
}

// The operand is one byte, so only the low eight bits of the word can change. With word 0x05 and
// operand 0x04, clearing gives 0x01 and setting leaves 0x05. The condition is the position type,
// not the door kind that door_state asks for.
template <bool kSet>
AiNext word_change(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t object = placed(ctx, base, run, 1);
  if (object != 0 && position_type(base, object) == kPositionObjectB) {
    const uint32_t bits = AiOperand8(base, run, 2);
    auto& keys = View<DoorRecord>(base, object).key_mask;
    const uint32_t word = keys;
    keys = kSet ? word | bits : word & ~bits;
  }
  return AiAdvance(run, 3);
}

// Every bit of the operand must be set: word 0x05 passes operand 0x04 but fails 0x06. Operand 0
// holds for any placed object whose position is of type B.
AiNext word_test(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t object = placed(ctx, base, run, 1);
  const uint32_t bits = AiOperand8(base, run, 2);
  return AiCondition(run, ctx, base,
                     object != 0 && position_type(base, object) == kPositionObjectB &&
                         (View<DoorRecord>(base, object).key_mask & bits) == bits);
}

// The handlers that test something take their length from the command table through AiCondition;
// the others pass their own length to AiAdvance. Both have to match the layout of the list data.
TB_AI_COMMAND(0x56, carried_by_player)
TB_AI_COMMAND(0x57, value_test)
TB_AI_COMMAND(0x58, carries_item)
TB_AI_COMMAND(0x59, player_holds)
TB_AI_COMMAND(0x5A, is_placed)
TB_AI_COMMAND(0x5B, state_test)
TB_AI_COMMAND(0x5C, take_state_bit)
TB_AI_COMMAND(0x5D, take_flag_bit)
TB_AI_COMMAND(0x5E, request_or_collect)
TB_AI_COMMAND(0x5F, damage)
TB_AI_COMMAND(0x60, release_from_holder)
TB_AI_COMMAND(0x61, drop_attached)
TB_AI_COMMAND(0x62, drop_held)
TB_AI_COMMAND(0x63, give_to_player)
TB_AI_COMMAND(0x64, give_to_character)
TB_AI_COMMAND(0x65, move_to_pad)
TB_AI_COMMAND(0x66, request_ai<1>)
TB_AI_COMMAND(0x67, request_ai<2>)
TB_AI_COMMAND(0x68, door_state)
TB_AI_COMMAND(0x69, door_flag)
TB_AI_COMMAND(0x6A, word_change<true>)
TB_AI_COMMAND(0x6B, word_change<false>)
TB_AI_COMMAND(0x6C, word_test)

}  // namespace
