// Reach checks of the player's use action: whether an object or a door is
// near the player's body and in front of the player, and the box test of a
// point against a bound pad.
#include <cmath>

#include "world_geometry/placed_thing_routines.h"
#include "world_records/world_records.h"
#include "core_matrix/matrix.h"
#include "players/player_record.h"
#include "players/record_accessors.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "image_constants.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace tb {
namespace {

// Decides whether the object or door behind a position record can be used from where the current
// player stands, and leaves the found position in the word at kNearbyThingWord. Objects are tested
// by state, distance, height and angle from the heading. Doors must be near, or have the body
// inside their bound pad, and must then lie across the heading. The word is shared: a door is
// recorded only while it is zero, but an object in reach overwrites it, so the order of the checks
// matters.
constexpr uint32_t kTallAngle = 0x82004568;
constexpr uint32_t kDoorBelow = 0x82000D7C;
constexpr uint32_t kWindowLow = 0x820045CC;
constexpr uint32_t kEyeAhead = 0x820045C4;

constexpr uint32_t kUsedUp = 0x02000000;
constexpr uint32_t kTallObject = 0x20000000;   // +8 of a kind-40 object; of a door: swing direction
constexpr uint32_t kNeedsClearLine = 0x800;
constexpr uint32_t kTrySideAxis = 0x80000000;
constexpr uint8_t kUsable = 0x02;
constexpr uint16_t kTurningDoor = 5;

float f(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }
float zero(const uint8_t* base) { return ImageFloat(base, kConstA80); }

int32_t to_int(float v) {
  // Clamps before the cast, because converting NaN or an out-of-range float to an integer is
  // undefined in C++. NaN becomes the lowest integer.
  if (std::isnan(v) || v <= -2147483648.0f) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

float angle_of(PPCContext& ctx, uint8_t* base, float u, float v) {
  slots::AngleOfVector2.Call(ctx, base, u, v);
  // The slot leaves its answer in f1, so it has to be read before another call replaces it.
  return static_cast<float>(ctx.f1.f64);
}

float heading(PPCContext& ctx, uint8_t* base) {
  TB_CALL(CurrentPlayerHeadingRadians);
  return static_cast<float>(ctx.f1.f64);
}

uint32_t bound_pad(const uint8_t* base, uint32_t door) {
  // Pads are 68 bytes apart, so pad index 3 lies 204 bytes past the start of the array.
  return Load32(base, kSetupBoundPadsWord) + 68 * static_cast<int32_t>(View<ObjectRecord>(base, door).pad.get());
}

struct Offset {
  float dx, dy, dz, d2;
};
Offset offset_from_body(const uint8_t* base, uint32_t object, uint32_t body) {
  const auto& at = View<ObjectRecord>(base, object).place;
  const auto& b = View<PositionRecord>(base, body);
  Offset o;
  o.dx = at[0] - b.x;
  o.dy = at[1] - b.y;
  o.dz = at[2] - b.z;
  // The squared distance is horizontal only; callers test dy on its own.
  o.d2 = std::fma(o.dx, o.dx, o.dz * o.dz);
  return o;
}

// The bearing of a point from the eye point, folded into (-T/2, T/2].
float bearing(PPCContext& ctx, uint8_t* base, float x, float z, float ex, float ez, float head) {
  const float full = ImageFloat(base, kFullTurnRadians), half = ImageFloat(base, kHalfTurn);
  float d = angle_of(ctx, base, x - ex, z - ez) - head;
  // In degrees, an angle of 350 with a heading of 10 gives 340 and folds to -20, while 10 with a
  // heading of 350 gives -340 and folds to 20.
  if (d < zero(base)) d += full;
  if (d > half) d -= full;
  return d;
}

// Gives the bearings of a door's two upright edges, the smaller in a. They are seen from a point
// set ahead of the body along the facing direction, and height plays no part.
void edge_angles(PPCContext& ctx, uint8_t* base, uint32_t door, uint32_t mode, float& a, float& b) {
  const uint32_t pad = bound_pad(base, door);
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  const auto& player = View<PlayerRecord>(base, CurrentPlayerAddress(base));
  const auto& eye = View<PositionRecord>(base, body);
  const float k = ImageFloat(base, kEyeAhead);
  const float ex = std::fma(k, player.facing_x.get(), eye.x.get());
  const float ez = std::fma(k, player.facing_z.get(), eye.z.get());
  float ax, az, lo, hi;
  // Mode 0 spans the door along the pad's stored axis at +12 with its range at +52. Mode 1 uses
  // the cross product of the two stored axes, whose range is at +44; the pairing matches
  // point_in_pad.
  if (mode == 0) {
    ax = f(base, pad + 12);
    az = f(base, pad + 20);
    lo = f(base, pad + 52);
    hi = f(base, pad + 56);
  } else {
    const float ux = f(base, pad + 12), uy = f(base, pad + 16), uz = f(base, pad + 20);
    const float lx = f(base, pad + 24), ly = f(base, pad + 28), lz = f(base, pad + 32);
    ax = uy * lz - uz * ly;
    az = ux * ly - uy * lx;
    lo = f(base, pad + 44);
    hi = f(base, pad + 48);
  }
  const float px = f(base, pad + 0), pz = f(base, pad + 8);
  const float x1 = px + ax * lo, z1 = pz + az * lo;
  float x2, z2;
  const auto& d = View<DoorRecord>(base, door);
  if (d.type == kTurningDoor) {
    // The leaf turns about edge 1 by the open amount.
    float theta = d.open * ImageFloat(base, kDegreesToRadians);
    // The flag turns the leaf the other way. For an axis of (1, 0) opened by 90 degrees, the far
    // edge lies at z1 - w without the flag and at z1 + w with it.
    if ((d.object.flags & kTallObject) != 0) theta = ImageFloat(base, kFullTurnRadians) - theta;
    const float w = hi - lo;
    const float c = std::cos(theta), s = std::sin(theta);
    x2 = x1 + w * (ax * c + az * s);
    z2 = z1 + w * (az * c - ax * s);
  } else {
    // Other door types keep the far edge at its closed place, whatever the open amount.
    x2 = px + ax * hi;
    z2 = pz + az * hi;
  }
  const float head = heading(ctx, base);
  const float d1 = bearing(ctx, base, x1, z1, ex, ez, head);
  const float d2 = bearing(ctx, base, x2, z2, ex, ez, head);
  a = std::min(d1, d2);
  b = std::max(d1, d2);
}

uint32_t facing_check(PPCContext& ctx, uint8_t* base, uint32_t door, uint32_t mode) {
  // Something has already been found, so this door is neither measured nor recorded.
  if (Load32(base, kNearbyThingWord) != 0) return 1;
  float a, b;
  edge_angles(ctx, base, door, mode, a, b);
  const float low = ImageFloat(base, kWindowLow), high = ImageFloat(base, kConst45C8), k0 = zero(base);
  // A door whose two edges both lie inside the window passes without a look at its neighbours.
  bool found = low <= a && a <= high && low <= b && b <= high;
  if (!found) {
    uint32_t p = View<DoorRecord>(base, door).next;
    for (uint32_t steps = 0; p != 0 && p != door && steps < kDoorRingLimit; ++steps, p = View<DoorRecord>(base, p).next) {
      if (a < k0 && k0 <= b) break;
      float pa, pb;
      edge_angles(ctx, base, p, mode, pa, pb);
      // Stretches the span across the gap to a linked door on the other side of the heading. In
      // degrees, a door at 10 to 40 with a neighbour at -30 to -2 becomes -2 to 40 and is faced.
      // With a neighbour at -30 to 5 it becomes 5 to 40 and is not.
      if (a > k0 && a > pb) a = pb;
      if (b < k0 && pa > b) b = pa;
    }
    // The width test rejects a door behind the player: edges at -170 and 170 degrees enclose 0 but
    // are 340 apart.
    found = a < k0 && k0 < b && b - a < ImageFloat(base, kHalfTurn);
  }
  if (!found) return 1;
  Store32(base, kNearbyThingWord, View<ObjectRecord>(base, door).position);
  return 0;
}

bool point_in_pad(const uint8_t* base, uint32_t point, uint32_t pad, float margin) {
  const float ox = f(base, point) - f(base, pad), oy = f(base, point + 4) - f(base, pad + 4),
              oz = f(base, point + 8) - f(base, pad + 8);
  const float ux = f(base, pad + 12), uy = f(base, pad + 16), uz = f(base, pad + 20);
  const float lx = f(base, pad + 24), ly = f(base, pad + 28), lz = f(base, pad + 32);
  // The pad stores two axes; the third is their cross product. The point's offset is projected on
  // each and compared with that axis's range, widened by the margin at both ends: a range of -2 to
  // 2 with a margin of 0.5 accepts 2.4 and refuses 2.6.
  const float sx = uy * lz - uz * ly, sy = uz * lx - ux * lz, sz = ux * ly - uy * lx;
  const auto within = [&](float v, uint32_t lo, uint32_t hi) {
    return f(base, pad + lo) - margin <= v && v <= f(base, pad + hi) + margin;
  };
  return within(ox * sx + oy * sy + oz * sz, 44, 48) && within(ox * ux + oy * uy + oz * uz, 52, 56) &&
         within(ox * lx + oy * ly + oz * lz, 60, 64);
}

bool object_in_reach(PPCContext& ctx, uint8_t* base, uint32_t position) {
  const auto& pos = View<PositionRecord>(base, position);
  const uint32_t object = pos.owner;
  const auto& o = View<ObjectRecord>(base, object);
  const uint8_t kind = o.kind;
  const uint32_t flags = o.flags;
  if (!(kind == 5 || (flags & 0x00080000) != 0 || (o.state & 0x13) != 0)) return false;
  if ((pos.flags & kUsable) == 0) return false;
  // The shift by 2 gives -1 only for whole parts from -4 to -1, so with this flag a damage of -3
  // passes while 0 and -5 are refused.
  if ((o.flag_byte & 0x80) != 0 && (to_int(o.damage) >> 2) != -1) return false;
  if ((flags & kUsedUp) != 0) return false;
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  const Offset off = offset_from_body(base, object, body);
  const bool tall = kind == 40 && (flags & kTallObject) != 0;
  const float h = ImageFloat(base, tall ? kConst3F34 : kConstB7C);
  // This limit is compared with the squared distance, so it is itself a squared length.
  const float r = ImageFloat(base, tall ? kConst456C : kConst4564);
  const float limit = ImageFloat(base, tall ? kTallAngle : kConst3748);
  if (!(off.d2 < r && off.dy < h && off.dy > -h)) return false;
  const float angle = angle_of(ctx, base, off.dx, off.dz);
  const float full = ImageFloat(base, kFullTurnRadians);
  float diff = angle - heading(ctx, base);
  if (diff < zero(base)) diff += full;
  // Only the size of the angle matters here, so it is folded to between 0 and a half turn: 340
  // degrees becomes 20.
  if (diff > ImageFloat(base, kHalfTurn)) diff = full - diff;
  if (!(diff <= limit)) return false;
  if ((o.exclusion & kNeedsClearLine) != 0) {
    const auto& b = View<PositionRecord>(base, body);
    GuestFrame frame(ctx, 16);
    // The walk takes the address of a tile word and may change it, so it gets a copy and the
    // body's own record keeps its tile.
    Store32(base, frame.locals(), b.triangle);
    if (slots::CollisionWalkTilesPlain.Call(ctx, base, frame.locals(), static_cast<float>(b.x),
                                            static_cast<float>(b.z), static_cast<float>(pos.x), static_cast<float>(pos.z)) == 0) return false;
  }
  return true;
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(PlayerObjectRangeCheck, uint32_t position) {
  // Replaces whatever was found before, so of several objects in reach the last one checked stays.
  // The answer is 1 either way.
  if (object_in_reach(ctx, base, position)) Store32(base, kNearbyThingWord, position);
  return 1;
}

// Answers 0 only when the door has been recorded, and 1 in every other case.
TB_GUEST_SIGNED_FUNCTION(DoorRangeCheck, uint32_t position) {
  const auto& pos = View<PositionRecord>(base, position);
  const uint32_t door = pos.owner;
  const auto& d = View<DoorRecord>(base, door);
  if ((d.object.flags & kUsedUp) != 0 || !(d.full_open > zero(base)) || (pos.flags & kUsable) == 0) return 1u;
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  const Offset o = offset_from_body(base, door, body);
  const bool near = o.d2 < ImageFloat(base, kConst4564) && o.dy < ImageFloat(base, kConstB7C) &&
                    o.dy > ImageFloat(base, kDoorBelow);
  // A door whose origin is too far away can still be used from inside its pad, provided the door
  // and the body share a room.
  if (!near) {
    // Holds two room lists of 64 bytes each, the door's first and the body's after it.
    GuestFrame frame(ctx, 2 * 4 * 16);
    const uint32_t door_rooms = frame.locals(), body_rooms = door_rooms + 64;
    StageObjectsCallsUp().position_type_step.Call(ctx, base, position, door_rooms);
    StageObjectsCallsUp().position_type_step.Call(ctx, base, body, body_rooms);
    if (StageObjectsCallsUp().room_lists_intersect.Call(ctx, base, door_rooms, body_rooms) == 0) return 1u;
    if (slots::PointInBoundPad.Call(ctx, base, body + kPositionPoint, 0u, bound_pad(base, door),
                                    ImageFloat(base, kConstBD8)) == 0)
      return 1u;
  }
  uint32_t r = slots::DoorFacingCheck.Call(ctx, base, door, 0u);
  // The second axis is tried only for doors that carry the flag, and only after the first has
  // failed.
  if (r != 0 && (d.object.exclusion & kTrySideAxis) != 0) r = slots::DoorFacingCheck.Call(ctx, base, door, 1u);
  return r;
}

TB_GUEST_SIGNED_FUNCTION(DoorFacingCheck, uint32_t door, uint32_t mode) { return facing_check(ctx, base, door, mode); }

TB_GUEST_SIGNED_FUNCTION(DoorEdgeAngles, uint32_t door, uint32_t out_a, uint32_t out_b, uint32_t mode) {
  float a, b;
  edge_angles(ctx, base, door, mode, a, b);
  StoreF32(base, out_a, a);
  StoreF32(base, out_b, b);
}

TB_GUEST_SIGNED_FUNCTION(PointInBoundPad, uint32_t arg1, uint32_t, uint32_t arg3, double float1) {
  return point_in_pad(base, arg1, arg3, static_cast<float>(float1)) ? 1 : 0;
}
