// The stage's waypoint graph and routes as the walking actions read them:
// the waypoint near a point, whether a line crosses only open rooms, steps
// along a route, the go-to action's current point, the speed that matches
// the walk being played, and an aim angle split within an attack's limits.
#include "characters/characters.h"
#include "world_geometry/world_geometry.h"
#include "characters/ai_routine_calls.h"
#include "stage_objects/object_motion.h"
#include "stage_objects/setup_records.h"

using namespace tb;

namespace tb {
namespace {

// Walking code here works on two tables reached through kSetupSections: waypoints, whose first
// word is a pad number, and pads, which hold the actual positions. Lookups by triangle or point
// return a waypoint record's guest address, with 0 for none. For go-to walks,
// CharacterSetGoToWaypoint takes its point from CharacterWaypointTarget; for patrols,
// CharacterRoutePad takes its index from RouteStepIndex. The speed and aim routines stand apart
// and use the character's model and attack entry.
constexpr uint32_t kRoomStateBytes = 156;
constexpr uint32_t kRoomListCapacity = 20;
// Plain pad numbers are below 10000, so a waypoint list that runs longer has
// lost its end marker; the walks stop there instead of reading on.
constexpr int32_t kWaypointLimit = 10000;
constexpr uint32_t kSpeedScale = 0x82006F5C;

// Plain indexing with no range check: the number must name an existing pad.
uint32_t pad_record(const uint8_t* base, uint32_t pad_number) {
  return Load32(base, kSetupSections + 24) + kPadRecordSize * pad_number;
}

uint32_t waypoint_record(const uint8_t* base, uint32_t number) {
  return Load32(base, kSetupSections) + kWaypointRecordSize * number;
}

// The list ends at the first negative pad number, which is not counted.
int32_t waypoint_count(const uint8_t* base, uint32_t list) {
  int32_t n = 0;
  while (n < kWaypointLimit && static_cast<int32_t>(Load32(base, list + kWaypointRecordSize * n)) >= 0) ++n;
  return n;
}

// Ignores height and stays squared, so it serves for comparing distances, not as a length.
float distance_sq(const uint8_t* base, uint32_t waypoint, float px, float pz) {
  const uint32_t pad = pad_record(base, Load32(base, waypoint));
  const auto& pad_rec = View<StagePad>(base, pad);
  const float dx = pad_rec.position[0] - px, dz = pad_rec.position[2] - pz;
  return dx * dx + dz * dz;
}

struct MoveFactor {
  uint32_t animation, factor;
};
// Pairs an animation's address with the address of its travel value; CharacterAnimMoveSpeed
// searches it.
constexpr MoveFactor kMoveFactors[] = {
    {0x82C7BE84, 0x83062BD8}, {0x82C7BEE8, 0x83062BD4}, {0x82C7F60C, 0x83062BE4}, {0x82C7F5B4, 0x83062BE0},
    {0x82C8004C, 0x83062BDC}, {0x82C80368, 0x83062BEC}, {0x82C8030C, 0x83062BE8},
};

}  // namespace
}  // namespace tb

// Returns the first entry whose pad lies on the triangle, so where several do, the order of the
// list decides.
TB_GUEST_SIGNED_FUNCTION(FindWaypointForTriangle, uint32_t triangle) {
  const uint32_t list = Load32(base, kSetupSections);
  uint32_t result = 0;
  if (list == 0) return result;
  for (int32_t i = 0; i < kWaypointLimit; ++i) {
    const uint32_t entry = list + kWaypointRecordSize * static_cast<uint32_t>(i);
    const int32_t pad = static_cast<int32_t>(Load32(base, entry));
    if (pad < 0) return result;
    if (Load32(base, pad_record(base, static_cast<uint32_t>(pad)) + 40) == triangle) {
      return entry;
    }
  }
  return result;
}

// A yes-or-no form of the lookup, handed by guest address to FindNearestTileWhere as its
// condition.
TB_GUEST_SIGNED_FUNCTION(TriangleHasWaypoint, uint32_t arg1) {
  return slots::FindWaypointForTriangle.Call(ctx, base, arg1) != 0 ? 1 : 0;
}

// Takes the nearest tile that has a waypoint, searching from start, then looks at that waypoint's
// direct neighbours.
TB_GUEST_SIGNED_FUNCTION(FindWaypointNearPoint, uint32_t point, uint32_t start) {
  auto& point_v = View<Vec3>(base, point);
  const float px = point_v.x, pz = point_v.z;
  const uint32_t found = slots::FindNearestTileWhere.Call(ctx, base, start, slots::TriangleHasWaypoint.guest_address());
  const uint32_t w = found == 0 ? 0 : slots::FindWaypointForTriangle.Call(ctx, base, found);
  if (w == 0) return 0;
  const float d0 = distance_sq(base, w, px, pz);
  uint32_t result = w;
  // A missing neighbour list or a number past the end of the waypoint list
  // is a link that leads nowhere: it is passed over, and a list without its
  // end marker is read no further than the waypoints there are.
  const uint32_t neighbours = View<Waypoint>(base, w).neighbours;
  const int32_t count = neighbours == 0 ? 0 : waypoint_count(base, Load32(base, kSetupSections));
  for (int32_t k = 0; k < count; ++k) {
    const int32_t n = static_cast<int32_t>(Load32(base, neighbours + 4 * static_cast<uint32_t>(k)));
    if (n < 0) break;
    if (n >= count) continue;
    const uint32_t v = waypoint_record(base, static_cast<uint32_t>(n));
    // d0 stays the distance of the first waypoint, so the last listed neighbour closer than that
    // one is returned: with d0 100 and neighbours at 25 and then 64, it is the one at 64.
    if (d0 > distance_sq(base, v, px, pz)) result = v;
  }
  return result;
}

TB_GUEST_SIGNED_FUNCTION(CharacterRoomsOnLineOpen, uint32_t chr, uint32_t target, uint32_t target_triangle) {
  auto& target_v = View<Vec3>(base, target);
  auto& c = View<CharacterRecord>(base, chr);
  GuestFrame frame(ctx, 16 + 4 * kRoomListCapacity);
  const uint32_t word = frame.locals(), rooms = frame.locals() + 16;
  const uint32_t pos = c.position;
  auto& p = View<PositionRecord>(base, pos);
  // Filled in before the call because CollectPathRooms receives the target's triangle by address.
  Store32(base, word, target_triangle);
  const int32_t n = static_cast<int32_t>(slots::CollectPathRooms.Call(
      ctx, base, static_cast<uint32_t>(p.triangle), static_cast<float>(p.x), static_cast<float>(p.z), word,
      static_cast<float>(target_v.x), static_cast<float>(target_v.z), rooms, static_cast<int32_t>(kRoomListCapacity)));
  // A full list of 20 may have been cut short, so it counts as not open, just like an empty one.
  if (n < 1 || n >= static_cast<int32_t>(kRoomListCapacity)) return 0;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t room = Load32(base, rooms + 4 * static_cast<uint32_t>(i));
    // The first byte of a room's 156-byte state decides; room 3's is at offset 468. One nonzero
    // byte refuses the whole line.
    if (Load8(base, kRoomStateTable + kRoomStateBytes * room) != 0) return 0;
  }
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(CharacterWaypointTarget, uint32_t chr, uint32_t out, uint32_t word) {
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t i = c.go_to.route_index;
  const uint32_t node = c.go_to.route[i];
  // A zero entry is the end of the route, after which the character heads for the final target and
  // its room.
  if (node != 0) {
    const uint32_t pad = pad_record(base, Load32(base, node));
    auto& pad_rec = View<StagePad>(base, pad);
    for (uint32_t k = 0; k < 12; k += 4) Store32(base, out + k, Load32(base, pad + k));
    Store32(base, word, pad_rec.floor);
  } else {
    for (uint32_t k = 0; k < 3; ++k) StoreF32(base, out + 4 * k, c.go_to.final_target[k]);
    Store32(base, word, c.go_to.target_room);
  }
}

// Call it after route_index or the route changes: it copies the new point and resets the mode,
// attempts, detour and replan timer, so nothing carries over from the previous leg. The room word
// is needed by the callee but not kept.
TB_GUEST_SIGNED_FUNCTION(CharacterSetGoToWaypoint, uint32_t chr) {
  GuestFrame frame(ctx, 32);
  const uint32_t point = frame.locals(), word = frame.locals() + 16;
  slots::CharacterWaypointTarget.Call(ctx, base, chr, point, word);
  auto& c = View<CharacterRecord>(base, chr);
  for (uint32_t k = 0; k < 3; ++k) c.go_to.route_state.point[k] = LoadF32(base, point + 4 * k);
  c.go_to.route_state.mode = 0;
  c.go_to.route_state.attempts = 0;
  c.go_to.route_state.detour_set = 0;
  c.go_to.replan_timer = 0;
}

// Works out where n steps along the patrol would lead without moving the character: the index is
// returned and the direction written back through the pointer, and patrol itself is not changed.
TB_GUEST_SIGNED_FUNCTION(RouteStepIndex, uint32_t chr, uint32_t direction, int32_t n) {
  auto& c = View<CharacterRecord>(base, chr);
  const uint32_t route = c.patrol.path;
  const auto& r = View<CharacterRoute>(base, route);
  const uint32_t list = r.points;
  const bool circular = (r.flags & 1) != 0;
  const int32_t count = r.count;
  int32_t idx = static_cast<int32_t>(c.patrol.index);
  uint32_t dir = Load32(base, direction);
  // Negative n walks the other way, and the flipped direction is what gets stored at the end.
  if (n < 0) {
    n = -n;
    dir = dir == 0 ? 1 : 0;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (dir != 0) {
      ++idx;
      if (static_cast<int32_t>(Load32(base, list + 4 * static_cast<uint32_t>(idx))) < 0) {
        if (circular) {
          idx = 0;
        } else {
          dir = 0;
          // idx stands on the end mark here, so two back is the point before the last. With points
          // 0 to 3, stepping on from 3 reaches 4 and turns to 2; stepping back from 0 turns to 1.
          // A route that is not circular therefore needs at least two points.
          idx -= 2;
        }
      }
    } else if (--idx < 0) {
      if (circular) {
        idx = count - 1;
      } else {
        dir = 1;
        idx = 1;
      }
    }
  }
  Store32(base, direction, dir);
  return idx;
}

// Asking for zero steps yields the current index. The list entry there is a waypoint number, whose
// record holds the pad number, so two lookups lead to the pad.
TB_GUEST_SIGNED_FUNCTION(CharacterRoutePad, uint32_t chr) {
  GuestFrame frame(ctx, 16);
  const uint32_t direction = frame.locals();
  auto& c = View<CharacterRecord>(base, chr);
  Store32(base, direction, c.patrol.direction);
  const uint32_t idx = slots::RouteStepIndex.Call(ctx, base, chr, direction, 0);
  const uint32_t list = Load32(base, c.patrol.path);
  const uint32_t w = waypoint_record(base, Load32(base, list + 4 * idx));
  return pad_record(base, Load32(base, w));
}

TB_GUEST_SIGNED_FUNCTION(CharacterAnimMoveSpeed, uint32_t arg1) {
  const auto& model = View<CharacterRecord>(base, arg1).model.at(base);
  const uint32_t anim = model.anim;
  // Stands for any animation that is not in the table.
  uint32_t factor = kWalkCycleTravel;
  for (const MoveFactor& m : kMoveFactors) {
    if (m.animation == anim) {
      factor = m.factor;
      break;
    }
  }
  const float scaled = model.scale * LoadF32(base, factor);
  return scaled * ImageFloat(base, kSpeedScale);
}

TB_GUEST_SIGNED_FUNCTION(CharacterApplyAimAngle, uint32_t chr, uint32_t entry, uint32_t hand1, uint32_t hand0,
                         double float1) {
  auto& ch = View<CharacterRecord>(base, chr);
  const float a = static_cast<float>(float1);
  const float zero = ImageFloat(base, kConstA80);
  // Without an attack entry there are no limits: the angle passes unchanged, and excess and scaled
  // stay zero.
  float c = a, excess = zero, scaled = zero;
  if (entry != 0) {
    const auto& e = View<AttackAnimEntry>(base, entry);
    const float upper = e.pitch_max, lower = e.pitch_min;
    if (a > upper) {
      c = upper;
      // The part beyond the limit, with its sign. For limits -0.4 and 0.5, an angle of 0.8 gives c
      // 0.5 and excess 0.3, and -0.6 gives c -0.4 and excess -0.2.
      excess = a - upper;
    } else if (a < lower) {
      c = lower;
      excess = a - lower;
    }
    scaled = c * (c > zero ? e.pitch_scale_up : e.pitch_scale_down);
  }
  ch.aim_target[2] = excess;
  // Tested first, so it also covers both hands being 0. With one hand at 0 one target gets the
  // clamped angle and the other the scaled one; with both set, both get the clamped angle.
  if (hand0 == 0) {
    ch.aim_target[1] = scaled;
    ch.aim_target[0] = c;
  } else if (hand1 == 0) {
    ch.aim_target[1] = c;
    ch.aim_target[0] = scaled;
  } else {
    ch.aim_target[1] = c;
    ch.aim_target[0] = c;
  }
}
