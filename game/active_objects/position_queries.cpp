// Questions asked of any placed thing, answered by the routine of the
// thing's own kind: its outline in the ground plane, its size and base
// height, its collision switch and its rooms as words.
#include "active_objects/active_objects.h"
#include "world_records/world_records.h"
#include "active_objects/upper_calls.h"
#include "players/present_players.h"
#include "active_objects/position_queries.h"
#include "active_objects/body_extent.h"
#include "players/player_record.h"
#include "players/record_accessors.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/collision_tiles.h"
#include "render_models/render_models.h"
#include "active_objects/upper_calls.h"
#include "world_geometry/upper_calls.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace {

// Answers questions about a placed thing by switching on its type and forwarding to the routine of
// that kind. The two outline entries share one helper, which stores a zero address and count
// first, so a type without an outline yields an empty answer; they differ in the routine used for
// a player's body. Room lists are built here from the thing's own record. The objects at the end
// hand these routines to the call tables of lower folders, which therefore need no direct
// dependency on this one.
void outline(PPCContext& ctx, uint8_t* base, uint32_t position, uint32_t vertices, uint32_t count, uint32_t top,
             uint32_t bottom, bool player_hook) {
  Store32(base, vertices, 0);
  Store32(base, count, 0);
  switch (View<PositionRecord>(base, position).type) {
    case kThingCharacter:
      ActiveObjectsCallsUp().character_collision_shape.Call(ctx, base, position, vertices, count, top, bottom);
      break;
    case kThingPlayerBody:
      if (player_hook)
        ActiveObjectsCallsUp().player_outline.Call(ctx, base, position, vertices, count, top, bottom);
      else
        slots::PlayerCollisionShape.Call(ctx, base, position, vertices, count, top, bottom);
      break;
    case kThingObject:
    case kThingDoor:
      slots::ObjectCollisionData.Call(ctx, base, position, vertices, count, top, bottom);
      break;
    default:
      break;
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PositionCollisionData, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4,
                         uint32_t arg5) {
  // The flag sends a player's body through player_outline in the upper call table;
  // PositionCollisionDataFull passes false and reaches PlayerCollisionShape directly.
  outline(ctx, base, arg1, arg2, arg3, arg4, arg5, true);
}

// Its callers ask for the outline only; the heights the outline routines
// also write go to words of this frame.
TB_GUEST_SIGNED_FUNCTION(PositionCollisionDataFull, uint32_t position, uint32_t vertices, uint32_t count) {
  // Two words of the frame receive top and bottom, at offsets 0 and 4. They vanish with the frame,
  // so nothing may keep their addresses.
  GuestFrame frame(ctx, 16);
  outline(ctx, base, position, vertices, count, frame.locals(), frame.locals() + 4, false);
}

// For a type that is neither character nor player's body, just the first output is written, with
// the default constant; b and c keep what the caller had in them.
TB_GUEST_SIGNED_FUNCTION(PositionGroundValue, uint32_t position, uint32_t a, uint32_t b, uint32_t c) {
  const auto& p = View<PositionRecord>(base, position);
  if (p.type == kThingCharacter)
    ActiveObjectsCallsUp().character_extent_for_position.Call(ctx, base, position, a, b, c);
  else if (p.type == kThingPlayerBody)
    slots::PlayerSlotsRoomTest.Call(ctx, base, position, a, b, c);
  else
    StoreF32(base, a, ImageFloat(base, kConstA80));
}

TB_GUEST_SIGNED_FUNCTION(PositionBaseHeight, uint32_t position) {
  const auto& p = View<PositionRecord>(base, position);
  float height = ImageFloat(base, kConstA80);
  if (p.type == kThingCharacter) {
    // A character's height is read straight from its owner record, 172 bytes in, so this offset
    // must follow any change to that record's layout.
    height = LoadF32(base, p.owner.get() + 172);
  } else if (p.type == kThingPlayerBody) {
    // The result is narrowed to 32 bits and then read as signed, so a returned 0xFFFFFFFF becomes
    // -1 and fails the range test below.
    const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(slots::FindPlayerIndexByObject.Call(ctx, base,
                                                                                                         position)));
    // A body no present player owns keeps the default height.
    const uint32_t player = index >= 0 && index < 4 ? PlayerRecordWord(base, index) : 0;
    auto& pl = View<PlayerRecord>(base, player);
    // Record address 0 stands for no player, and the view made above is read only after this test.
    if (player != 0) height = pl.ground_height;
  }
  return height;
}

// The argument differs by kind: a character's routine takes the owner record, while the player and
// object routines take the position itself. Other types are left alone without any report.
TB_GUEST_SIGNED_FUNCTION(SetPositionEnabled, uint32_t position, uint32_t on) {
  const auto& p = View<PositionRecord>(base, position);
  if (p.type == kThingCharacter)
    ActiveObjectsCallsUp().character_set_collidable.Call(ctx, base, p.owner.get(), on);
  else if (p.type == kThingPlayerBody)
    slots::SetPlayerPositionEnabled.Call(ctx, base, position, on);
  else if (IsObjectThing(p.type))
    slots::SetObjectEnabled.Call(ctx, base, position, on);
}

TB_GUEST_SIGNED_FUNCTION(PositionTypeStep, uint32_t arg1,
                         uint32_t arg2) { slots::PositionRoomList.Call(ctx, base, arg1, arg2); }

// The list ends with 0xFFFFFFFF, so the buffer needs one word more than the rooms it may receive.
// Rooms 4 and 9 come out as 4, 9, 0xFFFFFFFF, and a thing without a ground triangle gives the end
// mark alone.
TB_GUEST_SIGNED_FUNCTION(PositionRoomList, uint32_t position, uint32_t out) {
  const auto& p = View<PositionRecord>(base, position);
  const uint32_t ground = p.triangle.get();
  if (ground != 0) {
    // A player's body without an owner takes its single room from the triangle it stands on, and
    // its own room array is not consulted.
    if (p.type == kThingPlayerBody && p.owner.get() == 0) {
      Store32(base, out, TileRoomByte(base, ground));
      out += 4;
    } else {
      // The copy stops at the first kNoRoom, so used entries must be packed at the front; a room
      // stored behind a gap would not be listed.
      for (unsigned i = 0; i < kMaxThingRooms && p.rooms[i] != kNoRoom; ++i, out += 4) Store32(base, out, p.rooms[i]);
    }
  }
  Store32(base, out, 0xFFFFFFFFu);
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_position_base_height{tb::StageObjectsCallsUp().position_base_height,
                                                     tb::slots::PositionBaseHeight};
// The object exists for its constructor, which is given the table entry and the routine during
// static initialisation. Each pair must go to the table of the folder whose code makes the call.
const tb::UpperRoutineFill fill_position_collision_data{tb::WorldGeometryCallsUp().position_collision_data,
                                                        tb::slots::PositionCollisionData};
const tb::UpperRoutineFill fill_position_collision_data_full{tb::WorldGeometryCallsUp().position_collision_data_full,
                                                             tb::slots::PositionCollisionDataFull};
const tb::UpperRoutineFill fill_position_ground_value{tb::StageObjectsCallsUp().position_ground_value,
                                                      tb::slots::PositionGroundValue};
const tb::UpperRoutineFill fill_position_type_step{tb::StageObjectsCallsUp().position_type_step,
                                                   tb::slots::PositionTypeStep};
const tb::UpperRoutineFill fill_set_position_enabled{tb::StageObjectsCallsUp().set_position_enabled,
                                                     tb::slots::SetPositionEnabled};
}  // namespace
