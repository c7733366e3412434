// The current player's cached angle values, its scripted path point and the
// points of the object it steers.
#include <cmath>

#include "active_objects/active_objects.h"
#include "active_objects/room_lists.h"
#include "characters/characters.h"
#include "characters/frame_update.h"
#include "core_matrix/matrix.h"
#include "player_control/pad_control.h"
#include "player_control/player_frame.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "players/record_accessors.h"
#include "stage_objects/object_records.h"
#include "world_geometry/world_geometry.h"
#include "player_control/player_control.h"
#include "image_constants.h"
#include "player_control/player_view.h"
#include "player_control/footprint.h"
#include "player_control/player_angles.h"
#include "world_records/world_records.h"
#include "active_objects/upper_calls.h"

using namespace tb;
namespace {

// Derives the player's sines, cosines and flat facing vector from yaw and pitch, evaluates a
// scripted path around the player's reference point, and places and aims the object the player
// steers. The path code turns some of its points by the cached facing vector, so the angle step
// has to run after a yaw change and before the path is read. The last two routines test whether a
// new standing point can be reached and bring the body object's room up to date after a move.
constexpr uint32_t kAheadScale = kConstB8C;


constexpr uint32_t kPathRecordSize = 32;
constexpr uint8_t kPathBreak = 0x01, kPathFacingOffset = 0x02, kPathBlend = 0x04;

float k(const uint8_t* base, uint32_t address) { return ImageFloat(base, address); }

// The next record of the path, or this one again at a break.
uint32_t step_forward(const uint8_t* base, uint32_t record) {
  const uint32_t next = record + kPathRecordSize;
  // The break bit is tested on the record about to be entered, so it belongs to the first record
  // of a new stretch. The following record is read even at the end of a path.
  return (Load8(base, next + 4) & kPathBreak) == 0 ? next : record;
}

void write_control_point(uint8_t* base, const PlayerRecord& player, uint32_t record, uint32_t out) {
  const auto& point = View<CameraPathPoint>(base, record);
  const float x = point.offset[0], y = point.offset[1], z = point.offset[2];
  auto& o = View<Vec3>(base, out);
  // With this bit the offset is relative to the player's facing: (0, y, 1) becomes (facing_x, y,
  // facing_z). Without it the offset keeps the world axes.
  if ((Load8(base, record + 4) & kPathFacingOffset) != 0) {
    const float f = player.facing_z, s = player.facing_x;
    o.x = std::fma(f, x, s * z);
    o.y = y;
    o.z = std::fma(f, z, -(s * x));
  } else {
    o.x = x;
    o.y = y;
    o.z = z;
  }
}

// (mount node entry) -> the offset that begins the node's data block.
uint32_t node_offset(const uint8_t* base, uint32_t entry) {
  // Needs a non-zero kAltControlRecord, which AltControlMountPoint checks first. The result is
  // used as the address of three floats.
  const uint32_t object = View<PositionRecord>(base, Load32(base, kAltControlRecord)).owner;
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t table = obj.model.at(base).header.at(base).special_nodes;
  return Load32(base, Load32(base, table + 4 * entry) + 4);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PlayerAngleStep) {
  auto& plr = CurrentPlayerRecord(base);
  auto& pl = plr;
  const float full = k(base, kFullTurnDegrees);
  // A pitch that is not a number, or a turn that cannot move it, would never
  // leave these loops.
  if (std::isfinite(pl.pitch) && full > 0.0f) {
    while (pl.pitch < k(base, kConst3B08)) pl.pitch = plr.pitch + full;
    while (pl.pitch >= k(base, kConst3788)) pl.pitch = plr.pitch - full;
  }
  // The limits apply after the whole turns are removed; clamping first would pin a pitch that is
  // merely one turn too high to the upper limit.
  if (pl.pitch > k(base, kConst30A0)) {
    pl.pitch = k(base, kConst30A0);
  } else if (pl.pitch < k(base, kConst3B20)) {
    pl.pitch = k(base, kConst3B20);
  }
  const float to_radians = k(base, kDegreesToRadians);
  const float a = to_radians * pl.yaw;
  pl.yaw_cos = std::cos(a);
  pl.yaw_sin = std::sin(a);
  const float pitch = pl.pitch;
  plr.tilt_input = pitch;
  // tilt_input holds the same angle without a negative sign, so -10 degrees becomes 350, while
  // pitch itself stays signed.
  if (pitch < k(base, kConstA80)) plr.tilt_input = pitch + full;
  const float b = to_radians * plr.tilt_input;
  pl.tilt_cos = std::cos(b);
  pl.tilt_sin = std::sin(b);
  // Yaw 0 faces +z and yaw 90 faces -x; pitch has no part in this vector.
  pl.facing_x = -pl.yaw_sin;
  pl.facing_y = k(base, kConstA80);
  pl.facing_z = pl.yaw_cos;
}

TB_GUEST_SIGNED_FUNCTION(CurrentPlayerPitchRadians) {
  return k(base, kDegreesToRadians) * CurrentPlayerRecord(base).pitch;
}

TB_GUEST_FUNCTION(PlayerPathPoint) {
  const uint32_t index = ctx.r3.u32, out = ctx.r5.u32, out2 = ctx.r6.u32;
  const float time = static_cast<float>(ctx.f1.f64);
  const auto& p = CurrentPlayerRecord(base);
  const uint32_t first = Load32(base, kPathPoints);
  const uint32_t e = first + kPathRecordSize * index;
  const auto& step = View<CameraPathPoint>(base, e);
  const float duration = step.duration;
  // Time 30 of a duration of 120 gives 0.25. A zero duration gives 0 instead of a division by
  // zero, and a time beyond the duration is not capped.
  const float t = duration > 0.0f ? time / duration : 0.0f;

  // The spline takes the points before, at and after this step, and one more. The first record
  // stands in for its missing predecessor; a break right after e makes c2 and c3 both repeat e.
  const uint32_t c0 = index == 0 ? e : e - kPathRecordSize;
  const uint32_t c2 = step_forward(base, e);
  const uint32_t c3 = step_forward(base, c2);
  GuestFrame frame(ctx, 48, 7);
  const uint32_t points = frame.locals();
  const uint32_t records[4] = {c0, e, c2, c3};
  for (uint32_t i = 0; i < 4; ++i) write_control_point(base, p, records[i], points + 12 * i);

  slots::Vec3CardinalSpline.Call(ctx, base, points, points + 12, points + 24, points + 36, t, step.curve.get(), out);

  // The spline worked on offsets, so the reference point is added only now; the ahead point starts
  // out at the reference point itself.
  for (uint32_t i = 0; i < 3; ++i) {
    const float origin = p.reference_point[i];
    StoreF32(base, out + 4 * i, LoadF32(base, out + 4 * i) + origin);
    StoreF32(base, out2 + 4 * i, origin);
  }
  // The weight runs from this record's state to the next one's, 1 without the blend bit and 0 with
  // it. At t = 0.25, entering a flagged record gives 0.75 and leaving one gives 0.25, so the ahead
  // point does not jump between steps.
  const bool a = (Load8(base, e + 4) & kPathBlend) != 0;
  const bool b = (Load8(base, e + kPathRecordSize + 4) & kPathBlend) != 0;
  float w;
  if (!a) w = b ? k(base, kConstAD8) - t : k(base, kConstAD8);
  else w = b ? k(base, kConstA80) : t;
  const float scale = k(base, kAheadScale);
  for (uint32_t i = 0; i < 3; ++i) {
    const float along = p.view_direction[i] * w;
    StoreF32(base, out2 + 4 * i, std::fma(along, scale, LoadF32(base, out2 + 4 * i)));
  }
}

TB_GUEST_SIGNED_FUNCTION(AltControlMountPoint) {
  if (Load32(base, kAltControlRecord) == 0) return;
  GuestFrame frame(ctx, 64, 2);
  const uint32_t m = frame.locals();
  slots::MatrixRotationY.Call(ctx, base, k(base, kFullTurnRadians) - LoadF32(base, kAltAimSmoothed), m);
  const uint32_t mount = node_offset(base, 2);
  for (uint32_t i = 0; i < 3; ++i) StoreF32(base, kAltSeatOffset + 4 * i, LoadF32(base, mount + 4 * i));
  // Only the offset from node 2 is turned. Node 1's offset is added afterwards and so stays
  // unrotated; swapping the two steps would swing it round as well.
  slots::MatrixRotateVector.Call(ctx, base, m, kAltSeatOffset);
  const uint32_t root = node_offset(base, 1);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t a = kAltSeatOffset + 4 * i;
    StoreF32(base, a, LoadF32(base, a) + LoadF32(base, root + 4 * i));
  }
}

TB_GUEST_SIGNED_FUNCTION(AltControlAimDirection, uint32_t v) {
  const float full = k(base, kFullTurnRadians);
  // One correction each way suffices while the sum is less than a full turn outside the range. The
  // result is a unit vector with the same axes as the player's facing: angle 0 at level pitch
  // gives +z.
  float a = LoadF32(base, kAltHeading) + LoadF32(base, kAltAimSmoothed);
  if (a >= full) a = a - full;
  if (a < 0.0f) a = a + full;
  const float pitch = LoadF32(base, kAltViewLevel);
  const float cp = std::cos(pitch);
  auto& direction = View<Vec3>(base, v);
  direction.x = -(cp * std::sin(a));
  direction.y = std::sin(pitch);
  direction.z = cp * std::cos(a);
}

TB_GUEST_FUNCTION(PlayerBodyPoseProbe) {
  const uint32_t target = ctx.r3.u32, out_cell = ctx.r5.u32;
  const float angle = static_cast<float>(ctx.f1.f64);
  auto& pl = CurrentPlayerRecord(base);
  GuestFrame frame(ctx, 16, 10);
  const uint32_t w = frame.locals();
  // The line test gets the address of this copy, and the footprint test then uses what it holds,
  // so the player's own floor triangle stays unchanged.
  Store32(base, w, pl.floor_triangle);
  const float zero = k(base, kConstA80), one = k(base, kConstAD8);
  const uint32_t clear = slots::CollisionLineTest.Call(ctx, base, w, static_cast<float>(pl.position[0]),
                                                       static_cast<float>(pl.position[2]),
                                                       static_cast<float>(View<Vec3>(base, target).x), static_cast<float>(View<Vec3>(base, target).z), zero,
                                                       one, zero, one, 0u);
  if (clear == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  // The footprint test's two segment outputs stay off (0).
  if (slots::AltFootprintClear.Call(ctx, base, target, Load32(base, w), 0u, 0u, 0u, angle) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  // Written only after both tests pass; on a 0 result the caller's word keeps its old content.
  Store32(base, out_cell, Load32(base, w));
  ctx.r3.u64 = 1;
}

TB_GUEST_SIGNED_FUNCTION(PlayerBodyRoomUpdate, uint32_t pl_address) {
  auto& pl = View<PlayerRecord>(base, pl_address);
  const uint32_t body = pl.body_object.get();
  auto& bp = View<PositionRecord>(base, body);
  slots::PositionRoomStep.Call(ctx, base, body, pl.body_room.get());
  // The old room had to be passed on before this overwrite. Rooms read below are single bytes, so
  // 0xFFFF cannot match one; it remains when the body has an owner or there is no floor triangle.
  pl.body_room = 0xFFFF;
  if (const uint32_t owner = bp.owner; owner != 0) {
    slots::PositionRefreshAfterMove.Call(ctx, base, owner);
    return;
  }
  if (const uint32_t cell = pl.floor_triangle; cell != 0) {
    const uint8_t room = Load8(base, cell + 3);
    pl.body_room = room;
    slots::PositionRoomStepB.Call(ctx, base, body, room);
  }
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_current_player_pitch_radians{tb::ActiveObjectsCallsUp().current_player_pitch_radians,
                                                             tb::slots::CurrentPlayerPitchRadians};
}  // namespace
