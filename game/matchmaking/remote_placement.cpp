// A game player driven by a remote network player: each frame the pose its
// motion history plays back is turned into the player's position (a snap,
// or a bounded approach) and into the walk and strafe inputs its animation
// reads, so a remote player moves like a local one.
#include <algorithm>
#include <cmath>

#include "matchmaking/approach_solver.h"
#include "players/player_record.h"
#include "players/present_players.h"
#include "game_state.h"
#include "net_records/properties.h"
#include "matchmaking/matchmaking.h"
#include "net_records/net_player_table.h"
#include "matchmaking/remote_placement.h"
#include "matchmaking/net_player_objects.h"
#include "matchmaking/network_placement.h"
#include "net_replication/net_replication.h"
#include "net_replication/player_motion.h"
#include "players/record_accessors.h"
#include "core_vector/scalar.h"
#include "net_transport/net_objects.h"
#include "game_pads/upper_calls.h"

using namespace tb;

namespace {

// The two placements take the same registers.
template <typename Sig>
void place_at(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<Sig>& slot, const float* p, float yaw,
              float pitch, uint8_t room_byte, uint16_t room) {
  // The slot wants a guest address, so the host floats are copied into a frame that lives only for
  // this call.
  GuestFrame frame(ctx, 16);
  for (uint32_t i = 0; i < 3; ++i) StoreF32(base, frame.locals() + 4 * i, p[i]);
  slot.Call(ctx, base, frame.locals(), 0u, 0u, uint32_t{room_byte}, uint32_t{room}, yaw, pitch);
}

// These checks tie the offset constants to the record layouts, so moving a field breaks the build
// instead of the addressing.
static_assert(offsetof(PlayerRecord, strafe_speed) == kPlayerStrafeInput && offsetof(PlayerRecord, walk_speed) == kPlayerForwardInput);
static_assert(offsetof(PlayerRecord, speed_value) == kPlayerSpeedValue && offsetof(PlayerRecord, body_object) == kPlayerBodyField);
static_assert(offsetof(NetRecord, attached) == kNetObjectReceiveRecord);

// The motion call's locals.
struct MotionLocals {
  be<float> position[3];
  be<float> yaw;          // +12
  be<float> pitch;        // +16
  uint8_t flags[4];       // +20
  be<uint32_t> tag[3];    // +24
  uint8_t state_byte;     // +36
  uint8_t pad37[3];
  be<uint16_t> state_word;  // +40
  uint8_t pad42[2];
  be<uint32_t> span;      // +44
};
static_assert(offsetof(MotionLocals, state_byte) == 36 && offsetof(MotionLocals, span) == 44);

// A host copy of the values needed later, since the guest frame they come from is gone when
// read_motion returns.
struct Motion {
  float position[3];
  float yaw, pitch;
  uint8_t kind2;
  uint8_t state_byte;
  uint16_t state_word;
  uint32_t span;
};

Motion read_motion(PPCContext& ctx, uint8_t* base, uint32_t history) {
  // Locals: position 0, yaw 12, pitch 16, flags 20..23, tag 24, byte 36,
  // word 40, span 44.
  GuestFrame frame(ctx, 48, 12);
  const uint32_t l = frame.locals();
  const float zero = ImageFloat(base, kMotionZero);
  // Five floats fill bytes 0 to 19 and the loop below clears bytes 20 to 47, so an output the
  // playback leaves unwritten reads as zero.
  for (uint32_t i = 0; i < 5; ++i) StoreF32(base, l + 4 * i, zero);
  for (uint32_t i = 20; i < 48; i += 4) Store32(base, l + i, 0);
  // The history and eleven output addresses make twelve arguments; the offsets must match
  // MotionLocals, through which the results are read.
  slots::RemotePlayerMotion.Call(ctx, base, history, l, l + 12, l + 16, l + 20, l + 21, l + 22, l + 23, l + 24, l + 36,
                                 l + 40, l + 44);
  const auto& locals = View<MotionLocals>(base, l);
  Motion m{};
  for (uint32_t i = 0; i < 3; ++i) m.position[i] = locals.position[i];
  m.yaw = locals.yaw;
  m.pitch = locals.pitch;
  // Of the four flag bytes only the third, at offset 22, is used: a non-zero value makes the
  // caller snap.
  m.kind2 = locals.flags[2];
  m.state_byte = locals.state_byte;
  m.state_word = locals.state_word;
  m.span = locals.span;
  return m;
}

float clamp_factor(uint8_t* base, float s) {
  return std::min(std::max(s, ImageFloat(base, kCatchUpLower)), ImageFloat(base, kCatchUpUpper));
}

}  // namespace

// Plays back one remote player's pose and moves its local player there, either at once or by a
// bounded step. It then works out the walk and strafe inputs from the distance really moved.
TB_GUEST_FUNCTION(RemotePlayersPlace) {
  const uint32_t record = ctx.r3.u32;
  const float dt = static_cast<float>(ctx.f1.f64);
  if (slots::NetObjectIsRemote.Call(ctx, base, record) == 0) return;
  NetRecord& net = View<NetRecord>(base, record);
  const uint32_t history = net.attached;
  // With no sample there is no pose, so the player stays put and a pending snap waits in f0.
  if (history == 0 || static_cast<int16_t>(slots::SampleHistoryCount.Call(ctx, base, history)) < 1) return;
  const uint32_t remembered = slots::GetCurrentPlayerIndex.Call(ctx, base);
  const int32_t index = static_cast<int32_t>(slots::NetPlayerSettingGet.Call(ctx, base, record));
  // Only the four player slots can be driven.
  if (index < 0 || index > 3) return;
  slots::SelectCurrentPlayer.Call(ctx, base, static_cast<uint32_t>(index));
  const Motion motion = read_motion(ctx, base, history);
  // The placements take scaled angles, while the heading sum further down uses the unscaled
  // motion.yaw; the two must not be mixed.
  const float unit_angle = ImageFloat(base, kPlacementAngleUnit);
  const float yaw = motion.yaw * unit_angle, pitch = motion.pitch * unit_angle;
  const float zero = ImageFloat(base, kMotionZero), unit = ImageFloat(base, kPlacementUnit);

  const uint32_t p = PlayerRecordWord(base, static_cast<uint32_t>(index));
  PlayerRecord* const player = p != 0 ? &View<PlayerRecord>(base, p) : nullptr;
  const uint32_t body = player != nullptr ? player->body_object.get() : 0;
  if (body != 0) {
    float c[3];
    for (uint32_t i = 0; i < 3; ++i) c[i] = LoadF32(base, body + 12 + 4 * i);
    // The factor is kept in the record and multiplied again on each call, so it drifts toward one
    // bound while the span stays on one side of kSteadySpanMs. Clamping before and after keeps
    // both a start value and the product in range.
    float s = clamp_factor(base, net.v1);
    s *= motion.span < kSteadySpanMs ? ImageFloat(base, kCatchUpFast) : ImageFloat(base, kCatchUpSlow);
    s = clamp_factor(base, s);
    net.v1 = s;
    // Sets the flag before calling the snap slot, so the branch below takes the direct placement
    // in this same call.
    if (motion.kind2 != 0) {
      net.f0 = 1;
      CallVirtual(ctx, base, record, kRecordSnapSlot);
    }
    if (net.f0 != 0) {
      net.f0 = 0;
      // A jump is not movement: without zeroing, the next approach would start with the speed from
      // before the snap.
      for (uint32_t i = 0; i < 3; ++i) StoreF32(base, record + kRecordVelocity + 4 * i, zero);
      place_at(ctx, base, slots::NetworkPlayerRoutine, motion.position, yaw, pitch, motion.state_byte, motion.state_word);
      // Both inputs go to zero so that the animation does not walk through a snap.
      player->strafe_speed = zero;
      player->walk_speed = zero;
    } else {
      float d[3] = {motion.position[0] - c[0], motion.position[1] - c[1], motion.position[2] - c[2]};
      const float dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      // At distance 0 the direction stays all zero, which avoids a division by zero and makes the
      // new position equal the old one.
      if (dist > zero)
        for (float& v : d) v /= dist;
      // The part of the last velocity that points at the target, so the approach carries on at the
      // speed it already had.
      float u = 0;
      for (uint32_t i = 0; i < 3; ++i) u += LoadF32(base, record + kRecordVelocity + 4 * i) * d[i];
      float x = zero;
      {
        // Solves the approach along the line to the target as one number: x starts at 0, u is the
        // present speed and dist the goal. The first word is read back afterwards as the distance
        // to move.
        GuestFrame frame(ctx, 16);
        StoreF32(base, frame.locals(), x);
        StoreF32(base, frame.locals() + 4, u);
        SetArguments(ctx, {frame.locals(), frame.locals() + 4});
        ctx.f1.f64 = dist;
        ctx.f2.f64 = zero;
        ctx.f3.f64 = s;
        ctx.f4.f64 = s;
        ctx.f5.f64 = ImageFloat(base, kPlacementSpeedBack);
        ctx.f6.f64 = ImageFloat(base, kPlacementSpeedForward);
        ctx.f7.f64 = unit;
        ctx.f8.f64 = std::min(dt, ImageFloat(base, kPlacementStepCap));
        // A long frame is cut to the cap, so one slow frame cannot make the solver take an
        // oversized step.
        TB_CALL(OrthonormaliseVectors);
        x = LoadF32(base, frame.locals());
      }
      float n[3];
      // From (0, 0, 0) with direction (1, 0, 0) and x = 2 the new position is (2, 0, 0).
      for (uint32_t i = 0; i < 3; ++i) n[i] = c[i] + d[i] * x;
      // The velocity divides by the real step, not the capped one.
      const float scale = dt > zero ? unit / dt : zero;
      for (uint32_t i = 0; i < 3; ++i) StoreF32(base, record + kRecordVelocity + 4 * i, (n[i] - c[i]) * scale);
      // Uses the lighter placement, which leaves the ground height and eye running on from frame
      // to frame.
      place_at(ctx, base, slots::PlaceNetworkPlayerAtPosition, n, yaw, pitch, motion.state_byte, motion.state_word);

      // Only x and z count, so a purely vertical move gives no walk or strafe input.
      const float mx = n[0] - c[0], mz = n[2] - c[2];
      const float length = std::sqrt(mx * mx + mz * mz);
      if (length == zero) {
        player->strafe_speed = zero;
        player->walk_speed = zero;
      } else {
        const float full = ImageFloat(base, kPlacementFullTurn);
        float heading = slots::ArcTangentApprox.Call(ctx, base, mx, mz);
        // Brings the heading into 0 up to a full turn: with 6.28, a heading of -1 becomes 5.28.
        // The test matters because a full turn of 0 would keep the loops from ending.
        if (full > zero) {
          while (heading < zero) heading += full;
          while (heading >= full) heading -= full;
        }
        // The heading relative to where the player faces. The facing is a full turn minus yaw, the
        // same reversal the placement uses for the model.
        const float rel = heading - (full - motion.yaw);
        // length * scale is the horizontal speed; the sine takes its sideways share and the cosine
        // the share along the facing.
        const float a = static_cast<float>(slots::FloatSine.Call(ctx, base, rel)) * length * scale;
        const float b = slots::FloatCosine.Call(ctx, base, rel) * length * scale;
        const float stage = slots::GetStageSettingFloat.Call(ctx, base);
        // Divides by the player's own top speed for this stage, so moving at that speed gives an
        // input of size 1. At 2 out of a top speed of 4 it is 0.5.
        const float k = unit / (player->speed_value * stage);
        const float floor_input = ImageFloat(base, kPlacementInputFloor);
        // A zero top speed can make the product not a number, which min and max would let through,
        // so that case becomes zero before clamping.
        auto bound = [&](float v) { return std::isnan(v) ? zero : std::min(std::max(v, floor_input), unit); };
        player->strafe_speed = bound(k * a);
        // The walk input has the opposite sign to the cosine share, so it is negated before it is
        // bounded.
        player->walk_speed = bound(-(k * b));
      }
    }
  }
  // Reached with or without a body. The earlier returns come before the selection changes, so they
  // have nothing to restore.
  slots::SelectCurrentPlayer.Call(ctx, base, remembered);
}

// The pad step reaches this through its interface.
const tb::UpperRoutineFill fill_remote_players_place{tb::PadCallsUp().remote_players_place, tb::slots::RemotePlayersPlace};
