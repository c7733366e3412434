// Small routines over an object's records that the AI commands, the door use,
// the character steps and the shot code share: kind-8 objects by code, held
// objects marked for removal, launches into free flight, the side a door
// opens to, interlocks, and accessors of the object's PositionRecord.
#include "world_geometry/placed_thing_routines.h"
#include "world_records/world_records.h"
#include "character_models/character_models.h"
#include "game_audio/game_audio.h"
#include "stage_objects/object_records.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/collision_tiles.h"
#include "render_models/render_models.h"
#include "image_constants.h"
#include "render_draw/upper_calls.h"

using namespace tb;

namespace tb {
namespace {

// ObjectRecord fields.
constexpr uint8_t kFlagSwitchedOff = 0x20;
// The two state bits tell what the object's linked word addresses: with the slot bit it is an
// attachment slot that leads on to a motion record, with the flight bit it is the motion record
// itself.
constexpr uint32_t kStateInSlot = 0x40;
constexpr uint32_t kStateInFlight = 0x80;
constexpr uint32_t kDoorSideFromThing = 0x08000000;
constexpr uint32_t kDoorSideBit = 0x20000000;
constexpr uint16_t kDoorReverseSide = 0x0008;
constexpr uint32_t kInterlocked = 0x400;
constexpr uint32_t kHeld = 352;  // CharacterRecord: two PositionRecord words
constexpr unsigned kMaxSteps = 4 * kPositionCount;  // a chain longer than the pool is broken data

uint32_t owner_of(const uint8_t* base, uint32_t position) { return View<PositionRecord>(base, position).owner.get(); }

// Depth-first search that tests the record itself before its children, taken from the last child
// back. The step counter is passed by reference through the recursion, so it limits the records
// visited in total, not the depth. The result is the owning object, not its PositionRecord, and 0
// stands both for no match and for a search that ran out of steps.
uint32_t find_by_code(const uint8_t* base, uint8_t code, uint32_t position, unsigned& steps) {
  if (++steps > kMaxSteps) return 0;
  const auto& p = View<PositionRecord>(base, position);
  // The cast makes codes from 128 up compare as negative numbers: 200 is looked for as -56.
  if (p.type == kThingModelObject && View<ItemObjectRecord>(base, p.owner).code == static_cast<int8_t>(code)) return p.owner.get();
  for (uint32_t child = p.last_child.get(); child != 0 && steps <= kMaxSteps;
       child = View<PositionRecord>(base, child).previous.get()) {
    if (const uint32_t found = find_by_code(base, code, child, steps); found != 0) return found;
  }
  return 0;
}

// The side of the door's pad plane the point lies on: 1 front (or on it).
bool front_side(const uint8_t* base, uint32_t thing, uint32_t door) {
  const uint32_t pads = Load32(base, kSetupBoundPadsWord);
  const auto& pad = View<StagePad>(base, pads + kBoundPadSize * static_cast<uint32_t>(View<ObjectRecord>(base, door).pad.get()));
  const auto& t = View<PositionRecord>(base, thing);
  const float d[3] = {t.x.get() - pad.position[0], t.y.get() - pad.position[1], t.z.get() - pad.position[2]};
  const float u[3] = {pad.front[0], pad.front[1], pad.front[2]};
  const float l[3] = {pad.facing[0], pad.facing[1], pad.facing[2]};
  // The cross product of the pad's two directions is the normal of the plane they span. With front
  // (0, 1, 0) and facing (0, 0, 1) it is (1, 0, 0), so a point 2 units along x from the pad gives
  // v = 2.
  const float s[3] = {u[1] * l[2] - u[2] * l[1], u[2] * l[0] - u[0] * l[2], u[0] * l[1] - u[1] * l[0]};
  float v = d[0] * s[0] + d[1] * s[1] + d[2] * s[2];
  if ((View<DoorRecord>(base, door).door_flags & kDoorReverseSide) != 0) v = -v;
  // The negated comparison puts a point on the plane in front whether or not the door is reversed,
  // and does the same for a value that is not a number.
  return !(v < ImageFloat(base, kConstA80));
}

// Model numbers 212..223 by group.
constexpr int8_t kModelGroups[] = {4, 4, 4, 1, 1, 3, 3, 5, 0, 0, 0, 2};
constexpr int16_t kFirstGroupedModel = 212;

}  // namespace
}  // namespace tb

// The search covers arg2 and everything below it; the siblings of arg2 itself are not visited.
TB_GUEST_SIGNED_FUNCTION(FindKind8ObjectByCode, uint8_t arg1, uint32_t arg2) {
  unsigned steps = 0;
  return find_by_code(base, arg1, arg2, steps);
}

// Runs the tree search on each record of the active list, from its tail backwards, and returns the
// first object found that is not in flight.
TB_GUEST_SIGNED_FUNCTION(FindKind8ObjectInWorld, uint8_t arg1) {
  const uint32_t code = arg1;
  unsigned walked = 0;
  for (uint32_t r = DrawCallsUp().active_list_tail.Call(ctx, base); r != 0 && walked++ < kPositionCount;
       r = View<PositionRecord>(base, r).previous.get()) {
    const uint32_t found = slots::FindKind8ObjectByCode.Call(ctx, base, static_cast<uint8_t>(code), r);
    // Only the first match of each tree is tested. If that one is in flight, the walk goes on to
    // the next record of the list.
    if (found != 0 && (View<ObjectRecord>(base, found).state & kStateInFlight) == 0) {
      return found;
    }
  }
  return 0;
}

// arg2 picks one of the character's two held words, so it must be 0 or 1: 0 reads offset 352 and 1
// reads offset 356. An empty word leaves everything as it is.
TB_GUEST_SIGNED_FUNCTION(SetHeldObjectFlag, uint32_t arg1, uint32_t arg2) {
  const uint32_t position = Load32(base, arg1 + kHeld + 4 * arg2);
  if (position == 0) return;
  const uint32_t object = owner_of(base, position);
  auto& obj = View<ObjectRecord>(base, object);
  // Only the mark is set here. The held word and the object's links stay in place until other code
  // acts on the bit.
  obj.state |= kObjectRemoveNextUpdate;
}

// Puts the object's motion record into flight and gives it the room to start from.
TB_GUEST_SIGNED_FUNCTION(ObjectLinkStep, uint32_t position) {
  const uint32_t object = owner_of(base, position);
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t state = obj.state;
  uint32_t motion = 0;
  // The slot bit is tested first and so wins if both are set. Reading a slot as a motion record
  // would put the writes below into the wrong structure.
  if ((state & kStateInSlot) != 0)
    motion = View<AttachmentSlot>(base, obj.linked).motion;
  else if ((state & kStateInFlight) != 0)
    motion = obj.linked;
  if (motion == 0) return;
  auto& m = View<MotionRecord>(base, motion);
  m.flags |= kMotionFlight;
  const uint32_t triangle = View<PositionRecord>(base, position).triangle.get();
  if (triangle != 0) {
    m.rooms[0] = TileRoomByte(base, triangle);
    // kNoRoom closes the room list: an object on a triangle in room 12 gets 12, kNoRoom, and one
    // without a triangle gets an empty list.
    m.rooms[1] = kNoRoom;
  } else {
    m.rooms[0] = kNoRoom;
  }
}

TB_GUEST_SIGNED_FUNCTION(DoorSideOfPoint, uint32_t arg1, uint32_t arg2) { return front_side(base, arg1, arg2) ? 1 : 0; }

// Chooses the opening side from where the thing stands. It acts only on a door that asks for this
// and is at rest and fully shut, so the side stays fixed once the door has begun to move.
TB_GUEST_SIGNED_FUNCTION(ObjectPairStep, uint32_t thing, uint32_t door) {
  const uint32_t flags = View<ObjectRecord>(base, door).flags;
  if ((flags & kDoorSideFromThing) == 0 || View<DoorRecord>(base, door).state != 0 ||
      View<DoorRecord>(base, door).open != ImageFloat(base, kConstA80))
    return;
  const uint32_t side = slots::DoorSideOfPoint.Call(ctx, base, thing, door);
  const uint32_t reversed = (View<DoorRecord>(base, door).door_flags & kDoorReverseSide) != 0 ? 1 : 0;
  // DoorSideOfPoint has already turned its answer round for a reversed door, and comparing with
  // reversed turns it back. A point behind the unreversed plane therefore asks for the bit either
  // way: side 0 with reversed 0, or side 1 with reversed 1.
  const uint32_t wanted = side == reversed ? kDoorSideBit : 0;
  if ((flags & kDoorSideBit) == wanted) return;
  unsigned steps = 0;
  uint32_t d = door;
  // Each linked door is toggled rather than set, so a pair holding 0 and 1 becomes 1 and 0 and
  // keeps its difference. The walk must stop on reaching the first door again, or a ring would
  // toggle it twice.
  do {
    auto& flags_of_d = View<ObjectRecord>(base, d).flags;
    flags_of_d = flags_of_d ^ kDoorSideBit;
    d = View<DoorRecord>(base, d).next;
  } while (d != 0 && d != door && ++steps < kPositionCount);
}

// Returns 1 when the interlocks let the object open and 0 while a door it depends on is not open
// far enough. Objects without the interlock bit skip the list.
TB_GUEST_SIGNED_FUNCTION(DoorLinkOpenTest, uint32_t object) {
  auto& obj = View<ObjectRecord>(base, object);
  uint32_t result = 1;
  if ((obj.exclusion & kInterlocked) == 0) return result;
  unsigned steps = 0;
  for (uint32_t link = Load32(base, kDoorLinkListC); link != 0 && steps++ < kPositionCount;
       link = View<DoorLinkC>(base, link).next) {
    if (View<DoorLinkC>(base, link).first != object) continue;
    const uint32_t third = View<DoorLinkC>(base, link).door;
    // A link with no door, or whose door has no position, does not block. A door exactly at the
    // half mark still does, since it has to be past it.
    if (third != 0 && View<ObjectRecord>(base, third).position != 0 &&
        !(View<DoorRecord>(base, third).open > ImageFloat(base, kImageHalf))) {
      return 0;
    }
  }
  return result;
}

// The stored bit means switched off, so enabling clears it. The other bits survive and the new
// byte is returned: 0x21 becomes 0x01 when enabled and stays 0x21 when disabled.
TB_GUEST_SIGNED_FUNCTION(SetObjectEnabled, uint32_t arg1, uint32_t arg2) {
  const uint32_t object = owner_of(base, arg1);
  auto& obj = View<ObjectRecord>(base, object);
  uint8_t flag = obj.flag_byte;
  flag = arg2 != 0 ? static_cast<uint8_t>(flag & ~kFlagSwitchedOff) : static_cast<uint8_t>(flag | kFlagSwitchedOff);
  obj.flag_byte = flag;
  return flag;
}

TB_GUEST_SIGNED_FUNCTION(ObjectModelKindCheck, uint32_t arg1, uint32_t arg2) {
  const uint32_t model = View<ObjectRecord>(base, owner_of(base, arg1)).model;
  const uint32_t value = arg2;
  if (model == 0) return;
  const uint32_t header = View<ModelRecord>(base, model).header.get();
  // The special node table is read by fixed position below, so only models of this one kind may go
  // further.
  if (View<ModelHeader>(base, header).joints != kSpecialKindA) return;
  const uint32_t nodes = View<ModelHeader>(base, header).special_nodes;
  // The first node's state takes just the low 16 bits, while the node at offset 8 takes the full
  // word: 0x12345 is stored as 0x2345 in the first.
  if (const uint32_t node = Load32(base, nodes + 0); node != 0)
    Store16(base, slots::ModelNodeState.Call(ctx, base, model, node), static_cast<uint16_t>(value));
  if (const uint32_t node = Load32(base, nodes + 8); node != 0)
    Store32(base, slots::ModelNodeState.Call(ctx, base, model, node), value);
}

TB_GUEST_SIGNED_FUNCTION(ObjectModelGroup, uint32_t position) {
  const auto n = View<ObjectRecord>(base, owner_of(base, position)).model_number.get();
  const int index = n - kFirstGroupedModel;
  // sizeof serves as the entry count because the entries are single bytes. Model 215 has index 3
  // and gives group 1; numbers outside 212 to 223 give -1, as 0 is a real group.
  return index >= 0 && index < static_cast<int>(sizeof(kModelGroups)) ? kModelGroups[index] : -1;
}
