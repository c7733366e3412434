// Commands on the current player's hands and counts, on tagged objects of
// the stage, and on the object that runs the list.
#include "active_objects/active_objects.h"
#include "world_records/world_records.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/view_mission_globals.h"
#include "core_matrix/matrix.h"
#include "game_items/hands.h"
#include "players/present_players.h"
#include "players/record_accessors.h"
#include "players/item_tables.h"
#include "stage_objects/object_records.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "stage_objects/objectives.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "tb_pch/slot_named.h"
#include "characters/character_ids.h"
#include "unplaced_zero.h"

using namespace tb;

namespace {

// Object fields.
constexpr uint32_t kObjectFirstPart = 128;
// Stride between the parts of an object. Part 2 of a four-part screen starts at 128 + 2 * 116 =
// 360 bytes into the object.
constexpr uint32_t kObjectPartSize = 116;
// Bit of the object's state word. link_reset tests it before it follows the linked field.
constexpr uint32_t kObjectHasLink = 0x80;
constexpr uint8_t kKindScreen = 10;
constexpr uint8_t kKindScreens = 11;
constexpr uint32_t kScreenParts = 4;
// Fields of the list-running objects.
constexpr uint32_t kObject39PairA = 160, kObject39PairB = 164;
constexpr uint32_t kObject40PairA = 144, kObject40PairB = 148;
// The linked record a reset leaves.
constexpr uint32_t kLinkResetFlags = 0x601;
constexpr uint32_t kLinkMatrix = 32;
constexpr uint32_t kHands = 2;

// Resolves a pad number to the address of its setup record. Numbers from kBoundPadBase upward
// index the bound table with 68-byte entries, lower ones the plain table with 44-byte entries. Pad
// 3 gives table + 132, and kBoundPadBase + 2 gives table + 136. The result is 0 when the setup has
// no such table, so callers must test it before reading.
uint32_t pad_record(const uint8_t* base, uint32_t pad) {
  const bool bound = pad >= static_cast<uint32_t>(kBoundPadBase);
  const uint32_t table = Load32(base, bound ? kSetupBoundPadsWord : kSetupPadsWord);
  if (table == 0) return 0;
  return bound ? table + 68u * (pad - kBoundPadBase) : table + 44u * pad;
}

// The tagged object when it stands in the world, else 0.
uint32_t placed_tagged(PPCContext& ctx, uint8_t* base, uint32_t tag) {
  // A tag can resolve to an object whose position word is 0. Such an object counts as absent here,
  // which lets the callers follow position without a test of their own.
  const uint32_t object = slots::TaggedObject.Call(ctx, base, tag);
  return object != 0 && View<ObjectRecord>(base, object).position != 0 ? object : 0;
}

// Reads an operand byte as a signed number from -128 to 127, so a byte of 0xFF compares as -1 and
// not as 255.
int8_t signed8(const uint8_t* base, const AiRun& run, uint32_t at) {
  return static_cast<int8_t>(AiOperand8(base, run, at));
}

// Runs on the vehicle that executes the list. A list run by something else leaves object39 at 0;
// the command then does nothing but still steps over its two bytes, so the list stays in step.
AiNext object_path(AiRun& run, PPCContext& ctx, uint8_t* base) {
  if (run.object39 != 0) {
    auto& vehicle = View<VehicleRecord>(base, run.object39);
    vehicle.path = slots::FindStagePath.Call(ctx, base, AiOperand8(base, run, 1));
    // The index belongs to the old path and has to restart together with the new one.
    vehicle.path_index = 0;
  }
  return AiAdvance(run, 2);
}

// One body serves two commands: the flag picks both the running object and the field offsets that
// fit it. The 16-bit operands lie at bytes 1 and 3, which makes the command five bytes long with
// its number.
template <bool kKind39>
AiNext object_pair(AiRun& run, PPCContext&, uint8_t* base) {
  const uint32_t object = kKind39 ? run.object39 : run.object40;
  if (object != 0) {
    StoreF32(base, object + (kKind39 ? kObject39PairB : kObject40PairB), static_cast<float>(AiOperand16(base, run, 3)));
    StoreF32(base, object + (kKind39 ? kObject39PairA : kObject40PairA), static_cast<float>(AiOperand16(base, run, 1)));
  }
  return AiAdvance(run, 5);
}

// Puts a built-in sequence on a screen of a tagged object. The part operand matters for
// kKindScreens alone; a kKindScreen object has its sequence set on the first part whatever that
// operand says. Other kinds are left as they are.
AiNext part_display(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t object = placed_tagged(ctx, base, AiOperand8(base, run, 1));
  const uint32_t part = AiOperand8(base, run, 2), entry = AiOperand8(base, run, 3);
  if (object != 0) {
    const uint8_t kind = View<ObjectRecord>(base, object).kind;
    if (kind == kKindScreen) {
      slots::SelectBuiltinSequence.Call(ctx, base, object + kObjectFirstPart, entry);
    } else if (kind == kKindScreens && part < kScreenParts) {
      // The test against kScreenParts keeps the address inside the four parts. Part 3, the last
      // one, lies at 128 + 3 * 116 = 476.
      slots::SelectBuiltinSequence.Call(ctx, base, object + kObjectFirstPart + part * kObjectPartSize, entry);
    }
  }
  return AiAdvance(run, 4);
}

AiNext body_below(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // The operand goes through int16_t so that a script can name heights below zero: 0xFF9C becomes
  // -100.
  const float height = static_cast<float>(static_cast<int16_t>(AiOperand16(base, run, 1)));
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  // Without a body object the condition is false, and a body exactly at the height does not count
  // as below it.
  return AiCondition(run, ctx, base, body != 0 && View<PositionRecord>(base, body).y.get() < height);
}

AiNext object_restart(AiRun& run, PPCContext& ctx, uint8_t* base) {
  if (const uint32_t object = placed_tagged(ctx, base, AiOperand8(base, run, 1)); object != 0) {
    // The door stands fully open at once.
    auto& door = View<DoorRecord>(base, object);
    // The whole door state is written before the three calls below, so they work on the open door
    // and not on the position it had before.
    door.open = door.full_open.get();
    // The same image constant that link_reset uses as its zero, so the door has no speed left from
    // an earlier movement.
    door.speed = ImageFloat(base, kConstA80);
    door.state = 0;
    door.opened_at = static_cast<int32_t>(Load32(base, kGameTime));
    slots::ObjectFrameGeometry.Call(ctx, base, object);
    slots::ObjectWord236Step.Call(ctx, base, object);
    slots::StopDoorSounds.Call(ctx, base, object);
  }
  return AiAdvance(run, 2);
}

AiNext drop_held(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t hand = AiOperand8(base, run, 2);
  // The id is looked up with the running character passed along, so operand 1 is resolved in
  // relation to run.character.
  const uint32_t character = slots::FindCharacterById.Call(ctx, base, run.character, AiOperand8(base, run, 1));
  // A character holds two objects: other hand numbers would name words past them.
  if (character != 0 && hand < kHands) slots::SetHeldObjectFlag.Call(ctx, base, character, hand);
  return AiAdvance(run, 3);
}

// The comparison is strict: an operand of 2 holds with one player and fails with two.
AiNext fewer_players(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const auto players = static_cast<int32_t>(slots::CountPlayers.Call(ctx, base));
  return AiCondition(run, ctx, base, players < signed8(base, run, 1));
}

AiNext ammo_below(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // The type is sign-extended before the query, so a byte of 0xFF asks for type -1.
  const auto type = static_cast<uint32_t>(static_cast<int32_t>(signed8(base, run, 1)));
  const auto ammo = static_cast<int32_t>(static_cast<uint32_t>(slots::AiHandItemQuery.Call(ctx, base,
                                                                                           static_cast<int32_t>(type))));
  return AiCondition(run, ctx, base, ammo < signed8(base, run, 2));
}

// Gives the operand's item to hand 0 and item 0 to hand 1, so whatever hand 1 held does not stay
// beside the new item.
AiNext hands_take(AiRun& run, PPCContext& ctx, uint8_t* base) {
  slots::HandStartAction.Call(ctx, base, 0u, AiOperand8(base, run, 1));
  slots::HandStartAction.Call(ctx, base, 1u, 0u);
  return AiAdvance(run, 2);
}

AiNext hands_switch(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // The hands stand above the AI.
  static const rex::GuestFunctionSlot& change_hand_item = SlotNamed("ChangeHandItem");
  // Same hand order and same zero for hand 1 as in hands_take, but through ChangeHandItem. The
  // slot is found by name once, on the first run, and kept in the static reference.
  CallGuest(ctx, base, change_hand_item, {0, AiOperand8(base, run, 1)});
  CallGuest(ctx, base, change_hand_item, {1, 0});
  return AiAdvance(run, 2);
}

// Compares the room of a pad's floor tile with the room of the tile under a tagged object. A
// missing pad, floor, object or object tile makes the condition false.
AiNext same_room(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const uint32_t pad = pad_record(base, AiOperand16(base, run, 2));
  // This only forms the view. The record is read on the next line, and there only if pad is not 0.
  auto& pad_rec = View<StagePad>(base, pad);
  const uint32_t pad_room = pad != 0 ? pad_rec.floor : 0;
  bool holds = false;
  if (pad_room != 0) {
    if (const uint32_t object = placed_tagged(ctx, base, AiOperand8(base, run, 1)); object != 0) {
      const uint32_t room = View<PositionRecord>(base, View<ObjectRecord>(base, object).position).triangle.get();
      // Rooms are compared and not tiles, so an object on a different tile of the same room still
      // matches.
      holds = room != 0 && View<CollisionTile>(base, room).room == View<CollisionTile>(base, pad_room).room;
    }
  }
  return AiCondition(run, ctx, base, holds);
}

AiNext full_view_range(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // BlendViewRange is called on the bare context, so its argument has to be in f1 before the call.
  ctx.f1.f64 = ImageFloat(base, kUnitLevel);
  TB_CALL(BlendViewRange);
  return AiAdvance(run, 1);
}

AiNext hands_reset(AiRun& run, PPCContext& ctx, uint8_t* base) {
  slots::HandResetState.Call(ctx, base, 0u);
  slots::HandResetState.Call(ctx, base, 1u);
  return AiAdvance(run, 1);
}

AiNext value_zero(AiRun& run, PPCContext& ctx, uint8_t* base) {
  // Tests the operand byte itself and nothing in the world, so the outcome is fixed by the script.
  return AiCondition(run, ctx, base, signed8(base, run, 1) == 0);
}

AiNext stats_above(AiRun& run, PPCContext& ctx, uint8_t* base) {
  const auto counter = static_cast<int32_t>(slots::GetStatisticsWord108.Call(ctx, base));
  // The operand is unsigned here, unlike in fewer_players and ammo_below, so thresholds up to 255
  // work.
  return AiCondition(run, ctx, base, counter > static_cast<int32_t>(AiOperand8(base, run, 1)));
}

AiNext link_reset(AiRun& run, PPCContext& ctx, uint8_t* base) {
  if (const uint32_t object = placed_tagged(ctx, base, AiOperand8(base, run, 1)); object != 0) {
    const uint32_t position = View<ObjectRecord>(base, object).position;
    // The release step comes before the state is read, so the link test below sees whatever state
    // that step leaves.
    slots::ObjectReleaseStep.Call(ctx, base, position);
    if ((View<ObjectRecord>(base, object).state & kObjectHasLink) != 0) {
      const uint32_t link = View<ObjectRecord>(base, object).linked;
      auto& motion = View<ReleaseRecord>(base, link);
      // The reset bits are added with OR; flags already set on the linked record survive.
      motion.flags |= kLinkResetFlags;
      slots::ObjectLinkStep.Call(ctx, base, position);
      slots::MatrixIdentity.Call(ctx, base, link + kLinkMatrix);
      const float zero = ImageFloat(base, kConstA80);
      motion.velocity[0] = zero;
      // Looks at the raw words of both constants. When both are zero a note is left, and the reset
      // goes on with those values.
      if (Load32(base, kLinkValueA) == 0 && Load32(base, kLinkValueB) == 0)
        NoteUnplacedZero(kLinkValueA, "kLinkValueA, kLinkValueB",
                         "an object a script lets go of starts with no upward motion");
      // Only the middle component of the velocity and of motion16 gets a value of its own; the
      // outer two are cleared, so no sideways motion survives the reset.
      motion.velocity[1] = ImageFloat(base, kLinkValueA);
      motion.velocity[2] = zero;
      motion.motion16[0] = zero;
      motion.motion16[1] = ImageFloat(base, kLinkValueB);
      motion.motion16[2] = zero;
    }
  }
  return AiAdvance(run, 2);
}

// The number given to AiAdvance in a command is its full length, with the command byte counted. It
// must match the operands read: object_path reads byte 1 and advances by 2. Conditions hand their
// result to AiCondition instead.
TB_AI_COMMAND(0xCB, object_path)
TB_AI_COMMAND(0xCC, object_pair<true>)
TB_AI_COMMAND(0xCD, object_pair<false>)
TB_AI_COMMAND(0xD0, part_display)
TB_AI_COMMAND(0xD6, body_below)
TB_AI_COMMAND(0xDF, object_restart)
TB_AI_COMMAND(0xE0, drop_held)
TB_AI_COMMAND(0xE1, fewer_players)
TB_AI_COMMAND(0xE2, ammo_below)
TB_AI_COMMAND(0xE3, hands_take)
TB_AI_COMMAND(0xE4, hands_switch)
TB_AI_COMMAND(0xE6, same_room)
TB_AI_COMMAND(0xE9, full_view_range)
TB_AI_COMMAND(0xED, hands_reset)
TB_AI_COMMAND(0xF2, value_zero)
TB_AI_COMMAND(0xF7, stats_above)
TB_AI_COMMAND(0xFC, link_reset)

}  // namespace
