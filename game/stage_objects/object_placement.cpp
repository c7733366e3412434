// Which rooms an object lies in: its model's box turned by its matrix and
// moved to its place, widened by a margin, handed to the collision geometry.
#include <algorithm>

#include "world_geometry/placed_thing_routines.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "stage_objects/upper_calls.h"
#include "unplaced_zero.h"

using namespace tb;

namespace {

// Keeps the room list of an object's position record in step with where its model's box reaches.
// Placing an object either takes the one room of its floor triangle or works out world bounds and
// a radius and passes them on to the update, which collects starting rooms, extends them by the
// box and writes the list back. Lists in the record are bytes ended by kNoRoom, while the geometry
// calls use 32-bit words with a separate count. The box itself comes from a shallow search of the
// model's node tree.
constexpr uint32_t kGroundRoomOnly = 0x00020000;  // object set-up flag word +12
constexpr uint16_t kBoxNode = 10;
constexpr uint32_t kRoomLimit = kMaxThingRooms;

template <typename Signature>
float box_bound(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<Signature>& slot, uint32_t box, uint32_t matrix) {
  return static_cast<float>(slot.Call(ctx, base, box, matrix));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PlaceObject, uint32_t object) {
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t position = obj.position;
  if (position == 0) return;  // not in play: no rooms to keep up to date
  // This call and the one at the end bracket the change of the room list. Each path between them
  // runs on to the second, even when the model has no box; a return in between would skip it.
  StageObjectsCallsUp().update_position_rooms.Call(ctx, base, position);
  if ((obj.exclusion & kGroundRoomOnly) != 0) {
    auto& p = View<PositionRecord>(base, position);
    const uint32_t ground = p.triangle.get();
    if (ground != 0) {
      p.rooms[0] = View<CollisionTile>(base, ground).room;
      p.rooms[1] = kNoRoom;
    } else {
      // Off the floor the list becomes empty.
      p.rooms[0] = kNoRoom;
    }
  } else if (const uint32_t box = slots::ObjectModelQuery.Call(ctx, base, object); box != 0) {
    const uint32_t matrix = object + 24;
    const float margin = ImageFloat(base, kPlacementMargin);
    // A zero margin is only noted; placement goes on with the bare box.
    if (Load32(base, kPlacementMargin) == 0)
      NoteUnplacedZero(kPlacementMargin, "kPlacementMargin", "placed objects' boxes keep no margin");
    float lo[3], hi[3];
    // The margin widens the box in x and z only; the height range stays exact.
    lo[0] = box_bound(ctx, base, slots::BoxMinX, box, matrix) - margin;
    lo[1] = box_bound(ctx, base, slots::BoxMinY, box, matrix);
    lo[2] = box_bound(ctx, base, slots::BoxMinZ, box, matrix) - margin;
    hi[0] = box_bound(ctx, base, slots::BoxMaxX, box, matrix) + margin;
    hi[1] = box_bound(ctx, base, slots::BoxMaxY, box, matrix);
    hi[2] = box_bound(ctx, base, slots::BoxMaxZ, box, matrix) + margin;
    // The farthest reach from the origin in x or z, so it has to be taken before the place is
    // added. Bounds of x -3..2 and z -1..5 give 5, unless the constant is larger.
    const float radius = std::max({ImageFloat(base, kConstA80), -lo[0], -lo[2], hi[0], hi[2]});
    GuestFrame frame(ctx, 32);
    const uint32_t min_at = frame.locals(), max_at = frame.locals() + 16;
    for (unsigned k = 0; k < 3; ++k) {
      const float at = LoadF32(base, object + 88 + 4 * k);
      StoreF32(base, min_at + 4 * k, lo[k] + at);
      StoreF32(base, max_at + 4 * k, hi[k] + at);
    }
    slots::PositionPlacementUpdate.Call(ctx, base, position, min_at, max_at, radius);
  }
  StageObjectsCallsUp().update_position_rooms_b.Call(ctx, base, position);
}

TB_GUEST_SIGNED_FUNCTION(PositionPlacementUpdate, uint32_t position, uint32_t min_at, uint32_t max_at, double radius) {
  GuestFrame frame(ctx, 48, 9);
  const uint32_t ground = frame.locals(), count = frame.locals() + 4, list = frame.locals() + 8;
  Store32(base, count, 0);
  const auto& p = View<PositionRecord>(base, position);
  if ((p.flags & kPositionFlagRoomsFromOwner) == 0) {
    // The query is given the address of a copy, so the record's own triangle is not exposed to it.
    Store32(base, ground, p.triangle.get());
    ctx.f1.f64 = p.x.get();
    ctx.f2.f64 = p.z.get();
    ctx.f3.f64 = radius;
    CallGuest(ctx, base, slots::PlacementCollisionQuery, {ground, min_at, max_at, list, count, kRoomLimit});
  } else {
    uint32_t source = position + 48;
    const uint32_t owner = p.owner.get();
    auto& own = View<ObjectRecord>(base, owner);
    // A loose object may have its starting rooms in its linked record instead. That record's flags
    // word is big-endian, so the byte at +3 holds its lowest eight bits.
    if (IsObjectThing(p.type) && owner != 0 && (own.state & kObjectLoose) != 0) {
      const uint32_t linked = own.linked;
      if (linked != 0 && (Load8(base, linked + 3) & 0x08) != 0) source = linked + 204;
    }
    uint32_t n = 0;
    // Widens room bytes to words, stopping at the end mark or the limit.
    for (; n < kRoomLimit && Load8(base, source + n) != kNoRoom; ++n) Store32(base, list + 4 * n, Load8(base, source + n));
    Store32(base, count, n);
  }
  slots::GatherRoomsInBox.Call(ctx, base, min_at, max_at, list, count, kRoomLimit);
  // The geometry keeps to the limit; the room bytes hold no more in any case.
  const uint32_t n = std::min(Load32(base, count), kRoomLimit);
  auto& q = View<PositionRecord>(base, position);
  for (uint32_t i = 0; i < n; ++i) q.rooms[i] = static_cast<uint8_t>(Load32(base, list + 4 * i));
  // With a full list the end mark lands at index kRoomLimit, one past the last room.
  q.rooms[n] = kNoRoom;
}

// Looks among the children of the first node, then among those of its first child, and no deeper.
// The first box node of a level decides; 0 means none was found.
TB_GUEST_SIGNED_FUNCTION(ModelInstanceQuery, uint32_t header) {
  const uint32_t first = Load32(base, header);
  const auto box_child = [&](uint32_t node) -> uint32_t {
    for (uint32_t child = View<ModelNode>(base, node).first_child.get(); child != 0; child = View<ModelNode>(base, child).next_sibling.get())
      if (Load16(base, child) == kBoxNode) return View<ModelNode>(base, child).data.get();
    return 0;
  };
  uint32_t data = 0;
  if (first != 0) {
    data = box_child(first);
    const uint32_t first_child = View<ModelNode>(base, first).first_child.get();
    if (data == 0 && first_child != 0) data = box_child(first_child);
  }
  return data;
}
