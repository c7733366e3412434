// Where the current player may stand and how a blocked move is resolved:
// the move probe, the straight try, up to a wall, along it and around its
// end, and the move with collision that runs them.
#include "player_control/player_moves.h"

#include <cmath>

#include "active_objects/active_objects.h"
#include "character_models/character_models.h"
#include "active_objects/room_lists.h"
#include "active_objects/position_queries.h"
#include "core_matrix/matrix.h"
#include "core_random/core_random.h"
#include "core_vector/vector.h"
#include "player_control/pad_control.h"
#include "player_control/player_control.h"
#include "players/player_record.h"
#include "players/record_accessors.h"
#include "player_control/player_support_calls.h"
#include "player_control/player_angles.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "stage_objects/object_records.h"
#include "stage_objects/objectives.h"
#include "world_records/world_records.h"
#include "character_models/animated_model.h"
#include "characters/frame_update.h"
#include "unplaced_zero.h"

using namespace tb;
namespace {

constexpr uint8_t kPositionKindObject = 1;
// Bounds the floor walk, so a player off the linked triangles costs a fixed amount of work per
// move.
constexpr uint32_t kFloorWalkSteps = 5;

struct Point {
  float x, y, z;
};

Point read_point(const uint8_t* base, uint32_t address) {
  const auto& v = View<Vec3>(base, address);
  return {v.x, v.y, v.z};
}
void write_point(uint8_t* base, uint32_t address, const Point& p) {
  auto& v = View<Vec3>(base, address);
  v.x = p.x;
  v.y = p.y;
  v.z = p.z;
}

PlayerRecord& current(uint8_t* base) { return CurrentPlayerRecord(base); }

// The triangle and the position change together, so the record does not pair a new place with an
// old floor. The height, position[1], is left alone.
void commit(uint8_t* base, uint32_t triangle, float x, float z) {
  PlayerRecord& p = current(base);
  p.floor_triangle = triangle;
  p.position[0] = x;
  p.position[2] = z;
}

// Probes `target` (x, z) at the player's height; commits it when clear.
bool probe_and_commit(PPCContext& ctx, uint8_t* base, float x, float z) {
  GuestFrame frame(ctx, 16);
  const uint32_t point = frame.locals(), triangle = point + 12;
  write_point(base, point, {x, current(base).position[1], z});
  // A zero answer returns before anything is stored, so a refused step leaves the player where it
  // was.
  if (CallGuest(ctx, base, slots::PlayerMoveProbe, {point, triangle}) == 0) return false;
  commit(base, Load32(base, triangle), x, z);
  return true;
}

float unit(const uint8_t* base) { return ImageFloat(base, kPadUnit); }

float sqrt_single(float v) { return std::sqrt(v); }

}  // namespace

// Answers 1 and writes the floor triangle to the second argument when the target is clear, or 0
// when it is blocked. The tests run in sequence, and a later one is skipped once an earlier one
// has blocked the move. The player's position is not changed here; that is left to the caller.
TB_GUEST_FUNCTION(PlayerMoveProbe) {
  const uint32_t target = ctx.r3.u32, out = ctx.r4.u32;
  if (Load32(base, kAltControlMode) == 1 && Load32(base, kAltControlSubMode) != 0) {
    // The probe takes the word it fills third; the line test gets it too.
    ctx.r5.u64 = out;
    // The target and the out address are still in r3 and r4 from the caller, so only r5 and f1
    // need setting. The answer of the pose probe is returned as this routine's own.
    ctx.f1.f64 = LoadF32(base, kAltControlValue);
    TB_CALL(PlayerBodyPoseProbe);
    return;
  }
  const uint32_t player = CurrentPlayerAddress(base);
  auto p = [&]() -> PlayerRecord& { return View<PlayerRecord>(base, player); };
  GuestFrame frame(ctx, 16, 10);
  const uint32_t triangle = frame.locals(), result = triangle + 4;
  // The tests get the address of this working copy, so the player's own floor triangle stays as it
  // was until a caller commits the result.
  Store32(base, triangle, p().floor_triangle);
  Store32(base, result, 0);
  Store32(base, result + 4, 0);
  const uint32_t mask = Load32(base, kProbeKindSwitch) != 0 ? 31 : 0;
  const Point t = read_point(base, target);
  const float radius = p().collision_radius;
  const float height = p().head_height + p().head_height_2 + p().dip_offset + ImageFloat(base, kHeightLead);
  const float span = ImageFloat(base, kTestSpan);
  // The base is set so that base plus span comes out at the player's full height: a height of 170
  // with a span of 150 tests from 20.
  const float test_base = height - span;
  const uint32_t body = p().body_object.get();

  if (const uint32_t object = Load32(base, kAltControlObject); object != 0)
    slots::SetPositionEnabled.Call(ctx, base, object, 0u);
  // The player's own body is switched off so that the tests do not report it as an obstacle. Any
  // new exit added below must still switch it on again.
  slots::SetPositionEnabled.Call(ctx, base, body, 0u);

  const int32_t query =
      static_cast<int32_t>(slots::PlayerMoveCollisionQuery.Call(ctx, base, triangle, t.x, t.z, radius, result));
  // PlayerMoveWithCollision sets headroom to 2 before it probes; one probe that fills the first
  // result word brings it down to 0.
  if (Load32(base, result) != 0) p().headroom = 0;

  bool blocked = false;
  // The two tests report in opposite ways: the line test gives 0 when something is in the way,
  // while the disc test gives a value of 0 or more for a hit and a negative one for none.
  blocked = slots::CollisionLineTest.Call(ctx, base, triangle, static_cast<float>(p().position[0]),
                                          static_cast<float>(p().position[2]), t.x, t.z, test_base,
                                          span, ImageFloat(base, kRampStartValue), unit(base), mask) == 0;
  if (!blocked) {
    blocked = static_cast<int32_t>(
                  slots::CollisionDiscTest.Call(ctx, base, triangle, t.x, t.z, radius, test_base, span, mask)) >= 0;
  }
  if (Load32(base, kHeightMarker) == 0 || Load32(base, kProbeLift) == 0)
    NoteUnplacedZero(kHeightMarker, "kHeightMarker, kProbeLift",
                     "the move probe takes every head height as set and tests the things about at the feet");
  // The earlier query blocks the move only while the head height differs from the marker value; at
  // the marker its answer is ignored.
  if (!blocked) blocked = p().head_height != ImageFloat(base, kHeightMarker) && query >= 0;
  // The last probe runs only when the query left the second result word at 0.
  if (!blocked && Load32(base, result + 4) == 0) {
    blocked = static_cast<int32_t>(slots::PlayerMoveCollisionProbe.Call(ctx, base, triangle, t.x, t.z, radius,
                                                                        p().position[1] + ImageFloat(base, kProbeLift))) >= 0;
  }

  uint32_t answer = 1;
  if (!blocked) {
    Store32(base, out, Load32(base, triangle));
  } else {
    answer = 0;
    // A drivable object bumped into becomes the contact object.
    const uint32_t thing = Load32(base, kCollisionHitThing);
    // An object is taken up only while no contact record is held, so a second object cannot
    // replace one already in contact. PlayerMoveWithCollision reads this word before it probes, so
    // the contact is handled from the next move on.
    if (Load32(base, kAltControlRecord) == 0 && thing != 0 && Load8(base, thing) == kPositionKindObject &&
        View<ObjectRecord>(base, View<PositionRecord>(base, thing).owner).kind == kAltControlObjectType)
      Store32(base, kAltControlObject, thing);
  }
  slots::SetPositionEnabled.Call(ctx, base, body, 1u);
  if (const uint32_t object = Load32(base, kAltControlObject); object != 0)
    slots::SetPositionEnabled.Call(ctx, base, object, 1u);
  ctx.r3.u64 = answer;
}

// Returns 1 when the player was brought up to the wall, 0 when that step was stopped by a
// different wall, whose ends are then in next_a and next_b, and -1 when the same wall stopped it
// again. The caller takes 0 to mean a corner.
TB_GUEST_SIGNED_FUNCTION(PlayerMoveToWall, uint32_t target, uint32_t wall_a, uint32_t wall_b, uint32_t next_a,
                         uint32_t next_b) {
  const PlayerRecord& p = current(base);
  const Point t = read_point(base, target), a = read_point(base, wall_a), b = read_point(base, wall_b);
  const float px = p.position[0], pz = p.position[2];
  const float mx = t.x - px, mz = t.z - pz;
  // The circle (radius, x, z), then the wall's ends and the move as (x, z) pairs.
  GuestFrame frame(ctx, 40);
  const uint32_t circle = frame.locals(), wall = circle + 16, move = wall + 16;
  StoreF32(base, circle, p.collision_radius);
  StoreF32(base, circle + 4, px);
  StoreF32(base, circle + 8, pz);
  const float pairs[6] = {a.x, a.z, b.x, b.z, mx, mz};
  for (uint32_t k = 0; k < 6; ++k) StoreF32(base, wall + 4 * k, pairs[k]);
  const float f = slots::SweptCircleWallTest.Call(ctx, base, circle, wall, wall + 8, move);
  const float approach = ImageFloat(base, kApproachFactor);
  if (approach == 0.0f)
    NoteUnplacedZero(kApproachFactor, "kApproachFactor",
                     "a blocked move does not bring the player up to the wall: the slides along it still run");
  // The sweep result scales the move, and the approach factor shortens it further to keep a gap.
  // With a move of 10 along x, a sweep result of 0.5 and a factor of 0.9, the player advances 4.5.
  const float nx = std::fma(mx * f, approach, px), nz = std::fma(mz * f, approach, pz);
  if (probe_and_commit(ctx, base, nx, nz)) {
    return 1;
  }
  // This has to follow the failed probe, since the result wanted is that of the shortened step and
  // not of the first try.
  slots::GetCollisionResult.Call(ctx, base, next_a, next_b);
  const Point na = read_point(base, next_a), nb = read_point(base, next_b);
  // The ends are compared exactly and in order, so the same wall reported with its ends swapped
  // counts as a different one.
  const bool same = na.x == a.x && na.y == a.y && na.z == a.z && nb.x == b.x && nb.y == b.y && nb.z == b.z;
  return same ? static_cast<uint64_t>(-1) : 0;
}

// Keeps only the part of the move that runs along the wall. For a wall direction of (3, 4) and a
// move of (10, 0), the unit direction is (0.6, 0.8), the dot product is 6 and the step is (3.6,
// 4.8). Returns 1 when moved, 0 when the probe refuses, and -1 when the wall has no length.
TB_GUEST_SIGNED_FUNCTION(PlayerSlideAlongWall, uint32_t point, uint32_t wall_a, uint32_t wall_b) {
  const Point t = read_point(base, point), a = read_point(base, wall_a), b = read_point(base, wall_b);
  // Ends that differ only in y also stop here, because the length below uses x and z alone and
  // would be a zero divisor.
  if (a.x == b.x && a.z == b.z) {
    return static_cast<uint64_t>(-1);
  }
  const PlayerRecord& p = current(base);
  const float px = p.position[0], pz = p.position[2];
  float ux = b.x - a.x, uz = b.z - a.z;
  const float scale = unit(base) / sqrt_single(std::fma(ux, ux, uz * uz));
  ux = ux * scale;
  uz = uz * scale;
  // The sign of the product carries the direction, so it does not matter which end of the wall
  // comes first.
  const float s = std::fma(ux, t.x - px, uz * (t.z - pz));
  return probe_and_commit(ctx, base, std::fma(ux, s, px), std::fma(uz, s, pz)) ? 1 : 0;
}

// Handles a target that lies within the player's radius of a wall end, by moving at right angles
// to the line from the player to that end. Returns 0 when neither end is that near or the step is
// blocked.
TB_GUEST_SIGNED_FUNCTION(PlayerSlideAroundCorner, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  const Point t = read_point(base, arg1), a = read_point(base, arg2), b = read_point(base, arg3);
  const PlayerRecord& p = current(base);
  const float radius = p.collision_radius;
  const float r2 = radius * radius;
  auto within = [&](const Point& c) {
    const float dx = c.x - t.x, dz = c.z - t.z;
    // A distance of exactly the radius counts as within.
    return !(std::fma(dx, dx, dz * dz) > r2);
  };
  Point corner;
  // When both ends are near enough the first one is used, even if the second is closer.
  if (within(a))
    corner = a;
  else if (within(b))
    corner = b;
  else {
    return 0;
  }
  const float px = p.position[0], pz = p.position[2];
  // A player standing exactly on the corner has no direction to it, and the division below would
  // be by zero.
  if (corner.x == px && corner.z == pz) {
    return 0;
  }
  const float vx = corner.x - px, vz = corner.z - pz;
  const float scale = unit(base) / sqrt_single(std::fma(vx, vx, vz * vz));
  // Tangent to the circle about the corner.
  const float ux = -vz * scale, uz = vx * scale;
  // With the player at (0, 0), the corner at (0, 5) and the target at (3, 4), the tangent is (-1,
  // 0), the product is -3 and the step ends at (3, 0).
  const float s = std::fma(ux, t.x - px, uz * (t.z - pz));
  return probe_and_commit(ctx, base, std::fma(ux, s, px), std::fma(uz, s, pz)) ? 1 : 0;
}

namespace {

// The contact with a drivable object before the move; false when the move
// waits this step while the object's extent grows.
bool contact_pre_step(PPCContext& ctx, uint8_t* base, uint32_t object_position) {
  const uint32_t player = CurrentPlayerAddress(base);
  auto p = [&]() -> PlayerRecord& { return View<PlayerRecord>(base, player); };
  GuestFrame frame(ctx, 16);
  const uint32_t outline = frame.locals(), count = outline + 4;
  slots::PositionCollisionDataFull.Call(ctx, base, object_position, outline, count);
  const uint32_t position = player + offsetof(PlayerRecord, position);
  const bool alt = Load32(base, kAltControlMode) == 1;
  if (!alt) {
    // The centre is tested first and the player's circle only if that fails, so standing wholly
    // inside the outline counts as touching too. While the object is being driven, contact is
    // taken for granted.
    const bool inside = slots::PositionRangeScan.Call(ctx, base, position, Load32(base, outline),
                                                      Load32(base, count)) != 0;
    bool touching = inside;
    if (!touching) {
      touching = slots::CircleTouchesOutline.Call(ctx, base, position, 0u, Load32(base, outline),
                                                  static_cast<int32_t>(Load32(base, count)),
                                                  static_cast<float>(p().collision_radius)) != 0;
    }
    if (!touching) {
      // Contact is dropped only if it had been made. An object that the probe noted but the player
      // has not reached keeps its word, so the next move tests it again.
      if (Load32(base, kAltControlRecord) != 0) {
        Store32(base, kAltControlObject, 0);
        Store32(base, kAltControlRecord, 0);
        StoreF32(base, kAltControlExtent, ImageFloat(base, kRampStartValue));
      }
      return true;
    }
  }
  // A nonzero record also stops PlayerMoveProbe from choosing another contact object.
  Store32(base, kAltControlRecord, object_position);
  const uint32_t object = View<PositionRecord>(base, object_position).owner;
  const ModelRecord& model = View<ObjectRecord>(base, object).model.at(base);
  const uint32_t nodes = model.header.at(base).special_nodes;
  const uint32_t first = Load32(base, Load32(base, nodes + 20) + 4);
  const uint32_t second = Load32(base, Load32(base, nodes + 24) + 4);
  const float scale = model.scale;
  // The limit is the extent of the first node's range in world scale: a range of -200 to 300 at
  // scale 0.1 gives 50.
  float limit = scale * (LoadF32(base, first + 16) - LoadF32(base, first + 12));
  // The second node's range is added while driving, or when the player stands in the outline held
  // in the object itself. The enabled word was cleared at the start of the move, so it has to be
  // earned again each time.
  if (alt || slots::PositionRangeScan.Call(ctx, base, position, object + 132, Load32(base, object + 128)) != 0) {
    limit = limit + scale * (LoadF32(base, second + 16) - LoadF32(base, second + 12));
    Store32(base, kAltControlEnabled, 1);
  }
  float extent = LoadF32(base, kAltControlExtent);
  // A growth of 0 would hold the player at the object for good: the extent
  // takes its whole size at once instead.
  const bool grows = !UnplacedDataMissing(base, kExtentStepFactor, 4, "kExtentStepFactor",
                                          "touching a drivable object, the player's reach takes its whole size at "
                                          "once");
  if (!alt && extent < limit && grows) {
    // The extent grows with the frame step. From 10 towards a limit of 50 at 16 a step, the move
    // waits at 26 and 42; the next sum, 58, is cut to 50 and the move goes ahead in that same
    // step.
    extent = extent + LoadF32(base, kFrameStepFloat) * ImageFloat(base, kExtentStepFactor);
    if (!(extent > limit)) {
      StoreF32(base, kAltControlExtent, extent);
      return false;
    }
    StoreF32(base, kAltControlExtent, limit);
    return true;
  }
  // Reached when driving, when the extent is already at the limit or beyond it, or when there is
  // no growth factor. An extent above a limit that has since shrunk is pulled back here.
  extent = limit;
  if (alt) {
    const float margin = ImageFloat(base, kExtentMargin);
    if (Load32(base, kExtentMargin) == 0)
      NoteUnplacedZero(kExtentMargin, "kExtentMargin", "a driven object's reach keeps no margin");
    // In sub mode 0 the margin fades in as the view scale falls below the unit. With unit 1, view
    // scale 0.25, margin 20 and limit 100 the extent is 85; in the other sub modes it is 80.
    extent = Load32(base, kAltControlSubMode) == 0
                 ? limit - (unit(base) - LoadF32(base, kViewScaleWord)) * margin
                 : limit - margin;
  }
  StoreF32(base, kAltControlExtent, extent);
  return true;
}

uint32_t random_u32(PPCContext& ctx, uint8_t* base) {
  // The order of the draws matters: only the low bit of the first is kept, so 4 and then 3 give 0
  // + 6 = 6.
  const uint32_t first = slots::RandomInt.Call(ctx, base);
  const uint32_t second = slots::RandomInt.Call(ctx, base);
  return (first & 1) + 2 * second;
}

bool point_in_triangle(PPCContext& ctx, uint8_t* base, uint32_t triangle, float x, float z) {
  slots::PointInTilePlaneTriangleTol.Call(ctx, base, triangle, x, z);
  // The answer is read from the register the call left it in, so no other guest call may come
  // between.
  return ctx.r3.u32 != 0;
}

// A short random walk over linked neighbours to the triangle under the
// player; the old triangle stays when the walk does not find it.
void follow_floor(PPCContext& ctx, uint8_t* base) {
  const uint32_t player = CurrentPlayerAddress(base);
  auto p = [&]() -> PlayerRecord& { return View<PlayerRecord>(base, player); };
  uint32_t c = p().floor_triangle;
  // When the player is still over the same triangle, this returns before any random number is
  // drawn.
  if (c == 0 || point_in_triangle(ctx, base, c, p().position[0], p().position[2])) return;
  const uint32_t floor_base = Load32(base, kFloorTriangleBase);
  for (uint32_t step = 0; step < kFloorWalkSteps; ++step) {
    // The top four bits of this halfword hold the edge count, so 0x3000 means 3 edges. The edges
    // follow in steps of 8 bytes, each with its link at +14.
    const uint32_t edges = Load16(base, c + 6) >> 12;
    uint32_t linked = 0;
    for (uint32_t e = 0; e < edges; ++e)
      if ((Load16(base, c + 14 + 8 * e) & 0xFFF0) != 0) ++linked;
    // The draw comes before the check for links, so a triangle without neighbours still uses up
    // random numbers in each step. Swapping the two lines would change the sequence later callers
    // see.
    const uint32_t pick = random_u32(ctx, base);
    if (linked == 0) continue;
    // The pick counts linked edges only: a draw of 7 with 3 links gives 1, the second linked edge.
    const uint32_t k = pick % linked;
    uint32_t seen = 0;
    for (uint32_t e = 0; e < edges; ++e) {
      const uint16_t link = Load16(base, c + 14 + 8 * e);
      if ((link & 0xFFF0) == 0) continue;
      if (seen++ == k) {
        // A link counts units of 8 bytes from the triangle base, so 0x0120 leads to base + 0x900.
        c = floor_base + 8u * link;
        break;
      }
    }
    if (point_in_triangle(ctx, base, c, p().position[0], p().position[2])) {
      // Only a triangle that contains the player is stored; those passed through on the way stay
      // in the local variable.
      p().floor_triangle = c;
      return;
    }
  }
}

}  // namespace

// Tries the whole move first, then a step up to the wall, then sliding along it or round its end.
// Whatever came of that, the floor triangle, the body's room and the reach conditions are then
// brought up to date. With slide at 0 a blocked move ends at the wall.
TB_GUEST_SIGNED_FUNCTION(PlayerMoveWithCollision, uint32_t move, uint32_t slide) {
  const uint32_t player = CurrentPlayerAddress(base);
  auto p = [&]() -> PlayerRecord& { return View<PlayerRecord>(base, player); };
  // Saved before any exit, so a move that waits on a contact leaves the previous and present
  // positions equal.
  for (uint32_t k = 0; k < 3; ++k) p().previous_position[k] = p().position[k].get();
  GuestFrame frame(ctx, 96);
  const uint32_t target = frame.locals();
  // The target takes 16 bytes and the six wall ends 12 each, 88 of the frame's 96.
  const uint32_t a1 = target + 16, b1 = a1 + 12, a2 = b1 + 12, b2 = a2 + 12, a3 = b2 + 12, b3 = a3 + 12;
  write_point(base, target,
              {p().position[0] + View<Vec3>(base, move).x, p().position[1], p().position[2] + View<Vec3>(base, move).z});
  // Must come before the contact step, which may set the word again for this move.
  Store32(base, kAltControlEnabled, 0);
  p().headroom = 2;

  // While the extent grows, the whole routine ends here: the floor, room and reach updates below
  // are skipped as well, which fits a player who has not moved.
  if (const uint32_t object = Load32(base, kAltControlObject); object != 0)
    if (!contact_pre_step(ctx, base, object)) return;

  if (slots::TryPlayerPosition.Call(ctx, base, target, a1, b1) == 0) {
    const int32_t r = static_cast<int32_t>(static_cast<uint32_t>(slots::PlayerMoveToWall.Call(ctx, base, target, a1,
                                                                                              b1, a2, b2)));
    // The slide can return -1 for a wall without length, so success is tested as 1 or more; a test
    // for nonzero would take that as a move.
    auto slide_along = [&](uint32_t a, uint32_t b) {
      return static_cast<int32_t>(static_cast<uint32_t>(slots::PlayerSlideAlongWall.Call(ctx, base, target, a,
                                                                                         b))) >= 1;
    };
    auto around = [&](uint32_t a, uint32_t b) {
      return slots::PlayerSlideAroundCorner.Call(ctx, base, target, a, b) != 0;
    };
    if (r == 0) {
      // Into a corner: the second wall first.
      slots::PlayerMoveToWall.Call(ctx, base, target, a2, b2, a3, b3);
      // Each attempt commits its own step when it succeeds, so the chain must stop at the first
      // success or the player would move twice.
      if (slide != 0 && !slide_along(a2, b2) && !slide_along(a1, b1) && !around(a2, b2)) around(a1, b1);
    } else if (slide != 0) {
      if (!slide_along(a1, b1)) around(a1, b1);
    }
  }

  // Must run after the last commit and before the room is read from the floor triangle below.
  follow_floor(ctx, base);

  const uint32_t body = p().body_object.get();
  auto& bp = View<PositionRecord>(base, body);
  // The old room is passed on before the field is overwritten; after the next line it would be
  // lost.
  slots::PositionRoomStep.Call(ctx, base, body, static_cast<uint32_t>(p().body_room));
  p().body_room = 0xFFFF;
  // A body without an owner takes its room from the floor triangle, and keeps 0xFFFF when there is
  // none. For an owned body this routine leaves 0xFFFF in the field and hands the owner to the
  // refresh.
  if (const uint32_t owner = bp.owner; owner == 0) {
    if (p().floor_triangle != 0) {
      const uint8_t room = Load8(base, p().floor_triangle + 3);
      p().body_room = room;
      slots::PositionRoomStepB.Call(ctx, base, body, room);
    }
  } else {
    slots::PositionRefreshAfterMove.Call(ctx, base, owner);
  }
  // Byte 3 of the triangle is its room number. A player with no floor triangle has no room to
  // check, and address 0 must not be read.
  if (p().floor_triangle != 0)
    slots::CheckReachConditions.Call(ctx, base, Load8(base, p().floor_triangle + 3));
}
