// Moves of objects in motion: free flight through the rooms against the
// environment model and the placed things, and ground slides along the
// stage's collision lines.
#include <algorithm>
#include <cmath>

#include <rex/logging.h>

#include "world_records/world_records.h"
#include "core_matrix/matrix.h"
#include "render_models/render_models.h"
#include "stage_objects/object_motion.h"
#include "tb_pch/points.h"
#include "stage_objects/object_records.h"
#include "world_geometry/world_geometry.h"
#include "world_geometry/stage_accessors.h"
#include "world_geometry/stage_settings.h"
#include "image_constants.h"
#include "stage_objects/upper_calls.h"

using namespace tb;
using namespace tb::motion_detail;

namespace tb {
namespace {

// Moves one object a step toward a target point and reports whether something stopped it.
// ActiveObjectStepA handles flight: it cuts the segment back at the environment model, tests the
// rest against placed things, then refreshes the ground cell and rooms. ActiveObjectCollisionStep
// handles ground slides, trying the full move first and one shortened move if that is blocked.
// Both work on the object, position and motion records together. Scratch values live in a guest
// frame because the routines they call take guest addresses.
auto log() { return rex::GetLogger("objects"); }

// The swept circle of the wall test: its radius and centre (x, z).
struct SweptCircle {
  be<float> radius, x, z;
};

// Exact comparison without tolerance, so the smallest difference counts as a move.
bool same(Point3 a, Point3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// A normal of unit length, (0, 0, 1) when it has none.
Point3 unit_normal(const uint8_t* base, Point3 v) {
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  // The zero vector is caught first because its length would be a divisor below. A vector (3, 0,
  // 4) becomes (0.6, 0, 0.8).
  if (v.x == zero && v.y == zero && v.z == zero) return {v.x, v.y, one};
  const float s = one / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x * s, v.y * s, v.z * s};
}

// The flight step's frame: the working point, the rooms passed and the
// word list of rooms for the thing test.
struct FlightLocals {
  be<float> w[3];
  // The ray test fills q with the hit point in model units and v with the surface normal, not yet
  // of unit length.
  be<float> q[3], v[3];
  be<float> start[3], end[3];
  be<float> old[3];
  be<uint32_t> cell;
  be<uint32_t> count;
  // Ended by kNoRoom, and copied into the motion record when the step finishes.
  uint8_t rooms[8];
  // The one extra entry leaves space for the closing -1 when both the walked and the added rooms
  // fill their shares.
  be<int32_t> words[kFlightRoomCapacity + kFlightRoomExtra + 1];
};

class Flight {
 public:
  Flight(PPCContext& ctx, uint8_t* base, uint32_t at) : ctx_(ctx), base_(base), at_(at) {}
  FlightLocals& l() { return View<FlightLocals>(base_, at_); }
  // Turns a host pointer into a guest address by its offset in the frame, so it works just for
  // fields inside the locals.
  uint32_t addr(const void* field) {
    return at_ + static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(field) -
                                       reinterpret_cast<const uint8_t*>(&l()));
  }

  // Rooms along the segment into the room bytes and the word list.
  void room_walk(uint32_t motion, uint32_t to) {
    l().count = 0;
    // The walk starts at l().old, which must be stored beforehand, and uses the rooms remembered
    // from the previous step.
    slots::TraceRoomsAlongSegment.Call(ctx_, base_, addr(l().old), to,
                                       motion + static_cast<uint32_t>(offsetof(MotionRecord, rooms)), addr(l().rooms), addr(l().words), addr(&l().count), kFlightRoomCapacity);
    uint32_t n = l().count.get();
    // The reported count can exceed the capacity; clamping it keeps the rooms appended next inside
    // the word list.
    if (n > kFlightRoomCapacity) {
      log()->debug("OBJ: {} (guest text 0x{:08X})", kFlightRoomCapacity, kFlightRoomsText);
      n = kFlightRoomCapacity;
    }
    n += slots::AppendProgramRooms.Call(ctx_, base_, addr(&l().words[n]), kFlightRoomExtra);
    l().count = n;
    l().words[std::min<uint32_t>(n, kFlightRoomCapacity + kFlightRoomExtra)] = -1;
  }

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t at_;
};

// Leaves p.x and p.z alone on purpose for the caller: they still mark the last point matching
// p.triangle, where the ground walk starts.
void move_object(uint8_t* base, uint32_t object, PositionRecord& p, Point3 w) {
  auto& obj = View<ObjectRecord>(base, object);
  obj.place[0] = w.x;
  obj.place[2] = w.z;
  p.y = w.y;
  obj.place[1] = w.y;
}

}  // namespace
}  // namespace tb

// The target, hit and normal arguments are guest addresses of three floats. A target equal to the
// current place returns 1 at once, with hit and normal untouched.
TB_GUEST_SIGNED_FUNCTION(ActiveObjectStepA, uint32_t object, uint32_t target, uint32_t hit, uint32_t normal,
                         uint32_t keep_word, uint32_t no_move_word) {
  auto& obj = View<ObjectRecord>(base, object);
  const bool keep = keep_word != 0, no_move = no_move_word != 0;
  const uint32_t position = obj.position, motion = obj.linked;
  auto& p = View<PositionRecord>(base, position);
  auto& m = View<MotionRecord>(base, motion);
  Store32(base, kModelHitFound, 0);
  const Point3 old = LoadPoint3(base, object + 88);
  Point3 w = LoadPoint3(base, target);
  if (same(w, old)) {
    return 1u;
  }
  GuestFrame frame(ctx, sizeof(FlightLocals), 10);
  Flight f(ctx, base, frame.locals());
  auto& l = f.l();
  l.cell = p.triangle.get();
  StorePoint3(base, f.addr(l.old), old);
  StorePoint3(base, f.addr(l.w), w);
  // Unwalked rooms read as none.
  l.rooms[0] = kNoRoom;
  // If no room walk follows, the thing test gets a list that is already ended.
  l.words[0] = -1;
  if ((obj.state & kObjectInFlightState) != 0 && (m.flags.get() & kMotionFlight) != 0)
    f.room_walk(motion, f.addr(l.w));

  uint32_t result = 1;
  bool environment_hit = false;
  const uint32_t environment =
      slots::StageModelForMode.Call(ctx, base, Load8(base, kGraphicsMode));
  if (environment != 0) {
    // s converts model units to stage units and k does the reverse. If s were 4, a coordinate of 8
    // would be tested as 2, and a hit at 2.5 would come back as 10.
    const float s = static_cast<float>(slots::CurrentStageRatio.Call(ctx, base)) * ImageFloat(base, kConstF40);
    const float k = ImageFloat(base, kConstAD8) / s;
    StorePoint3(base, f.addr(l.start), {old.x * k, old.y * k, old.z * k});
    StorePoint3(base, f.addr(l.end), {w.x * k, w.y * k, w.z * k});
    // No second point, part or attribute is asked for: a word left unset
    // would be taken for an address to store the attribute at.
    const uint32_t r = slots::RayTestModelSegment.Call(ctx, base, environment, f.addr(l.start), f.addr(l.end), k,
                                                       f.addr(l.q), f.addr(l.v), 0u, 0u, 0u);
    // The answer is in the low byte; the upper bits are masked off.
    if ((r & 0xFF) != 0) {
      const Point3 q = LoadPoint3(base, f.addr(l.q));
      Point3 h{q.x * s, q.y * s, q.z * s};
      environment_hit = true;
      result = 0;
      StorePoint3(base, normal, unit_normal(base, LoadPoint3(base, f.addr(l.v))));
      const Point3 d{w.x - old.x, w.y - old.y, w.z - old.z};
      const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      const float clearance = ImageFloat(base, kConst368C);
      // Backs the hit point off the surface along the move. With a clearance of 2 and a move of
      // 10, back is 0.2, which is 2 units. Moves no longer than the clearance use a fixed
      // fraction, which also avoids dividing by a tiny length.
      const float back = len > clearance ? clearance / len : ImageFloat(base, kImageHalf);
      h = {h.x - back * d.x, h.y - back * d.y, h.z - back * d.z};
      StorePoint3(base, hit, h);
      // The thing test below then covers the part of the move before the surface, not what lies
      // behind it.
      w = h;
      StorePoint3(base, f.addr(l.w), w);
    }
  }

  const uint32_t thing = slots::SegmentVersusThings.Call(ctx, base, position, f.addr(l.old), f.addr(l.w),
                                                         kMotionKindMask, hit, normal, f.addr(l.words));
  if (thing == 0) {
    if (!environment_hit) {
      move_object(base, object, p, w);
    } else if (keep) {
      // With keep set, the object stays where it was and 2 tells the caller so; hit still holds
      // the point it would have reached.
      result = 2;
      if (no_move) {
        return result;
      }
      f.room_walk(motion, hit);
    } else {
      if (no_move) {
        return 0u;
      }
      f.room_walk(motion, f.addr(l.w));
      move_object(base, object, p, w);
    }
  } else if (no_move) {
    if (environment_hit) {
      return 0u;
    }
  } else {
    // A thing stops the horizontal move but not the vertical one. The record's x and z need no
    // write because they still hold the old values.
    w.x = old.x;
    w.z = old.z;
    StorePoint3(base, f.addr(l.w), w);
    f.room_walk(motion, f.addr(l.w));
    result = keep ? 2 : 0;
    p.y = w.y;
    obj.place[1] = w.y;
  }

  // Ground cell under the new place; off the mesh it is searched by room.
  const float ox = obj.place[0], oz = obj.place[2];
  if ((m.flags.get() & kMotionOffMesh) == 0) {
    // Walks from the last matching cell and point to the new place. The triangle, x and z are then
    // replaced together, so they stay consistent.
    l.cell = p.triangle.get();
    const uint32_t reached = slots::CollisionWalkTilesPlain.Call(ctx, base, f.addr(&l.cell), static_cast<float>(p.x),
                                                                 static_cast<float>(p.z), ox, oz);
    if (reached == 1 && l.cell.get() != 0) {
      p.triangle = l.cell.get();
      p.x = ox;
      p.z = oz;
    } else {
      // Marked in both records; the search below then runs in this same call.
      m.flags = m.flags.get() | kMotionOffMesh;
      p.flags |= kMotionOffMesh;
    }
  }
  if ((m.flags.get() & kMotionOffMesh) != 0) {
    // If no floor is found, the position keeps its last good cell and the flag stays set, so the
    // next step that gets here searches again.
    const uint32_t cell = slots::FindFloorTileBelowPoint.Call(ctx, base, object + 88, f.addr(l.rooms), 0u);
    if (cell != 0) {
      p.triangle = cell;
      p.x = ox;
      p.z = oz;
      m.flags = m.flags.get() & ~kMotionOffMesh;
      p.flags &= static_cast<uint8_t>(~kMotionOffMesh);
    }
  }
  // The end mark may land at index kMaxThingRooms, so the motion record needs one entry more than
  // that. The next flight step starts its trace from this list.
  unsigned n = 0;
  for (; n < kMaxThingRooms && l.rooms[n] != kNoRoom; ++n) m.rooms[n] = l.rooms[n];
  m.rooms[n] = kNoRoom;
  return result;
}

// Returns 1 after a full move, and also when the target equals the position or the object is not
// in flight. A blocked move returns 0 and is the case in which contact and normal are written.
TB_GUEST_SIGNED_FUNCTION(ActiveObjectCollisionStep, uint32_t object, uint32_t target, uint32_t contact,
                         uint32_t normal) {
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t position = obj.position;
  auto& p = View<PositionRecord>(base, position);
  const float radius = ImageFloat(base, obj.kind == 4 ? kConstB84 : kConstB88);
  Store32(base, kModelHitFound, 0);
  const Point3 t = LoadPoint3(base, target);
  const Point3 at{p.x, p.y, p.z};
  const uint32_t state = obj.state;
  if (same(t, at) || (state & kObjectInFlightState) == 0) {
    return 1u;
  }
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  GuestFrame frame(ctx, 64, 10);
  const uint32_t cell = frame.locals(), a = cell + 16, b = cell + 32, circle = cell + 48;
  Store32(base, cell, p.triangle.get());
  const float ground = static_cast<float>(slots::TileFloorHeight.Call(ctx, base, p.triangle.get(), at.x, at.z));
  float hi = zero, lo = one;
  if ((View<MotionRecord>(base, obj.linked).flags.get() & kMotionBandFromMove) != 0) {
    // The band is measured from the floor at the start. With a floor at 10 and a move from 12 to
    // 15, hi is 5 and lo is 2.
    hi = std::max(at.y, t.y) - ground;
    lo = std::min(at.y, t.y) - ground;
  }
  // Cleared before the tests so that the result read after a blocked move belongs to this attempt.
  TB_CALL(ClearCollisionResult);
  // LineTest works on the cell word, and PlaceTest then checks the circle from the cell it left. A
  // negative answer means the place is accepted.
  if (LineTest(ctx, base, cell, at.x, at.z, t.x, t.z, hi, lo) != 0 && Load32(base, cell) != 0 &&
      PlaceTest(ctx, base, cell, t.x, t.z, radius, hi, lo) < 0) {
    obj.place[0] = t.x;
    obj.place[2] = t.z;
    p.x = t.x;
    p.z = t.z;
    p.y = t.y;
    p.triangle = Load32(base, cell);
    obj.place[1] = t.y;
    return 1u;
  }
  // Blocked: the wall's normal, the contact point and the slide along it.
  StorePoint3(base, a, {zero, zero, zero});
  StorePoint3(base, b, {zero, zero, zero});
  slots::GetCollisionResult.Call(ctx, base, a, b);
  const Point3 ea = LoadPoint3(base, a), eb = LoadPoint3(base, b);
  // Perpendicular to the wall in the ground plane: ends (0, 0) and (4, 0) in x and z give (0, 0,
  // -4), scaled to (0, 0, -1). Coinciding ends fall back to the z axis.
  Point3 n{eb.z - ea.z, zero, ea.x - eb.x};
  if (n.x == zero && n.z == zero) {
    n.z = one;
  } else {
    const float s = one / std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    n = {n.x * s, n.y * s, n.z * s};
  }
  StorePoint3(base, normal, n);
  const Point3 d{t.x - at.x, t.y - at.y, t.z - at.z};
  // This space holds the move just for the crossing call; the swept circle overwrites it next, so
  // the order matters.
  StorePoint3(base, circle, d);
  StageObjectsCallsUp().last_hit_wall_crossing.Call(ctx, base, position + 12, circle, contact);
  // The sweep's circle and the wall's ends and the move, each (x, z).
  auto& sweep = View<SweptCircle>(base, circle);
  sweep.radius = radius;
  sweep.x = at.x;
  sweep.z = at.z;
  // Repacks the wall ends from (x, y, z) to (x, z) in place; x is already in position.
  View<OutlinePoint>(base, a).z = ea.z;
  View<OutlinePoint>(base, b).z = eb.z;
  // Uses the gap between the cell word and the first wall end, so neither is disturbed.
  const uint32_t move = cell + 4;
  auto& step = View<OutlinePoint>(base, move);
  step.x = d.x;
  step.z = d.z;
  const float fraction = slots::SweptCircleWallTest.Call(ctx, base, circle, a, b, move);
  const float slide = ImageFloat(base, kSlideFraction);
  // Stops short of the contact by the slide factor. With a fraction of 0.5, a factor of 0.9 and a
  // move of 10, the object would advance 4.5.
  const float sx = std::fma(fraction * d.x, slide, at.x), sz = std::fma(fraction * d.z, slide, at.z);
  // The first line test may have changed the cell, so the second attempt starts again from the
  // object's own.
  Store32(base, cell, p.triangle.get());
  if (LineTest(ctx, base, cell, at.x, at.z, sx, sz, hi, lo) != 0 && Load32(base, cell) != 0 &&
      PlaceTest(ctx, base, cell, sx, sz, radius, hi, lo) < 0) {
    obj.place[0] = sx;
    obj.place[2] = sz;
    p.x = sx;
    p.z = sz;
    p.triangle = Load32(base, cell);
  }
  // The height follows the target even when the shortened move is refused and x, z and the cell
  // stay unchanged.
  p.y = t.y;
  obj.place[1] = t.y;
  return 0u;
}
