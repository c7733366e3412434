// The current player's ground under the feet, eye position and floor height,
// and the view orientation: the motion model's bob and root motion, the idle
// drift between two random targets, and the smoothed offset.
#include <cmath>
#include <string>

#include "world_records/world_records.h"
#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_random/core_random.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "player_control/pad_control.h"
#include "player_control/player_frame.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "active_objects/shot_spread.h"
#include "ai_commands/text_panel_words.h"
#include "player_control/hand_effects.h"
#include "player_control/pad_response.h"
#include "player_control/player_hud.h"
#include "player_control/player_support_calls.h"
#include "player_control/view_overlays.h"
#include "players/record_accessors.h"
#include "player_control/view_steps.h"
#include "rex/cvar.h"
#include "stage_objects/object_records.h"
#include "world_geometry/world_geometry.h"
#include "player_control/player_control.h"
#include "player_control/player_view.h"
#include "player_control/view_motion.h"
#include "game_state.h"

using namespace tb;
using namespace tb::frame;
using namespace tb::view_steps;
namespace {

float k(const uint8_t* base, uint32_t low) { return ImageFloat(base, 0x82000000u | low); }
// Signed, so the per-tick loops, which run while n > 0, do nothing for a zero or negative step.
int32_t ticks(const uint8_t* base) { return static_cast<int32_t>(Load32(base, kFrameStep)); }

// The port's camera-bob setting; on unless set off.
bool view_bob_on() {
  const auto value = rex::cvar::GetFlagByName("tb_view_bob");
  return !value || rex::cvar::ParseBoolText(*value);
}

// Bit 0 comes from the first draw and the rest from the second: draws 5 and 3 give 1 + 6 = 7.
// Separate statements fix the order of the two draws.
uint32_t random_word(PPCContext& ctx, uint8_t* base) {
  const uint32_t first = slots::RandomInt.Call(ctx, base);
  const uint32_t second = slots::RandomInt.Call(ctx, base);
  return (first & 1) + 2 * second;
}
float unit_random(PPCContext& ctx, uint8_t* base) {
  return static_cast<float>(random_word(ctx, base)) * k(base, 0x36CC);
}

void store3(uint8_t* base, uint32_t a, float x, float y, float z) {
  auto& v = View<Vec3>(base, a);
  v.x = x;
  v.y = y;
  v.z = z;
}
void copy3(uint8_t* base, uint32_t to, uint32_t from) {
  for (uint32_t i = 0; i < 12; i += 4) Store32(base, to + i, Load32(base, from + i));
}

}  // namespace

// Keeps the fixed camera a, b, c (eye, target, up) in the record and finds the ground under the
// eye by walking tiles from point m. Unchanged vectors end the step early, unless word180, the
// ground found last, is zero; PlayerViewUpdate clears it on entering modes 1, 3 and 7.
TB_GUEST_SIGNED_FUNCTION(PlayerGroundStep, uint32_t a, uint32_t b, uint32_t c, uint32_t start, uint32_t m) {
  const uint32_t player = CurrentPlayerAddress(base);
  auto& pl = View<PlayerRecord>(base, player);
  bool same = pl.word180 != 0;
  for (uint32_t i = 0; same && i < 3; ++i) {
    same = LoadF32(base, a + 4 * i) == pl.fixed_eye[i] && LoadF32(base, b + 4 * i) == pl.fixed_target[i] &&
           LoadF32(base, c + 4 * i) == pl.fixed_up[i];
  }
  if (same) return;

  GuestFrame frame(ctx, 16);
  const uint32_t walk = frame.locals(), second = walk + 4;
  const float ax = View<Vec3>(base, a).x, az = View<Vec3>(base, a).z;
  Store32(base, walk, start);
  const auto& from = View<Vec3>(base, m);
  const bool reached = slots::CollisionWalkTilesPlain.Call(ctx, base, walk, static_cast<float>(from.x),
                                                           static_cast<float>(from.z), ax, az) != 0;
  uint32_t ground = Load32(base, walk);
  // The second try starts from the last known ground under the old eye, so it has to run before
  // fixed_eye is overwritten below. If it fails too, the tile left by the first walk is used.
  if (!reached && pl.word180 != 0) {
    Store32(base, second, pl.word180);
    if (slots::CollisionWalkTilesPlain.Call(ctx, base, second, static_cast<float>(pl.fixed_eye[0]),
                                            static_cast<float>(pl.fixed_eye[2]), ax, az) != 0) {
      ground = Load32(base, second);
    }
  }
  pl.word180 = ground;
  copy3(base, player + uint32_t(offsetof(PlayerRecord, fixed_eye)), a);
  copy3(base, player + uint32_t(offsetof(PlayerRecord, fixed_target)), b);
  copy3(base, player + uint32_t(offsetof(PlayerRecord, fixed_up)), c);
  pl.ground_point[0] = ax;
  pl.ground_point[2] = az;
  slots::TileFloorHeight.Call(ctx, base, ground, ax, az);
  pl.ground_point[1] = FloatResult(ctx);
}

TB_GUEST_SIGNED_FUNCTION(PlayerSwayIntensity) { return CurrentPlayerRecord(base).speed_value; }

TB_GUEST_SIGNED_FUNCTION(StartViewAnimation, uint32_t id, uint32_t mirror, float start, float speed) {
  const uint32_t player = CurrentPlayerAddress(base);
  slots::AnimStart.Call(ctx, base, player + kMotionModel, id, mirror, start, speed * k(base, 0x0A84), k(base, 0x389C));
  // A negative index makes ViewSwayStep take the joint's forward and up rows unscaled, with a bob
  // scale of one.
  CurrentPlayerRecord(base).motion_anim = -1;
}

// Overwrites the slot the drift has just left and flips the index, so the next blend starts at the
// target just reached. With slot 0 current, slot 0 gets new values, the index becomes 1, and
// ViewSwayStep then blends from slot 1 to slot 0 without a jump.
TB_GUEST_SIGNED_FUNCTION(PickIdleSwayTarget) {
  const uint32_t player = CurrentPlayerAddress(base);
  auto& pl = View<PlayerRecord>(base, player);
  const int32_t slot = pl.idle_target_slot;
  auto& forward = View<Vec3>(base, player + uint32_t(offsetof(PlayerRecord, idle_forward)) + 12 * slot);
  auto& up = View<Vec3>(base, player + uint32_t(offsetof(PlayerRecord, idle_up)) + 12 * slot);
  const float half = k(base, 0x0A84), spread = k(base, 0x387C), one = ImageFloat(base, kConstAD8);
  forward.x = (unit_random(ctx, base) - half) * spread;
  forward.z = one;
  up.x = (unit_random(ctx, base) - half) * spread;
  up.y = one;
  const float fy = unit_random(ctx, base) * k(base, slot == 0 ? 0x3878 : 0x0F40);
  const float uz = unit_random(ctx, base) * k(base, slot == 0 ? 0x0F40 : 0x3878);
  forward.y = fy;
  up.z = uz;
  CurrentPlayerRecord(base).idle_target_slot = 1 - slot;
}

// Each tick computes accum = accum * decay + offset, and the scaled sum goes to root_motion. For a
// decay between 0 and 1 a steady offset settles at offset / (1 - decay); with 0.5, an offset of 10
// would tend to 20 before scaling.
TB_GUEST_SIGNED_FUNCTION(SmoothViewOffset, uint32_t o) {
  auto& p = CurrentPlayerRecord(base);
  const float zero = ImageFloat(base, kConstA80);
  // After a restart the height begins from a multiple of the present offset instead of building up
  // from zero. The flag is cleared so this happens once.
  if (p.offset_restart != 0) {
    p.offset_accum[0] = zero;
    p.offset_accum[1] = View<Vec3>(base, o).y * k(base, 0x3888);
    p.offset_accum[2] = zero;
    p.offset_restart = 0;
  }
  const float decay = k(base, 0x3884);
  for (int32_t n = ticks(base); n > 0; --n) {
    for (uint32_t i = 0; i < 3; ++i) p.offset_accum[i] = std::fmaf(p.offset_accum[i], decay, LoadF32(base, o + 4 * i));
  }
  const float scale = k(base, 0x3880);
  for (uint32_t i = 0; i < 3; ++i) p.root_motion[i] = p.offset_accum[i] * scale;
}

// Advances the motion model, turns its root joint into an eye offset and a forward and up pair,
// then passes all three to smoothing. s scales the joint's z movement and h is added to its x,
// both only while the animation has speed. Without speed the view drifts between the two idle
// targets instead.
TB_GUEST_SIGNED_FUNCTION(ViewSwayStep, float s, float h) {
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  const uint32_t player = CurrentPlayerAddress(base);
  auto& plr = View<PlayerRecord>(base, player);
  auto& pl = View<PlayerRecord>(base, player);
  auto& joint = pl.motion_parts[0];  // the root joint: rows up [4..6], forward [8..10], translation [12..14]
  const uint32_t model = player + kMotionModel;

  // The frame holds four vectors at 16-byte steps, the 64-byte identity matrix at 64 and the
  // 48-byte request at 128.
  GuestFrame frame(ctx, 192);
  const uint32_t fwd = frame.locals(), up = fwd + 16, off = fwd + 32, root = fwd + 48;
  const uint32_t identity = fwd + 64, request = fwd + 128;
  store3(base, up, zero, one, zero);
  store3(base, fwd, zero, zero, one);
  store3(base, off, zero, zero, zero);

  slots::AnimSpeedMagnitude.Call(ctx, base, model);
  const float a = FloatResult(ctx);

  const int32_t index = pl.motion_anim;
  // Index 0 varies the bob with animation speed: a constant up to the lower bound, a linear change
  // above it, and one beyond the upper bound. Index 1 has its own fixed pair, and other values, -1
  // included, get the full bob.
  if (index == 0) {
    if (a > k(base, 0x0AA0)) {
      plr.bob_scale = one;
      plr.bob_scale_x = one;
    } else {
      const float bob = a > k(base, 0x368C) ? std::fmaf(a - k(base, 0x368C), k(base, 0x3898), k(base, 0x3894))
                                            : k(base, 0x3894);
      plr.bob_scale = bob;
      plr.bob_scale_x = bob;
    }
  } else if (index == 1) {
    plr.bob_scale = k(base, 0x36F0);
    plr.bob_scale_x = k(base, 0x0A84);
  } else {
    plr.bob_scale = one;
    plr.bob_scale_x = one;
  }

  pl.word1548 = 0;
  const uint32_t saved = Load32(base, kRootMotionBlend);
  Store32(base, kRootMotionBlend, 0);
  slots::AnimAdvance.Call(ctx, base, model, static_cast<int32_t>(ticks(base)), 1u);
  Store32(base, kRootMotionBlend, saved);
  slots::ModelUpdateRootNode.Call(ctx, base, model);
  for (uint32_t i = 0; i < 16; ++i) StoreF32(base, identity + 4 * i, i % 5 == 0 ? one : zero);
  const uint32_t words[12] = {identity, 1, 3, 0, player + 2048, 0, 0, 0, 0, 0, 0, 0};
  for (uint32_t i = 0; i < 12; ++i) Store32(base, request + 4 * i, words[i]);
  slots::AnimUpdateMatrices.Call(ctx, base, request, model);

  copy3(base, player + 1644, player + 1660);
  slots::ModelGetRootPosition.Call(ctx, base, model, root);
  auto& root_point = View<Vec3>(base, root);
  // The joint's horizontal travel is taken back out of the model root, so it does not carry the
  // model away; the matrix keeps it for the offset below. Height is left alone.
  root_point.x = root_point.x - joint[12];
  root_point.z = root_point.z - joint[14];
  slots::ModelSetRootPosition.Call(ctx, base, model, root);

  float factor;
  if (a > zero) {
    joint[12] = joint[12] + h;
    joint[14] = joint[14] * s;
    // Turns travel per frame into travel per tick, since SmoothViewOffset adds the offset once per
    // tick: 6 over a step of 2 becomes 3. With no ticks the division is skipped.
    if (ticks(base) > 0) {
      const float t = LoadF32(base, kFrameStepFloat);
      joint[12] = joint[12] / t;
      joint[14] = joint[14] / t;
    }
    const float bob = plr.bob_scale;
    // Height is scaled around the base eye height, not around zero: base 160, joint 164 and bob
    // 0.5 give 162.
    store3(base, off, bob * joint[12], (joint[13] - plr.base_eye_height) * bob + plr.base_eye_height, bob * joint[14]);
    if (index < 0) {
      copy3(base, fwd, player + 2080);
      copy3(base, up, player + 2064);
      factor = k(base, 0x388C);
    } else {
      // Pulls the joint's axes toward straight ahead and straight up as the bob shrinks: a forward
      // z of 0.8 with bob 0.5 becomes 0.9.
      store3(base, fwd, plr.bob_scale_x * joint[8], bob * joint[9], (joint[10] - one) * bob + one);
      store3(base, up, bob * joint[4], (joint[5] - one) * bob + one, bob * joint[6]);
      plr.moving_ticks = pl.moving_ticks + ticks(base);
      // For the first 60 moving ticks the factor is the same as when standing; 58 ticks plus a
      // step of 3 gives 61 and switches over.
      factor = k(base, plr.moving_ticks <= 60 ? 0x3890 : 0x3884);
    }
  } else {
    copy3(base, player + 1644, player + 1660);
    store3(base, off, zero, plr.base_eye_height, zero);
    plr.moving_ticks = 0;
    factor = k(base, 0x3890);
    TB_CALL(PlayerSwayIntensity);
    const float i = FloatResult(ctx);
    plr.idle_drift_phase = pl.idle_drift_phase + (i * k(base, 0x3844) + k(base, 0x3848)) * LoadF32(base, kFrameStepFloat);
    // The excess carries over, so 1.03 restarts at 0.03. The slot is read only after this, because
    // PickIdleSwayTarget flips it.
    if (plr.idle_drift_phase >= one) {
      TB_CALL(PickIdleSwayTarget);
      plr.idle_drift_phase = pl.idle_drift_phase - one;
    }
    const int32_t slot = plr.idle_target_slot;
    const float t = plr.idle_drift_phase;
    slots::Vec3Lerp.Call(ctx, base, player + 1676 + 12 * slot, player + 1676 + 12 * (1 - slot), t, fwd);
    slots::Vec3Lerp.Call(ctx, base, player + 1700 + 12 * slot, player + 1700 + 12 * (1 - slot), t, up);
    // Intensity widens just the sideways parts; forward z and up y are not scaled, and an
    // intensity of 0 gives w = 1.
    const float w = std::fmaf(i, k(base, 0x0ADC), one);
    auto& f = View<Vec3>(base, fwd);
    auto& u = View<Vec3>(base, up);
    f.x = f.x * w;
    f.y = f.y * w;
    u.x = u.x * w;
    u.z = u.z * w;
  }

  const uint32_t player_index = slots::GetCurrentPlayerIndex.Call(ctx, base);
  if (slots::GetPlayerOptionBit18.Call(ctx, base, player_index) == 0) store3(base, up, zero, one, zero);
  // The offset's x and z are kept, so the animation's horizontal movement still reaches the view
  // with bobbing off; only the height is held at the base.
  if (!view_bob_on()) {
    store3(base, up, 0.0f, 1.0f, 0.0f);
    store3(base, fwd, 0.0f, 0.0f, 1.0f);
    View<Vec3>(base, off).y = CurrentPlayerRecord(base).base_eye_height;
  }
  slots::SmoothViewOffset.Call(ctx, base, off);
  slots::SetViewSmoothing.Call(ctx, base, factor);
  slots::SmoothViewVectors.Call(ctx, base, fwd, up);
}

// A dead player's view can start one randomly chosen body animation; a living one's follows the
// selected cycle, with v / b as the z scale. The smoothed vectors are then turned by tilt and yaw
// into view_direction and view_up, which PlayerViewSetupPass reads when no fixed view is set.
TB_GUEST_SIGNED_FUNCTION(ViewOrientStep, float b, float v, float h) {
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  const uint32_t player = CurrentPlayerAddress(base);
  auto& pl = View<PlayerRecord>(base, player);

  if (pl.death_state != 0) {
    if (pl.random_view_anim != 0) {
      const uint32_t r1 = random_word(ctx, base), r2 = random_word(ctx, base);
      const uint32_t count = Load32(base, kBodyPoseCount);
      // No table entries: nothing to start.
      if (count != 0) {
        // r2 picks the entry and the low bit of r1 the mirroring: r2 = 7 with 3 entries takes
        // entry 1, 4 bytes into the list. The count test also keeps the remainder from dividing by
        // zero.
        const uint32_t id = Load32(base, kBodyPoseList + 4 * (r2 % count));
        slots::StartViewAnimation.Call(ctx, base, id, r1 & 1, zero, one);
      }
      CurrentPlayerRecord(base).random_view_anim = 0;
    }
    slots::CycleAnimSetSpeed.Call(ctx, base, k(base, 0x0A84));
    slots::ViewSwayStep.Call(ctx, base, zero, zero);
  } else {
    slots::CycleAnimSelect.Call(ctx, base, b);
    const float s = b != zero ? v / b : zero;
    slots::ViewSwayStep.Call(ctx, base, s, h);
  }

  const auto& q = CurrentPlayerRecord(base);
  const float x_angle = (k(base, 0x36C4) - q.tilt_input) * k(base, 0x369C);
  const float y_angle = (k(base, 0x36C4) - q.yaw) * k(base, 0x369C);
  GuestFrame frame(ctx, 128);
  const uint32_t m = frame.locals(), l = m + 64;
  slots::MatrixRotationX.Call(ctx, base, x_angle, m);
  CallWithFloats(ctx, base, slots::MatrixLookAtAlt, {l},
                 {zero, zero, zero, -q.smoothed_vectors[0][0], -q.smoothed_vectors[0][1], -q.smoothed_vectors[0][2],
                  q.smoothed_vectors[1][0], q.smoothed_vectors[1][1], q.smoothed_vectors[1][2]});
  // Products gather in m, which lets l be reused for the yaw matrix. The order is tilt, look-at,
  // yaw, and swapping it would change the result.
  slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, l, m);
  slots::MatrixRotationY.Call(ctx, base, y_angle, l);
  slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, l, m);
  const uint32_t r = CurrentPlayerAddress(base);
  // Bytes 32 and 16 start the third and second rows, forward and up, the same layout as the root
  // joint.
  copy3(base, r + static_cast<uint32_t>(offsetof(PlayerRecord, view_direction)), m + 32);
  copy3(base, r + static_cast<uint32_t>(offsetof(PlayerRecord, view_up)), m + 16);
}

// With no kAltControlRecord, an armed pending floor replaces the triangle the caller passed. With
// a record, all three arguments are ignored: the height is the ground under the owning object's
// own position, plus kAltHeightOffset.
TB_GUEST_SIGNED_FUNCTION(AltControlProbe, uint32_t triangle, float x, float z) {
  const uint32_t record = Load32(base, kAltControlRecord);
  if (record == 0) {
    const uint32_t player = CurrentPlayerAddress(base);
    auto& pl = View<PlayerRecord>(base, player);
    if (pl.pending_floor_armed != 0) triangle = pl.pending_floor;
    return slots::TileFloorHeight.Call(ctx, base, triangle, x, z);
  }
  const uint32_t object = View<PositionRecord>(base, record).owner;
  auto& obj = View<ObjectRecord>(base, object);
  const uint32_t position = obj.position;
  auto& pr = View<PositionRecord>(base, position);
  const float floor = static_cast<float>(slots::TileFloorHeight.Call(ctx, base, pr.triangle.get(), pr.x.get(),
                                                                     pr.z.get()));
  return floor + LoadF32(base, kAltHeightOffset);
}

// Builds the eye height from root_motion, which ViewOrientStep refreshes, so that step has to run
// first for the height to be current.
TB_GUEST_SIGNED_FUNCTION(PlayerViewPositionStep) {
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  uint32_t player = CurrentPlayerAddress(base);
  auto& pl = View<PlayerRecord>(base, player);
  const float scale = LoadF32(base, Load32(base, kMissionStats) + 100);
  pl.head_height_2 = std::fmaf(pl.root_motion[1], scale, k(base, 0x3690));
  const float terms = pl.dip_offset + pl.head_height;
  // At scale 1, a dip of -10 and a head height of 5 on top of a head_height_2 of 150 give 145; a
  // result under the lower limit is raised to it.
  float h = std::fmaf(terms, scale, pl.head_height_2);
  if (h < k(base, 0x0C28)) h = k(base, 0x0C28);
  pl.position[1] = pl.height + h;

  // In modes 5 to 7 with a body model the eye is not moved to the player, so it can stand apart
  // from the body.
  const int32_t mode = static_cast<int32_t>(Load32(base, kViewMode));
  if (!(mode >= 5 && mode <= 7 && pl.body_model != 0))
    copy3(base, player + uint32_t(offsetof(PlayerRecord, view_eye)), player + uint32_t(offsetof(PlayerRecord, position)));
  if (pl.death_state != 0 && pl.sink_amount > zero) {
    pl.sink_amount = pl.sink_amount - k(base, 0x3264);
    if (pl.sink_amount < zero) pl.sink_amount = zero;
  }
  // A pitch below zero lowers the eye as the tilt grows: tilt_cos 0.5 and sink_amount 30 take 15
  // off its height.
  if (pl.pitch < zero) pl.view_eye[1] = std::fmaf(-(one - pl.tilt_cos), pl.sink_amount, pl.view_eye[1]);

  GuestFrame frame(ctx, 16);
  const uint32_t walk = frame.locals();
  const uint32_t debug = Load32(base, kCollisionDebugSwitch);
  Store32(base, kCollisionDebugSwitch, 0);
  Store32(base, walk, pl.floor_triangle);
  // The return value is not used: whatever tile the walk from the player toward the eye leaves in
  // the slot becomes the view's floor.
  slots::CollisionWalkTilesPlain.Call(ctx, base, walk, static_cast<float>(pl.position[0]),
                                      static_cast<float>(pl.position[2]), static_cast<float>(pl.view_eye[0]), static_cast<float>(pl.view_eye[2]));
  Store32(base, kCollisionDebugSwitch, debug);
  player = CurrentPlayerAddress(base);
  pl.view_floor_triangle = Load32(base, walk);
  auto& now = View<PlayerRecord>(base, player);
  now.view_point[0] = pl.view_eye[0];
  now.view_point[2] = pl.view_eye[2];
  now.view_point[1] = static_cast<float>(slots::AltControlProbe.Call(ctx, base, pl.view_floor_triangle.get(),
                                                                     static_cast<float>(pl.view_eye[0]),
                                                                     static_cast<float>(pl.view_eye[2])));

  const uint32_t body = pl.body_object.get();
  auto& bp = View<PositionRecord>(base, body);
  if (body != 0) {
    bp.triangle = pl.floor_triangle;
    copy3(base, body + 12, player + uint32_t(offsetof(PlayerRecord, position)));
  }
  const float decay = k(base, 0x36F0);
  // The same decayed sum as in SmoothViewOffset, so placed_eye is not itself a position; scaling
  // it gives reference_point, which EnterReplay uses as a search point.
  for (int32_t n = ticks(base); n > 0; --n) {
    for (uint32_t i = 0; i < 3; ++i) now.placed_eye[i] = std::fmaf(now.placed_eye[i], decay, now.view_eye[i]);
  }
  const float out = k(base, 0x3B1C);
  for (uint32_t i = 0; i < 3; ++i) now.reference_point[i] = now.placed_eye[i] * out;
}
