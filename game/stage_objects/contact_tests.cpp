// Contact of a moved thing with its neighbours: outlines that overlap and
// upright circles that reach an outline's edge. A door that touches a
// character marks the character.
#include <cmath>

#include "world_geometry/placed_thing_routines.h"
#include "world_records/world_records.h"
#include "stage_objects/object_motion.h"
#include "stage_objects/object_records.h"
#include "stage_objects/query_records.h"
#include "world_geometry/world_geometry.h"
#include "stage_objects/upper_calls.h"
#include "world_geometry/upper_calls.h"

using namespace tb;

namespace tb {
namespace {

// An owner is passed over only when both bits are set; either one alone still lets the contact
// count.
constexpr uint32_t kPassedOverA = 0x400, kPassedOverB = 0x20000000;  // owner word +20
constexpr uint16_t kTouchedByDoor = 0x1000;                           // character word +18
constexpr uint8_t kDoorIgnoredKindA = 40, kDoorIgnoredKindB = 43;

// Host copy of a collision answer. The outline is a guest address of count points of 8 bytes each,
// and top and bottom mean something only when count is above 0.
struct Shape {
  uint32_t outline;
  int32_t count;
  float top, bottom;
};
Shape shape_of(PPCContext& ctx, uint8_t* base, uint32_t position, uint32_t scratch) {
  auto& answer = View<CollisionAnswer>(base, scratch);
  // Cleared first so that a query which writes nothing reads as a thing without an outline, not as
  // leftovers in the scratch words.
  answer.outline = 0;
  answer.count = 0;
  WorldGeometryCallsUp().position_collision_data.Call(ctx, base, position, scratch, scratch + 4, scratch + 8,
                                                      scratch + 12);
  return {answer.outline, answer.count, answer.top, answer.bottom};
}

}  // namespace
}  // namespace tb

// Returns 1 when nothing is in the way and 0 at the first contact, so neighbours later in the list
// are then neither tested nor marked.
TB_GUEST_SIGNED_FUNCTION(ActiveObjectContactStep, uint32_t self) {
  GuestFrame frame(ctx, 96);
  // The 96 bytes split into 16 for each of the two shapes, 48 for the rooms and 16 for the ground
  // values.
  const uint32_t mine = frame.locals(), theirs = mine + 16, rooms = mine + 32, values = mine + 80;
  const Shape s = shape_of(ctx, base, self, mine);
  if (s.count <= 0) {
    return 1;
  }
  const uint8_t self_type = View<PositionRecord>(base, self).type;
  StageObjectsCallsUp().position_type_step.Call(ctx, base, self, rooms);
  WorldGeometryCallsUp().room_visibility_query.Call(ctx, base, rooms);
  // The list holds signed 16-bit position indices and ends at the first negative one.
  for (uint32_t e = Load32(base, kRoomQueryListWord);; e += 2) {
    const int16_t index = static_cast<int16_t>(Load16(base, e));
    if (index < 0) break;
    const uint32_t other = PositionAddress(index);
    if (other == self) continue;
    const auto& r = View<PositionRecord>(base, other);
    const uint32_t owner = r.owner.get();
    auto& own = View<ObjectRecord>(base, owner);
    bool contact = false;
    if (r.type == kThingPlayerBody || r.type == kThingCharacter) {
      if (owner != 0) {
        const uint32_t w = own.model;
        if ((w & kPassedOverA) != 0 && (w & kPassedOverB) != 0) continue;
      }
      StageObjectsCallsUp().position_ground_value.Call(ctx, base, other, values, values + 4, values + 8);
      StageObjectsCallsUp().position_base_height.Call(ctx, base, other);
      // The height comes back in f1, so it has to be read before another guest call can replace
      // it.
      const float height = static_cast<float>(ctx.f1.f64);
      const auto& ground = View<GroundAnswer>(base, values);
      const float radius = ground.radius;
      // The ground values are relative to the base height: a top of 18 over a base of 100 becomes
      // 118. Heights that merely meet still go on to the outline tests.
      const float high = ground.top + height, low = ground.bottom + height;
      if (low > s.top || s.bottom > high) continue;
      // The centre is tried first because the edge test sees only edges: a small circle in the
      // middle of a large outline touches none of them.
      contact = slots::PositionRangeScan.Call(ctx, base, other + 12, s.outline, static_cast<uint32_t>(s.count)) != 0;
      if (!contact) {
        contact = slots::CircleTouchesOutline.Call(ctx, base, other + 12, 0u, s.outline, static_cast<int32_t>(s.count),
                                                   radius) != 0;
      }
    } else if (IsObjectThing(r.type)) {
      // These exceptions hold only while a door is moving; another kind of object is still tested
      // against doors.
      if (self_type == kThingDoor) {
        const uint8_t kind = own.kind;
        if (r.type == kThingDoor || kind == kDoorIgnoredKindA || kind == kDoorIgnoredKindB) continue;
      }
      const Shape o = shape_of(ctx, base, other, theirs);
      if (o.count <= 0 || s.top < o.bottom || o.top < s.bottom) continue;
      contact = slots::OutlinesOverlap.Call(ctx, base, o.outline, static_cast<uint32_t>(o.count), s.outline,
                                            static_cast<uint32_t>(s.count)) != 0;
    }
    if (!contact) continue;
    // A player body blocks the door as well but gets no mark. The bit is or-ed in, so the rest of
    // the word is kept.
    if (r.type == kThingCharacter && self_type == kThingDoor)
      Store16(base, owner + 18, static_cast<uint16_t>(Load16(base, owner + 18) | kTouchedByDoor));
    return 0;
  }
  return 1;
}

// Looks for a corner of either outline inside the other, then for an edge that separates the two.
TB_GUEST_SIGNED_FUNCTION(OutlinesOverlap, uint32_t a, uint32_t na, uint32_t b, uint32_t nb) {
  GuestFrame frame(ctx, 16);
  const uint32_t point = frame.locals();
  auto& p = View<Vec3>(base, point);
  const auto any_inside = [&](uint32_t from, uint32_t n, uint32_t into, uint32_t n_into) {
    // The signed comparison makes a negative count run no passes.
    for (uint32_t i = 0; static_cast<int32_t>(i) < static_cast<int32_t>(n); ++i) {
      const auto& corner = View<OutlinePoint>(base, from + 8 * i);
      p.x = corner.x;
      p.y = ImageFloat(base, kConstA80);
      p.z = corner.z;
      if (slots::PositionRangeScan.Call(ctx, base, point, into, n_into) != 0) return true;
    }
    return false;
  };
  // Both directions are needed: when one outline lies wholly inside the other, only the inner
  // one's corners are found inside.
  if (any_inside(a, na, b, nb) || any_inside(b, nb, a, na)) {
    return 1;
  }
  // Two bars crossed like a plus sign have no corner inside each other and are settled here. The
  // edges of both outlines must be tried, since the separating one may belong to either.
  if (slots::SeparatingEdgeTest.Call(ctx, base, a, na, b, nb) != 0) {
    return 0;
  }
  return slots::SeparatingEdgeTest.Call(ctx, base, b, nb, a, na) == 0;
}

// Tells only whether the circle reaches an edge, so a centre deep inside the outline gives 0 and
// the caller must test for that itself. The second argument is not read.
TB_GUEST_SIGNED_FUNCTION(CircleTouchesOutline, uint32_t centre, uint32_t, uint32_t outline, int32_t n, float r) {
  const auto& c = View<Vec3>(base, centre);
  const float cx = c.x, cz = c.z;
  for (int32_t i = 0; i < n; ++i) {
    // The remainder closes the outline: with n = 4, the last edge runs from point 3 to point 0.
    const uint32_t p = outline + 8u * static_cast<uint32_t>(i), q = outline + 8u * static_cast<uint32_t>((i + 1) % n);
    const auto &pp = View<OutlinePoint>(base, p), &qq = View<OutlinePoint>(base, q);
    const float px = pp.x, pz = pp.z, qx = qq.x, qz = qq.z;
    const float d = std::fabs(static_cast<float>(slots::SignedDistanceToLine.Call(ctx, base, px, pz, qx, qz, cx, cz)));
    // This distance is to the endless line, so passing it is not yet a contact. For an edge from
    // (0, 0) to (10, 0), a centre at (12, 1) and r = 1.5, the line is 1 away, but the nearer end
    // is about 2.24 away and the projection falls outside.
    if (!(r > d)) continue;
    if (r > static_cast<float>(slots::Distance2D.Call(ctx, base, cx, cz, px, pz)) ||
        r > static_cast<float>(slots::Distance2D.Call(ctx, base, cx, cz, qx, qz))) {
      return 1;
    }
    if (slots::ProjectionInsideSegment.Call(ctx, base, px, pz, qx, qz, cx, cz) != 0) return 1;
  }
  return 0;
}
