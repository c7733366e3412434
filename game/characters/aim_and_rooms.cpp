// Where to aim at a character, where a ray crosses the wall the last
// collision test hit, and whether a room is free of objects.
#include "active_objects/active_objects.h"
#include "character_models/animated_model.h"
#include "characters/characters.h"
#include "characters/aim_and_rooms.h"
#include "characters/shot_lines.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "active_objects/upper_calls.h"
#include "active_objects/position_queries.h"
#include "active_objects/room_lists.h"
#include "stage_objects/upper_calls.h"

using namespace tb;

namespace {
// Answers three spatial questions for other code: the point to aim at on a character, where a ray
// meets the wall found by the last collision test, and whether the objects in a room leave a shape
// free. Results go to guest addresses given by the caller or come back as 1 or 0. Two of the
// routines lean on state left by an earlier call: the wall crossing reads the last collision
// result, and the room test reads the list its own visibility query has just made.
constexpr uint8_t kPositionObject = 1;
constexpr uint8_t kHasAimPoint = 0x02;
constexpr uint32_t kNeverAimTarget = 0x0800;
}  // namespace

// The early refusals leave the outputs untouched, but point.z is written before the depth test, so
// a caller must check the result before using the point.
TB_GUEST_SIGNED_FUNCTION(CharacterAimPoint, uint32_t position, uint32_t point, uint32_t a, uint32_t b) {
  auto& point_v = View<Vec3>(base, point);
  const auto& pos = View<PositionRecord>(base, position);
  if ((pos.flags & kHasAimPoint) == 0) {
    return 0;
  }
  const auto& rec = View<CharacterRecord>(base, pos.owner.get());
  if (rec.action == 4 || rec.action == 5 || (rec.flags20.get() & kNeverAimTarget) != 0) {
    return 0;
  }
  const uint32_t model = rec.model.get();
  auto& am = View<AnimatedModel>(base, model);
  const uint32_t matrices = am.part_matrices;
  const float f = ImageFloat(base, kAimHeightFactor);
  float p[3];
  for (unsigned k = 0; k < 3; ++k) {
    // Each part matrix is 64 bytes with its translation at byte 48; these are the translations of
    // the first two. The factor runs from the second part to the first: t0 = 8, t1 = 4 and f =
    // 0.25 give 5.
    const float t0 = LoadF32(base, matrices + 48 + 4 * k), t1 = LoadF32(base, matrices + 64 + 48 + 4 * k);
    p[k] = t1 + (t0 - t1) * f;
  }
  point_v.z = p[2];
  const float zero = ImageFloat(base, kConstA80);
  // Points in front have a negative z here. The negated test refuses z = 0 and NaN too.
  if (!(p[2] < zero)) {  // not in front of the viewer
    return 0;
  }
  point_v.x = p[0];
  point_v.y = p[1];
  // Both pairs start from a known value before the step below receives their addresses. That call
  // takes the second word of each pair ahead of the first, so the argument order matters.
  for (uint32_t w : {a, a + 4, b, b + 4}) StoreF32(base, w, zero);
  slots::TwoPassObjectStep.Call(ctx, base, model, a + 4, a, b + 4, b);
  return 1;
}

// Must run before another collision test replaces the stored result. The two wall points live in
// scratch space that ends with this call.
TB_GUEST_SIGNED_FUNCTION(LastHitWallCrossing, uint32_t origin, uint32_t direction, uint32_t out) {
  GuestFrame frame(ctx, 32);
  const uint32_t a = frame.locals(), b = frame.locals() + 16;
  // Callers come here right after a test that hit, so the flag is not read.
  slots::GetCollisionResult.Call(ctx, base, a, b);
  slots::IntersectLineWithRayXZ.Call(ctx, base, a, b, origin, direction, out);
}

// Collects the objects of the triangle's room and scans the collision data of each against the
// shape. The first overlap ends the search with 0; a room with nothing to test gives 1.
TB_GUEST_SIGNED_FUNCTION(RoomObjectsClear, uint32_t shape, uint32_t triangle) {
  GuestFrame frame(ctx, 32);
  const uint32_t rooms = frame.locals(), data = frame.locals() + 8, count = frame.locals() + 12;
  Store32(base, rooms, TileRoomByte(base, triangle));
  // Ends the one-room list; the query gets just the list's address and no length.
  Store32(base, rooms + 4, 0xFFFFFFFF);
  slots::RoomVisibilityQuery.Call(ctx, base, rooms);
  for (uint32_t entry = Load32(base, kRoomQueryListWord);; entry += 2) {
    // The list holds 16-bit pool indexes and a negative one ends it, hence the signed read. Index
    // 3 stands for the record 240 bytes into the pool.
    const int16_t index = static_cast<int16_t>(Load16(base, entry));
    if (index < 0) break;
    const uint32_t position = kPositionPool + 80u * static_cast<uint32_t>(index);
    if (Load8(base, position) != kPositionObject) continue;
    // Cleared for each object, so one that supplies no data is skipped instead of being tested
    // with the previous object's values.
    Store32(base, data, 0);
    Store32(base, count, 0);
    slots::PositionCollisionDataFull.Call(ctx, base, position, data, count);
    const int32_t n = static_cast<int32_t>(Load32(base, count));
    if (n > 0 && slots::PositionRangeScan.Call(ctx, base, shape, Load32(base, data), static_cast<uint32_t>(n)) != 0) {
      return 0;
    }
  }
  return 1;
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_character_aim_point{tb::ActiveObjectsCallsUp().character_aim_point,
                                                    tb::slots::CharacterAimPoint};
const tb::UpperRoutineFill fill_last_hit_wall_crossing{tb::StageObjectsCallsUp().last_hit_wall_crossing,
                                                       tb::slots::LastHitWallCrossing};
}  // namespace
