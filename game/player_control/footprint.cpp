// The current player's ground footprint, the clearance test of the object
// it steers in the alternate control mode and the stop of every loop sound
// the player may have left playing.
#include <cmath>

#include "active_objects/active_objects.h"
#include "active_objects/position_queries.h"
#include "active_objects/world_list.h"
#include "world_records/world_records.h"
#include "core_matrix/matrix.h"
#include "game_audio/game_audio.h"
#include "player_control/pad_control.h"
#include "player_control/player_frame.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "players/record_accessors.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "player_control/player_control.h"
#include "player_control/footprint.h"
#include "image_constants.h"
#include "stage_objects/object_records.h"
#include "character_models/animated_model.h"
#include "game_items/hand_block.h"

namespace tb {
namespace {

// Works out the four ground corners the player occupies, tests whether the steered object would
// fit at a place, and silences loop sounds. On foot the corners form a diamond from the collision
// radius; in control mode 1 they come from the steered object's model box. AltFootprintClear
// builds its corners with the same routine that fills the player's footprint, then sends each line
// through FootprintEdgeClear. The loop sound step stands apart and shares only the player and
// object records.
constexpr uint32_t kFootprintKindMask = 531;
constexpr uint32_t kMatrixBytes = 64;
constexpr uint8_t kLoopKindA = 39, kLoopKindB = 40;

// The control record is a position record, and its owner is the object itself; 0 means nothing is
// being steered.
uint32_t SteeredObject(const uint8_t* base) {
  const uint32_t record = Load32(base, kAltControlRecord);
  return record != 0 ? View<PositionRecord>(base, record).owner.get() : 0;
}

// The object's model scale.
float ModelScale(const uint8_t* base, uint32_t object) { return View<ObjectRecord>(base, object).model.at(base).scale; }

bool EdgeClear(PPCContext& ctx, uint8_t* base, uint32_t room_word, float x0, float z0, float x1, float z1,
               uint32_t out1, uint32_t out2) {
  // The four zero words fill the parameter places taken by the floats. FootprintEdgeClear reads
  // its mask from r8 and the outputs from r9 and r10, so removing them would shift those
  // arguments.
  return CallWithFloats(ctx, base, slots::FootprintEdgeClear, {room_word, 0, 0, 0, 0, kFootprintKindMask, out1, out2},
                        {x0, z0, x1, z1}) != 0;
}

}  // namespace
}  // namespace tb

using namespace tb;

TB_GUEST_SIGNED_FUNCTION(PlayerFootprintUpdate) {
  const uint32_t player = CurrentPlayerAddress(base);
  auto& pl = View<PlayerRecord>(base, player);
  if (static_cast<int32_t>(Load32(base, kAltControlMode)) == 1) {
    slots::AltFootprintCorners.Call(ctx, base, player + static_cast<uint32_t>(offsetof(PlayerRecord, footprint)),
                                    player + static_cast<uint32_t>(offsetof(PlayerRecord, position)), LoadF32(base, kAltHeading));
    return;
  }
  const float x = pl.position[0], z = pl.position[2], r = pl.collision_radius;
  // The points are x, z pairs on the axes: position (10, 20) with radius 2 gives (12, 20), (10,
  // 22), (8, 20) and (10, 18).
  const float corners[8] = {x + r, z, x, z + r, x - r, z, x, z - r};
  for (uint32_t i = 0; i < 8; ++i) pl.footprint[i] = corners[i];
}

TB_GUEST_SIGNED_FUNCTION(AltFootprintCorners, uint32_t out, uint32_t position, float a) {
  const auto& place = View<Vec3>(base, position);
  const float px = place.x, pz = place.z;
  const uint32_t object = SteeredObject(base);
  const uint32_t box = object != 0 ? slots::ObjectModelQuery.Call(ctx, base, object) : 0;
  if (box == 0) {
    // Nothing steered, or an object without a box: a footprint of no size.
    for (uint32_t i = 0; i < 4; ++i) {
      StoreF32(base, out + 8 * i, px);
      StoreF32(base, out + 8 * i + 4, pz);
    }
    return;
  }
  // Subtracting the seat offset makes the seat the pivot, so it lands on the given position. A box
  // edge at -1 with a seat at 0.5 becomes -1.5, and a scale of 2 puts it 3 units away.
  const float seat_x = LoadF32(base, kAltSeatOffset), seat_z = LoadF32(base, kAltSeatOffset + 8);
  const auto& bounds = View<ModelBounds>(base, box);
  const float x1 = bounds.x_min - seat_x, x2 = bounds.x_max - seat_x;
  const float z1 = bounds.z_min - seat_z, z2 = bounds.z_max - seat_z;
  const float k = ModelScale(base, object);
  const float c = std::cos(a), s = std::sin(a);
  const float ca = k * c, sa = k * s;
  // The corners go round the box, so neighbours in the list share an edge; AltFootprintClear
  // relies on this when it walks the outline.
  const float corners[4][2] = {{x1, z1}, {x2, z1}, {x2, z2}, {x1, z2}};
  for (uint32_t i = 0; i < 4; ++i) {
    const float x = corners[i][0], z = corners[i][1];
    const float rx = ca * x - sa * z, rz = sa * x + ca * z;
    StoreF32(base, out + 8 * i, px + rx);
    StoreF32(base, out + 8 * i + 4, pz + rz);
  }
}

TB_GUEST_FUNCTION(FootprintEdgeClear) {
  const uint32_t room_word = ctx.r3.u32, mask = ctx.r8.u32, out1 = ctx.r9.u32, out2 = ctx.r10.u32;
  const float x0 = static_cast<float>(ctx.f1.f64), z0 = static_cast<float>(ctx.f2.f64);
  const float x1 = static_cast<float>(ctx.f3.f64), z1 = static_cast<float>(ctx.f4.f64);
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  GuestFrame frame(ctx, 0, 10);
  const uint32_t clear =
      slots::CollisionLineTest.Call(ctx, base, room_word, x0, z0, x1, z1, zero, one, zero, one, mask);
  // The ends are written only for a blocked line, at height zero. Only out1 is checked, so a
  // caller passes both outputs or sets out1 to 0.
  if (clear == 0 && out1 != 0) {
    const float a[3] = {x0, zero, z0}, b[3] = {x1, zero, z1};
    for (uint32_t i = 0; i < 3; ++i) {
      StoreF32(base, out1 + 4 * i, a[i]);
      StoreF32(base, out2 + 4 * i, b[i]);
    }
  }
  ctx.r3.u64 = clear;
}

TB_GUEST_SIGNED_FUNCTION(AltFootprintClear, uint32_t position, uint32_t room, uint32_t, uint32_t out1, uint32_t out2,
                         float a) {
  GuestFrame frame(ctx, 32 + 4 + 16 + kMatrixBytes);
  const uint32_t corners = frame.locals(), room_word = corners + 32, v = room_word + 4, m = v + 16;
  slots::AltFootprintCorners.Call(ctx, base, corners, position, a);
  Store32(base, room_word, room);
  const uint32_t record = Load32(base, kAltControlRecord);
  // The steered object would otherwise stand in its own test. Everything up to the matching enable
  // must run through without an early return, or the object would stay switched off.
  if (record != 0) slots::SetPositionEnabled.Call(ctx, base, record, 0u);

  const auto& place = View<Vec3>(base, position);
  const float px = place.x, pz = place.z;
  const auto corner_x = [&](uint32_t i) { return LoadF32(base, corners + 8 * (i % 4)); };
  const auto corner_z = [&](uint32_t i) { return LoadF32(base, corners + 8 * (i % 4) + 4); };
  // The first line joins the position to corner 0, then the loop follows the outline, with the
  // modulo closing it from corner 3 to corner 0. Testing stops at the first blocked line, so the
  // outputs hold that line's ends.
  bool free = EdgeClear(ctx, base, room_word, px, pz, corner_x(0), corner_z(0), out1, out2);
  for (uint32_t i = 0; free && i < 4; ++i)
    free = EdgeClear(ctx, base, room_word, corner_x(i), corner_z(i), corner_x(i + 1), corner_z(i + 1), out1, out2);

  if (free && record != 0) {
    // The object's front point, from three nodes of its model, turned with
    // the aim.
    const uint32_t object = View<PositionRecord>(base, record).owner;
    const uint32_t nodes = View<ObjectRecord>(base, object).model.at(base).header.at(base).special_nodes;
    const auto point = [&](uint32_t slot, uint32_t component) {
      // Each slot leads through two pointers to a coordinate triple, where component 0 is x and 8
      // is z.
      return LoadF32(base, Load32(base, Load32(base, nodes + slot) + 4) + component);
    };
    const float zero = ImageFloat(base, kConstA80), turn = ImageFloat(base, kFullTurnRadians);
    const float vx = point(12, 0) + point(16, 0) - point(8, 0);
    const float vz = point(12, 8) + point(16, 8) - point(8, 8);
    auto& front = View<Vec3>(base, v);
    front.x = vx;
    front.y = zero;
    front.z = vz;
    float b = LoadF32(base, kAltAimSmoothed) + a;
    // One correction each way is enough while the sum is less than a turn outside the range. The
    // matrix then gets turn - b, the same rotation as -b without a negative angle.
    if (!(b < turn)) b -= turn;
    if (b < zero) b += turn;
    slots::MatrixRotationY.Call(ctx, base, turn - b, m);
    slots::MatrixRotateVector.Call(ctx, base, m, v);
    const float k = ModelScale(base, object);
    // The model scale is applied after the rotation, to match the scaled corners.
    const float ex = px + front.x * k, ez = pz + front.z * k;
    free = EdgeClear(ctx, base, room_word, px, pz, ex, ez, out1, out2);
  }
  if (record != 0) slots::SetPositionEnabled.Call(ctx, base, record, 1u);
  return free ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(PlayerLoopSoundStep) {
  // Only the alarm's sound: its count goes on, so a pause does not end it.
  TB_CALL(StopStageStateASound);
  TB_CALL(StopStageStateB);
  // A zero handle or a sound that is not playing is skipped. The handles stay stored, so repeated
  // calls during a pause depend on this check.
  const auto stop = [&](uint32_t handle) {
    if (handle != 0 && slots::GetSoundState.Call(ctx, base, handle) != 0)
      slots::StopSound.Call(ctx, base, handle);
  };
  const uint32_t player = CurrentPlayerAddress(base);
  stop(hands::Hand(base, player, 0).voice[0]);
  stop(hands::Hand(base, player, 1).voice[0]);
  stop(Load32(base, frame::kAltSoundIdle));
  stop(Load32(base, frame::kAltSoundMove));
  for (uint32_t r = slots::ActiveListTail.Call(ctx, base); r != 0;) {
    const auto& thing = View<PositionRecord>(base, r);
    // The walk moves on before the type check, so that continue cannot stay on the same entry.
    r = thing.previous;
    if (thing.type != kThingObject) continue;
    const uint32_t object = thing.owner;
    // The kind decides which record layout the owner is read with, so the engine sound must not be
    // fetched before it is known.
    const uint8_t kind = View<ObjectRecord>(base, object).kind;
    if (kind == kLoopKindA) {
      stop(View<VehicleRecord>(base, object).engine_sound);
    } else if (kind == kLoopKindB) {
      stop(View<RotorRecord>(base, object).engine_sound);
    }
  }
}
