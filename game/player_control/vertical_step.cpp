// The current player's vertical step (ground, rise, fall, landing dip and
// the pending floor switch), the collision extent of a player's body and
// the push away from a touched edge.
#include <cmath>

#include "core_vector/vector.h"
#include "game_setup/game_setup.h"
#include "player_control/player_control.h"
#include "players/present_players.h"
#include "net_transport/net_transport.h"
#include "player_control/pad_control.h"
#include "player_control/player_moves.h"
#include "players/player_record.h"
#include "players/record_accessors.h"
#include "player_control/player_support_calls.h"
#include "player_control/view_steps.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "stage_words/game_state_words.h"
#include "unplaced_zero.h"

using namespace tb;
namespace {

// Reads the ground height under the player's x and z, starting from the current floor triangle;
// storing it is left to the caller.
float probe_ground(PPCContext& ctx, uint8_t* base, const PlayerRecord& p) {
  return static_cast<float>(slots::AltControlProbe.Call(ctx, base, p.floor_triangle.get(),
                                                        static_cast<float>(p.position[0]),
                                                        static_cast<float>(p.position[2])));
}

// Makes the pending floor current and disarms it, so one request is taken once. ground_height
// keeps the value probed from the old floor until the next step.
void adopt_pending_floor(PlayerRecord& p) {
  p.pending_floor_armed = 0;
  p.floor_triangle = p.pending_floor.get();
  p.pending_floor = 0;
}

int32_t ticks(const uint8_t* base) { return static_cast<int32_t>(Load32(base, kFrameStep)); }

// The rise smoothing accumulator, stepped once per tick toward the ground.
float smooth(const uint8_t* base, PlayerRecord& p) {
  // Seeded from the height on each call, so no earlier accumulator is carried in. With a decay
  // between 0 and 1 it tends to ground / (1 - decay), not to the ground itself, which is why
  // callers scale it by kRiseSmoothPost to get a height.
  float acc = ImageFloat(base, kRiseSmoothPre) * p.height;
  const float decay = ImageFloat(base, kRiseSmoothDecay);
  for (int32_t k = ticks(base); k > 0; --k) acc = acc * decay + p.ground_height;
  p.rise_smoothing = acc;
  return acc;
}

// Moves the landing dip on tick by tick. While hold ticks remain, dip_speed feeds dip_value
// unchanged; afterwards a negative speed is brought back to zero, and the decay then lets the dip
// fade out.
void dip_ticks(const uint8_t* base, PlayerRecord& p) {
  const float zero = ImageFloat(base, kPadZero), decay = ImageFloat(base, kDipDecay);
  const float recover = ImageFloat(base, kDipRecover);
  for (int32_t k = ticks(base); k > 0; --k) {
    if (p.dip_hold_ticks > 0) {
      p.dip_value = p.dip_value * decay + p.dip_speed;
      p.dip_hold_ticks = p.dip_hold_ticks - 1;
    } else {
      if (p.dip_speed < zero) {
        // kDipRecover is subtracted, so it has to be negative for the speed to climb; the next
        // line stops it at zero.
        p.dip_speed = p.dip_speed - recover;
        if (!(p.dip_speed < zero)) p.dip_speed = zero;
      }
      p.dip_value = p.dip_value * decay + p.dip_speed;
    }
  }
  p.dip_offset = ImageFloat(base, kDipViewScale) * p.dip_value;
}

float head_height(const PlayerRecord& p) { return p.height + p.head_height + p.head_height_2 + p.dip_offset; }

}  // namespace

// Settles ground_height first, then moves the height by smoothing or gravity, then handles the
// landing, the pending floor and the dip. The order matters: each stage tests the height, ground
// and speed left by the one before.
TB_GUEST_SIGNED_FUNCTION(PlayerVerticalStep, uint32_t step_up, float step_height) {
  const uint32_t player = CurrentPlayerAddress(base);
  auto p = [&]() -> PlayerRecord& { return View<PlayerRecord>(base, player); };
  const float zero = ImageFloat(base, kPadZero);

  if (Load32(base, kAltControlMode) == 1) {
    // Driving: the height follows the ground both ways, without falling.
    p().ground_height = probe_ground(ctx, base, p());
    p().height = ImageFloat(base, kRiseSmoothPost) * smooth(base, p());
    dip_ticks(base, p());
    return;
  }

  // A step up raises the ground by step_height, and the probe can just raise it further: from 10
  // with a step of 5, a probe of 12 gives 15 and a probe of 18 gives 18.
  if (step_up != 0) {
    p().ground_height = p().ground_height + step_height;
    const float g = probe_ground(ctx, base, p());
    if (g > p().ground_height) p().ground_height = g;
  } else {
    GuestFrame frame(ctx, 16);
    const uint32_t extent = frame.locals(), triangle = extent + 12;
    slots::PlayerCollisionExtent.Call(ctx, base, p().body_object.get(), extent, extent + 4, extent + 8);
    const float g = probe_ground(ctx, base, p());
    // The collision probe gets the address of a copy, so a triangle written back there does not
    // change the player's floor.
    Store32(base, triangle, p().floor_triangle);
    const bool standing_on_something =
        static_cast<int32_t>(slots::PlayerMoveCollisionProbe.Call(
            ctx, base, triangle, static_cast<float>(p().position[0]), static_cast<float>(p().position[2]), LoadF32(base, extent),
            g + p().head_height + p().head_height_2 + p().dip_offset)) >= 0;
    // Whatever holds the player up keeps it above the ground.
    if (!(standing_on_something && p().ground_height > g)) p().ground_height = g;
  }

  // The ground has come up past the player, so the pending floor is taken before the rise is
  // smoothed.
  if (p().pending_floor_armed != 0 && p().ground_height > p().height) adopt_pending_floor(p());

  // A player who is not falling gets a fresh accumulator even when at or above the ground, but the
  // height itself is smoothed just from below; coming down is left to gravity.
  if (!(p().vertical_speed < zero) || p().height < p().ground_height) {
    const float acc = smooth(base, p());
    if (p().height < p().ground_height) p().height = ImageFloat(base, kRiseSmoothPost) * acc;
  }

  if (p().height > p().ground_height) {
    const float s = LoadF32(base, kFrameStepFloat);
    // The other gravity needs the switch word set and both the x and z of the view vector at zero.
    const bool modified = slots::ReadModifierSwitchWord.Call(ctx, base) != 0 &&
                          LoadF32(base, kAiViewVector) == zero && LoadF32(base, kAiViewVector + 8) == zero;
    const float gravity = ImageFloat(base, modified ? kGravityModified : kPlayerGravity);
    const float speed = p().vertical_speed, height = p().height, ground = p().ground_height;
    const float new_speed = speed - gravity * s;
    // Uses the sum of the old and new speeds, so the distance follows the speed's change over the
    // frame and not its final value alone.
    const float new_height = height + (speed + new_speed) * s * ImageFloat(base, kMovesUnitSpeed);
    if (new_height >= ground) {
      p().height = new_height;
      p().vertical_speed = new_speed;
    } else {
      // The landing speed comes from the height actually dropped.
      p().height = ground;
      // Squaring loses the direction, so the minus makes the speed downward again. With a speed of
      // -3 and a scaled drop of 16, the result is -5.
      p().vertical_speed = -std::sqrt(speed * speed + ImageFloat(base, kImpactFactor) * (height - ground));
      if (p().pending_floor_armed != 0) adopt_pending_floor(p());
    }
  }

  // Zeroing the speed at the end of this block keeps one landing from starting the dip again on
  // the next step.
  if (p().vertical_speed < zero && p().height <= p().ground_height) {
    // The harder limit is tested first and gives a fixed dip speed. A landing slower than both
    // limits leaves any running dip as it is.
    if (p().vertical_speed < ImageFloat(base, kHardLandingSpeed)) {
      p().dip_hold_ticks = kLandingDipHoldTicks;
      p().dip_speed = ImageFloat(base, kMovesMpStartValueA);
    } else if (p().vertical_speed < ImageFloat(base, kLandingSpeed)) {
      p().dip_hold_ticks = kLandingDipHoldTicks;
      // The dip grows with the speed beyond the limit: were the limit -10, landing at -14 would
      // give four times the factor.
      p().dip_speed = ImageFloat(base, kLandingDipFactor) * (ImageFloat(base, kLandingSpeed) - p().vertical_speed);
    }
    p().vertical_speed = zero;
  }

  if (p().pending_floor_armed != 0) {
    // The height comes back in f1 and is read on the next line, so no other guest call may come
    // between. It is taken from the current floor triangle, and the pending floor replaces it once
    // that height is above the player's head.
    slots::TileFloorHeight.Call(ctx, base, p().floor_triangle.get(), p().position[0].get(), p().position[2].get());
    if (static_cast<float>(ctx.f1.f64) > head_height(p())) adopt_pending_floor(p());
  }
  // Run last so that a landing found in this step already shows in the dip; the head heights used
  // above still have the previous step's offset.
  dip_ticks(base, p());
}

// Writes the radius, top and bottom of a player's collision cylinder, the last two without the
// player's own height. When the object has no player record the three outputs are left untouched,
// so a caller that needs defaults must store them first.
TB_GUEST_SIGNED_FUNCTION(PlayerCollisionExtent, uint32_t object, uint32_t radius_out, uint32_t top_out,
                         uint32_t bottom_out) {
  const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(slots::FindPlayerIndexByObject.Call(ctx, base,
                                                                                                       object)));
  // A body no present player owns has no record to read.
  if (index < 0 || index >= static_cast<int32_t>(kMaxLocalPlayers)) return;
  const uint32_t record = PlayerRecordAddress(base, static_cast<uint32_t>(index));
  if (record == 0) return;
  const PlayerRecord& p = View<PlayerRecord>(base, record);
  const float lead = ImageFloat(base, kMovesPathFadeLead);
  // Both words must be zero for the note; the extent is still worked out and stored with the
  // values as they are.
  if (Load32(base, kMovesPathFadeLead) == 0 && Load32(base, kCylinderTop) == 0)
    NoteUnplacedZero(kCylinderTop, "kCylinderTop, kMovesPathFadeLead",
                     "the players' collision cylinders run from their feet to their heads' height");
  StoreF32(base, radius_out, p.collision_radius);
  const float heads = p.head_height_2 + p.head_height;
  StoreF32(base, top_out, ((p.dip_offset + heads) + ImageFloat(base, kCylinderTop)) - lead);
  StoreF32(base, bottom_out, lead);
}

// Finds the edge the player touches and stores a horizontal push away from it in edge_push.
// Outside a network game with the flag and the player's net value set, it leaves the stored push
// alone.
TB_GUEST_SIGNED_FUNCTION(PlayerEdgePushStep) {
  if (slots::IsNetworkGame.Call(ctx, base) == 0 ||
      slots::NetMultiplayerFlagGet.Call(ctx, base) == 0 ||
      slots::CurrentPlayerNetValue.Call(ctx, base) == 0)
    return;
  const uint32_t player = CurrentPlayerAddress(base);
  auto p = [&]() -> PlayerRecord& { return View<PlayerRecord>(base, player); };
  const float zero = ImageFloat(base, kPadZero);
  // Without the push's reach and strength (a player's copy) no edge pushes.
  if (UnplacedDataMissing(base, kEdgeRadiusScale, 8, "kEdgeRadiusScale, kEdgePushScale",
                          "in a network game the players are not pushed back from the edges they stand on")) {
    // Cleared so that a push from an earlier step does not stay in force.
    for (auto& v : p().edge_push) v = zero;
    return;
  }
  GuestFrame frame(ctx, 64);
  const uint32_t extent = frame.locals(), a = extent + 16, b = extent + 32, n = extent + 48;
  auto& n_v = View<Vec3>(base, n);
  auto& b_v = View<Vec3>(base, b);
  auto& a_v = View<Vec3>(base, a);
  // Zeroes the extent beforehand, since PlayerCollisionExtent may return without writing it.
  for (uint32_t k = 0; k < 3; ++k) StoreF32(base, extent + 4 * k, zero);
  slots::PlayerCollisionExtent.Call(ctx, base, p().body_object.get(), extent, extent + 4, extent + 8);
  // Has to come before the disc test, whose result GetCollisionResult reads further down.
  TB_CALL(ClearCollisionResult);
  const auto& size = View<Vec3>(base, extent);
  // Gets the address of the record's own floor_triangle, not a copy as in PlayerVerticalStep. A
  // negative result means no edge to push from.
  if (static_cast<int32_t>(slots::CollisionDiscThingTest.Call(
          ctx, base, static_cast<uint32_t>(player + offsetof(PlayerRecord, floor_triangle)), static_cast<float>(p().position[0]), static_cast<float>(p().position[2]),
          ImageFloat(base, kEdgeRadiusScale) * size.x, static_cast<float>(size.y), static_cast<float>(size.z), kEdgeSweepKind)) < 0) {
    for (auto& v : p().edge_push) v = zero;
    return;
  }
  for (uint32_t point : {a, b}) {
    auto& v = View<Vec3>(base, point);
    v.x = zero;
    v.y = 0.0f;
    v.z = 0.0f;
  }
  if (slots::GetCollisionResult.Call(ctx, base, a, b) == 0) return;
  const float ax = a_v.x, ay = a_v.y, az = a_v.z;
  // Equal ends give no direction, and the zero vector could not be normalised.
  if (ax == b_v.x && ay == b_v.y && az == b_v.z) return;
  n_v.x = ax - b_v.x;
  n_v.y = ay - b_v.y;
  n_v.z = az - b_v.z;
  // Crossing the edge's direction with the up vector gives a horizontal line at right angles to
  // it. Which of its two directions comes out does not matter, as the side test below settles the
  // sign.
  slots::Vec3Cross.Call(ctx, base, n, kImageUpVector, n);
  slots::Vec3Normalise.Call(ctx, base, n, n);
  float nx = n_v.x, nz = n_v.z;
  // Signed distance of the player from the edge in x and z. With a normal of +z and an edge at z =
  // 10, a player at 12 gets 2 and is pushed toward +z; at 7 he gets -3, the normal is turned, and
  // he is pushed toward -z.
  const float side = (nx * p().position[0] + nz * p().position[2]) - (nx * ax + nz * az);
  // On the edge's line or beyond it, the push points the other way.
  if (!(side > zero)) {
    nx = -nx;
    nz = -nz;
  }
  const float scale = ImageFloat(base, kEdgePushScale);
  // The y part of edge_push is not written here, as the push is horizontal.
  p().edge_push[0] = scale * nx;
  p().edge_push[2] = scale * nz;
}
