// Doors of the set-up records, built on their bound pad: the rooms on both
// sides and the portal between them, the door widened by the stage's door
// scale, the model turned and stretched to fill the pad's box, its travel
// vector and motion values, its records, its rooms and the next door of its
// group.
#include <algorithm>
#include <cmath>

#include "world_geometry/placed_thing_routines.h"
#include "world_records/world_records.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "game_pools/pools.h"
#include "rex/logging.h"
#include "scene/scene.h"
#include "tb_pch/points.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace {

// Flag bits of the set-up record: the first asks for the portal between the two side rooms, the
// second for the rooms alone, the third starts the door at full_open.
constexpr uint32_t kDoorPortal = 0x10000000, kDoorSideRooms = 0x40000000, kDoorStartsOpen = 0x80000000;
constexpr uint32_t kDoorNoLight = 0x400;
constexpr uint32_t kPortalOffset = 0x82007F44;
// Bytes of one collision block: the point count in the first word and the points from offset 4, as
// ObjectFrameGeometry fills it.
constexpr uint32_t kOutlineSize = 80, kStagePool = 1;

auto log() { return rex::GetLogger("stage"); }


// Walks the floor from the triangle in `word` along (x0, z0) -> (x1, z1).
bool walk(PPCContext& ctx, uint8_t* base, uint32_t word, float x0, float z0, float x1, float z1) {
  // The word is both input and output: the walk leaves the triangle it reached there, also when it
  // fails. A caller that walks twice from one start has to store the start again.
  return slots::CollisionWalkTilesPlain.Call(ctx, base, word, x0, z0, x1, z1) != 0;
}

// Gives -1 without a triangle, so callers can test for a sign instead of a null address.
int32_t room_of(const uint8_t* base, uint32_t triangle) { return triangle != 0 ? TileRoomByte(base, triangle) : -1; }

}  // namespace

// Finds the pad's centre on the floor, steps from it to both sides and reads the room under each
// end. Writes the two rooms and the two side points; the points serve the portal search in
// SetupDoor.
TB_GUEST_SIGNED_FUNCTION(DoorSideRooms, uint32_t pad, uint32_t out_a, uint32_t out_b, uint32_t point_a,
                         uint32_t point_b) {
  GuestFrame frame(ctx, 32);
  const uint32_t centre = frame.locals(), word = centre + 16;
  slots::BoundPadCentre.Call(ctx, base, pad, centre);
  Store32(base, word, View<StagePad>(base, pad).floor.get());
  const Point3 at = LoadPoint3(base, pad);
  Point3 c = LoadPoint3(base, centre);
  uint32_t start = View<StagePad>(base, pad).floor.get();
  // If the floor does not lead from the pad's point to its centre, the side steps start from the
  // pad's point and its own triangle instead.
  if (walk(ctx, base, word, at.x, at.z, c.x, c.z)) {
    start = Load32(base, word);
  } else {
    c = at;
  }
  const Point3 up = LoadPoint3(base, pad + 12), look = LoadPoint3(base, pad + 24);
  // The side axis is up x look, the same one the hinge is measured along. It is brought to one
  // fixed length below, and its y part is dropped from the side points, so both lie at the height
  // of the start.
  Point3 side{up.y * look.z - up.z * look.y, up.z * look.x - up.x * look.z, up.x * look.y - up.y * look.x};
  const float length = std::sqrt(side.x * side.x + side.y * side.y + side.z * side.z);
  // Parallel axes give no side: both side points are the base point.
  const float k = length > 0.0f ? ImageFloat(base, kConstAD8) / length * ImageFloat(base, kConstB90) : 0.0f;
  side = {side.x * k, side.y * k, side.z * k};
  const Point3 a{c.x + side.x, c.y, c.z + side.z}, b{c.x - side.x, c.y, c.z - side.z};
  StorePoint3(base, point_a, a);
  StorePoint3(base, point_b, b);
  // The earlier walk moved the word, so it goes back to the start before each side. The results of
  // these two walks are not tested: a blocked walk gives the room of the triangle it stopped on.
  Store32(base, word, start);
  walk(ctx, base, word, c.x, c.z, a.x, a.z);
  const int32_t room_a = room_of(base, Load32(base, word));
  Store32(base, word, start);
  walk(ctx, base, word, c.x, c.z, b.x, b.z);
  int32_t room_b = room_of(base, Load32(base, word));
  // One room on both sides counts as no second room: 12 and 12 become 12 and -1. SetupDoor then
  // looks for no portal, since it needs two valid numbers.
  if (room_b == room_a) room_b = -1;
  Store32(base, out_a, static_cast<uint32_t>(room_a));
  Store32(base, out_b, static_cast<uint32_t>(room_b));
}

// Closes the portal at set-up for a door that starts shut; a door without one has a negative
// number and is skipped.
TB_GUEST_SIGNED_FUNCTION(HideDoorPortal, uint32_t arg1) {
  const int32_t portal = View<DoorRecord>(base, arg1).portal;
  if (portal >= 0) slots::SetPortalOpen.Call(ctx, base, static_cast<int32_t>(portal), 0u);
}

TB_GUEST_SIGNED_FUNCTION(DoorEmptyRoutineA) {}
TB_GUEST_SIGNED_FUNCTION(DoorEmptyRoutineB) {}

// Returns the new position record, or 0 if the model has no asset entry or no instance could be
// made. The motion values must already be floats, since full_open is read here.
TB_GUEST_SIGNED_FUNCTION(CreateDoorInstance, uint32_t door, uint32_t centre, uint32_t matrix, uint32_t triangle,
                         uint32_t travel, uint32_t box_centre) {
  auto& d = View<DoorRecord>(base, door);
  const uint32_t entry = AssetEntry(base, d.object.model_number);
  if (entry == 0) {
    return 0;
  }
  const uint32_t q = slots::CreateObjectInstance.Call(ctx, base, door, Load32(base, entry), 0u, 0u);
  if (q == 0) {
    return 0;
  }
  // Has to exist before ObjectFrameGeometry runs below, because that returns at once for a door
  // without a block.
  d.object.outline = slots::PoolAllocRaw.Call(ctx, base, kOutlineSize, kStagePool);
  slots::MatrixCopy.Call(ctx, base, matrix, door + kObjMatrix);
  // Scales the 3x3 part alone, on the door's own copy of the matrix; the caller's matrix stays as
  // it was.
  slots::MatrixScale3x3.Call(ctx, base, View<AssetRecord>(base, entry).scale.get(), door + kObjMatrix);
  const Point3 slide = LoadPoint3(base, travel);
  d.slide[0] = slide.x, d.slide[1] = slide.y, d.slide[2] = slide.z;
  const float zero = ImageFloat(base, kConstA80);
  const uint32_t flags = d.object.flags;
  d.open = (flags & kDoorStartsOpen) != 0 ? d.full_open.get() : zero;
  d.speed = zero;
  d.state = 0;
  d.window_hits = 0;
  // The group link and the portal are reset here, so SetupDoor can set them only after this call.
  d.next = 0;
  d.sounds[0] = 0;
  d.sounds[1] = 0;
  d.portal = -1;
  auto& position = View<PositionRecord>(base, q);
  position.type = kThingDoor;
  position.owner = door;
  // The two points can differ: the position record gets the point that was brought onto the floor,
  // while the door's place gets the untouched centre of the pad, from which the matrix and heights
  // are built.
  StorePoint3(base, q + kPositionPoint, LoadPoint3(base, centre));
  position.triangle = triangle;
  StorePoint3(base, door + kObjPlace, LoadPoint3(base, box_centre));
  d.object.flags = flags | kObjFlagOutline;
  // Needs the matrix, slide, open amount, place and block, all set above; moving it up would shape
  // the door from old values.
  slots::ObjectFrameGeometry.Call(ctx, base, door);
  uint8_t* target = d.object.target_colour;
  if ((flags & kDoorNoLight) == 0) {
    slots::PositionLightColour.Call(ctx, base, q, door + kObjTargetColour);
    // The same halving as after each move in DoorGroupStep, so a door does not change its
    // brightness with its first motion.
    for (uint32_t k = 0; k < 3; ++k) target[k] = target[k] >> 1;
  }
  // The current colour starts equal to the target, fourth byte included. With kDoorNoLight set,
  // this is the colour the record already held.
  for (uint32_t k = 0; k < 4; ++k) d.object.colour[k] = target[k];
  return q;
}

// Runs in a fixed order: rooms and portal, widening of the pad, floor, orientation, fit, travel,
// instance, then the links that need the instance. Widening changes the pad itself, so everything
// after it, later hinge positions too, uses the wider box.
TB_GUEST_SIGNED_FUNCTION(SetupDoor, uint32_t, uint32_t door, int32_t index) {
  auto& d = View<DoorRecord>(base, door);
  const int32_t model = d.object.model_number;
  const uint32_t entry = AssetEntry(base, model);
  const int32_t pad_index = d.object.pad;
  const uint32_t pad = BoundPadByIndex(base, pad_index);
  if (entry == 0 || pad == 0) {
    log()->warn("Stage set-up: door record {} names model {} or bound pad {}, which the stage lacks", index + 1, model,
                pad_index);
    // A zero position marks a door that was not placed.
    d.object.position = 0;
    return;
  }
  slots::AssetLoadOnce.Call(ctx, base, static_cast<int32_t>(model));
  const uint32_t flags = d.object.flags;
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  GuestFrame frame(ctx, 512);
  const uint32_t l = frame.locals();
  // Offsets into one 512-byte frame. A matrix needs 64 bytes, so m runs from 112 to 176, r1 from
  // 176 to 240 and r2 from 240 to 304, where the centre starts; a new local must not fall into
  // these ranges.
  const uint32_t room_a = l, room_b = l + 4, point_a = l + 16, point_b = l + 32, plane = l + 48, word = l + 64;
  const uint32_t ground = l + 80, triangle = l + 96, m = l + 112, r1 = l + 176, r2 = l + 240, centre = l + 304,
                 centre0 = l + 320, travel = l + 336;
  // Both rooms start as -1, because the end of the routine reads them even if DoorSideRooms was
  // not called.
  Store32(base, room_a, 0xFFFFFFFF);
  Store32(base, room_b, 0xFFFFFFFF);
  int32_t portal = -1;
  if ((flags & (kDoorPortal | kDoorSideRooms)) != 0) {
    slots::DoorSideRooms.Call(ctx, base, pad, room_a, room_b, point_a, point_b);
    const int32_t a = static_cast<int32_t>(Load32(base, room_a)), b = static_cast<int32_t>(Load32(base, room_b));
    // The search needs the portal flag and a valid room on each side; otherwise the portal stays
    // -1.
    if ((flags & kDoorPortal) != 0 && a >= 0 && b >= 0)
      portal = static_cast<int32_t>(slots::FindPortalBetweenRooms.Call(ctx, base, static_cast<int32_t>(a),
                                                                       static_cast<int32_t>(b), point_a, point_b));
  }
  const float s = LoadF32(base, kDoorPadScale);
  if (s != one) {
    bool scale_sides = true;
    if (portal >= 0) {
      slots::GetPortalPlane.Call(ctx, base, static_cast<uint32_t>(portal), plane);
      const Point3 n = LoadPoint3(base, plane);
      const float plane_d = LoadF32(base, plane + 12);
      const Point3 p = LoadPoint3(base, pad);
      // Distance of the pad's point from the portal's plane, along the plane's normal.
      const float dist = n.x * p.x + n.y * p.y + n.z * p.z - ImageFloat(base, kPortalOffset) * plane_d;
      // Both branches give (s - 1) * dist, so with a unit normal the distance grows by the factor
      // s: at distance 10, a scale of 1.5 moves the point by 5 to 15, and a scale of 0.8 moves it
      // by -2 to 8.
      const float f = s < one ? -((one - s) * dist) : (s - one) * dist;
      const Point3 moved{p.x + n.x * f, p.y + n.y * f, p.z + n.z * f};
      Store32(base, word, View<StagePad>(base, pad).floor.get());
      if (walk(ctx, base, word, p.x, p.z, moved.x, moved.z)) {
        // Point and floor triangle change together, so the pad never names a triangle its point
        // has left.
        StorePoint3(base, pad, moved);
        View<StagePad>(base, pad).floor = Load32(base, word);
      } else {
        log()->warn("Stage set-up: door record {} cannot be widened on its floor", index + 1);
        // If the point can't move, the sides keep their width as well, as the two belong to one
        // widening.
        scale_sides = false;
      }
    }
    if (scale_sides) {
      auto& bp = View<BoundPad>(base, pad);
      // Both side limits are measured from the pad's point: at scale 2, -50 and 50 become -100 and
      // 100.
      bp.side_min = s * bp.side_min;
      bp.side_max = s * bp.side_max;
    }
  }
  // Comes after the widening, which may have moved the pad's point to another triangle. It yields
  // the ground point and its triangle, the start of the walk to the centre below.
  if (slots::PlacementGroundLookup.Call(ctx, base, pad, View<StagePad>(base, pad).floor.get(), 0u, ground, triangle,
                                       zero) == 0) {
    d.object.position = 0;
    log()->warn("Stage set-up: door record {} has no floor under it", index + 1);
    return;
  }
  const Point3 up = LoadPoint3(base, pad + 12), look = LoadPoint3(base, pad + 24);
  ctx.f1.f64 = zero, ctx.f2.f64 = zero, ctx.f3.f64 = zero;
  ctx.f4.f64 = -look.x, ctx.f5.f64 = -look.y, ctx.f6.f64 = -look.z;
  ctx.f7.f64 = up.x, ctx.f8.f64 = up.y, ctx.f9.f64 = up.z;
  CallGuest(ctx, base, slots::MatrixLookAtAlt, {m});
  // The two quarter turns are combined in r1 before the pad's own orientation m. They line up the
  // model's x with the pad's up axis, y with look and z with side, the pairing the fit below uses.
  const float turn = ImageFloat(base, kImageHalfPi);
  slots::MatrixRotationX.Call(ctx, base, turn, r1);
  slots::MatrixRotationZ.Call(ctx, base, turn, r2);
  slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, r2, r1);
  slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, m, r1);
  slots::BoundPadCentre.Call(ctx, base, pad, centre);
  // Kept apart because the floor walk below may overwrite centre, while the door's place needs the
  // true middle of the pad.
  StorePoint3(base, centre0, LoadPoint3(base, centre));

  // The box of the model's first node's first child; a model without one is
  // not stretched.
  const uint32_t header = Load32(base, entry);
  const uint32_t first = header != 0 ? Load32(base, header) : 0;
  const uint32_t child = first != 0 ? View<ModelNode>(base, first).first_child.get() : 0;
  const uint32_t box = child != 0 ? View<ModelNode>(base, child).data.get() : 0;
  float sx = one, sy = one, sz = one;
  const auto& bp = View<BoundPad>(base, pad);
  const float up_span = bp.up_max - bp.up_min;
  const float side_span = bp.side_max - bp.side_min;
  const float look_span = bp.look_max - bp.look_min;
  bool fitted = false;
  if (box != 0) {
    const auto& b = View<ModelBounds>(base, box);
    const float wx = b.x_max - b.x_min;
    const float wy = b.y_max - b.y_min;
    const float wz = b.z_max - b.z_min;
    // A flat box has no factor along its flat axis: the fit is degenerate.
    if (wx != zero && wy != zero && wz != zero) {
      // Each factor is the pad's span over the model's: an up span of 300 and a model 150 long in
      // x give 2.
      sx = up_span / wx;
      sy = look_span / wy;
      sz = side_span / wz;
      const float smallest = ImageFloat(base, kConst4074);
      // One factor that is too small, negative or not finite spoils the whole fit, and all three
      // go back to 1, so the door is not distorted along the remaining axes.
      fitted = sx > smallest && sy > smallest && sz > smallest && std::isfinite(sx) && std::isfinite(sy) &&
               std::isfinite(sz);
    }
  }
  if (!fitted) {
    log()->warn("Stage set-up: door {} does not fit its pad ({}, {}, {})", index, sx, sy, sz);
    sx = sy = sz = one;
  }
  // Rows 0 to 2 are the model's x, y and z axes, so the stretch acts along the model's own box and
  // not along the axes of the world.
  slots::MatrixScaleRow0.Call(ctx, base, sx, r1);
  slots::MatrixScaleRow1.Call(ctx, base, sy, r1);
  slots::MatrixScaleRow2.Call(ctx, base, sz, r1);
  const Point3 g = LoadPoint3(base, ground);
  // With this exclusion bit the position stands on the ground point itself; otherwise the code
  // tries to bring it to the pad's centre.
  if ((d.object.exclusion & kObjExclPadPoint) == 0) {
    Point3 c = LoadPoint3(base, centre);
    const uint32_t start_triangle = Load32(base, triangle);
    if (walk(ctx, base, triangle, g.x, g.z, c.x, c.z)) {
      // The triangle word now holds the one reached.
    } else {
      // Back at the start point, so on the start triangle too: the walk
      // left the word where it stopped.
      Store32(base, triangle, start_triangle);
      // Only x and z go back to the ground point; the height stays that of the pad's centre.
      c.x = g.x, c.z = g.z;
      StorePoint3(base, centre, c);
      if ((flags & kObjFlagQuietOffFloor) == 0)
        log()->warn("Stage set-up: the centre of door record {}'s pad is off the floor", index + 1);
    }
  } else {
    StorePoint3(base, centre, g);
  }
  const uint16_t type = d.type;
  // Types 4 and 8 travel along look by the look span, the others against up by the up span. With
  // up (0,1,0), a span of 200 and open 0.9, a sliding door stands 180 units lower. Swinging doors
  // get a vector too, but their matrix does not read it.
  const Point3 v = type == 4 || type == 8 ? Point3{look.x * look_span, look.y * look_span, look.z * look_span}
                                      : Point3{up.x * -up_span, up.y * -up_span, up.z * -up_span};
  StorePoint3(base, travel, v);
  const float unit = ImageFloat(base, kConst3D04);
  // The record holds these five values as integers; they turn into floats in place, before
  // CreateDoorInstance reads full_open.
  for (be<float>* field : {&d.full_open, &d.pass_amount, &d.acceleration, &d.deceleration, &d.top_speed})
    SetupIntegerToFloat(*field, unit);
  const uint32_t q =
      slots::CreateDoorInstance.Call(ctx, base, door, centre, r1, Load32(base, triangle), travel, centre0);
  if (q == 0) {
    log()->warn("Stage set-up: no position left for door record {}", index + 1);
    return;
  }
  if ((flags & kDoorPortal) != 0) {
    // Set after the instance is made, which reset it to -1. A door that starts shut then closes
    // its portal, while one that starts open leaves it alone.
    d.portal = portal;
    if (portal >= 0 && d.open == zero)
      slots::HideDoorPortal.Call(ctx, base, door);
    else
      log()->warn("Stage set-up: door record {} covers no portal, or starts open", index + 1);
  }
  auto& position = View<PositionRecord>(base, q);
  const int32_t r = room_of(base, position.triangle);
  const int32_t a = static_cast<int32_t>(Load32(base, room_a)), b = static_cast<int32_t>(Load32(base, room_b));
  // The first room is the one under the position's triangle. A room of -1 is stored as the byte
  // 255 and not passed on to the room step.
  position.rooms[0] = static_cast<uint8_t>(r);
  if (r >= 0) StageObjectsCallsUp().position_room_step_b.Call(ctx, base, q, static_cast<uint32_t>(r));
  position.rooms[1] = kNoRoom;
  position.rooms[2] = kNoRoom;
  if ((flags & (kDoorPortal | kDoorSideRooms)) != 0) {
    // Picks the side room the door does not stand in: with rooms 4 and 7, standing in 4 gives 7
    // and standing in 7 gives 4. Standing in room 9 gives 4, and the warning below reports it.
    const int32_t other = a == r ? b : a;
    if (other >= 0) {
      position.rooms[1] = static_cast<uint8_t>(other);
      StageObjectsCallsUp().position_room_step_b.Call(ctx, base, q, static_cast<uint32_t>(other));
    }
    if (position.rooms[1] == kNoRoom)
      log()->warn("Stage set-up: door record {} has no room on its other side", index + 1);
    else if (r != a && r != b)
      log()->warn("Stage set-up: door record {} stands in neither of its rooms", index + 1);
  }
  if (const uint32_t instance = d.object.model; instance != 0) {
    // The instance has one scale for three stretch factors, so the largest counts: 2, 1 and 1.5
    // double it, and no axis is underrated.
    slots::StoreFloatAt20.Call(ctx, base, instance,
                               View<ModelRecord>(base, instance).scale.get() * std::max({sx, sy, sz}));
  }
  StageObjectsCallsUp().active_list_append.Call(ctx, base, q);
  StageObjectsCallsUp().set_position_flag4.Call(ctx, base, q);
  // group_index is an offset from this record, not an absolute number: record 12 with -2 links to
  // record 10, and 0 means no group. Adding as unsigned lets negative offsets wrap to the right
  // sum. The link has to follow CreateDoorInstance, which clears next.
  if (const int32_t next = d.group_index; next != 0)
    d.next = slots::SetupRecordByIndex.Call(ctx, base,
                                            static_cast<int32_t>(static_cast<uint32_t>(index) + static_cast<uint32_t>(next)));
}
