// The interactive step of the current player: the pad, the in-game menu,
// impulses and pushes, heading, stance height, the ground motion with its
// probes and wall slide, sway and hands, and the collision and view steps
// that follow the move.
#include <cmath>

#include "core_vector/scalar.h"
#include "game_setup/game_setup.h"
#include "game_audio/game_audio.h"
#include "game_items/hands.h"
#include "game_items/items.h"
#include "stage_words/stage_words.h"
#include "stage_words/game_state_words.h"
#include "game_pads/pads.h"
#include "game_resource_startup/resource_startup.h"
#include "player_control/pad_control.h"
#include "player_control/player_control.h"
#include "player_control/player_frame.h"
#include "player_control/player_moves.h"
#include "players/player_record.h"
#include "player_control/player_view.h"
#include "players/record_accessors.h"
#include "players/record_words.h"
#include "player_control/player_support_calls.h"
#include "player_control/footprint.h"
#include "player_control/player_angles.h"
#include "player_control/timed_explosions.h"
#include "player_control/view_motion.h"
#include "player_control/view_steps.h"
#include "scene/scene.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "image_constants.h"
#include "tb_pch/slot_named.h"

using namespace tb;
using namespace tb::frame;
namespace {

// Runs one tick of the current player in a fixed order: input first, then speeds, heading and
// stance, then the move, and last the steps that need the final position. Step carries what the
// phases hand on: Probe and Slide leave blocked and slide for the vertical step, and the motion
// phase leaves speed for the hand sway. Control mode 1 replaces the heading and ground motion with
// its own routines. The mode and the player record are looked up again between phases instead of
// being kept for the whole tick.
struct Step {
  PPCContext& ctx;
  uint8_t* base;
  float zero, one, dt;
  uint32_t blocked = 0;
  float slide = 0, speed = 0;

  PlayerRecord& p() const { return CurrentPlayerRecord(base); }
  float image(uint32_t a) const { return ImageFloat(base, a); }
  int32_t alt_mode() const { return static_cast<int32_t>(Load32(base, kAltControlMode)); }
  uint32_t call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args = {}) {
    return CallGuest(ctx, base, slot, args);
  }

  void HandCountdown();
  void Menu();
  void ImpulseAndPush();
  void Heading();
  void StanceHeight();
  void AltSoundsDown();
  void GroundMotion();
  bool Probe(uint32_t room, float x, float z, float radius, uint32_t result);
  void Slide(uint32_t frame, float x0, float z0, uint32_t room0, float& ex, float& ez, float dx, float dz);
  void SwayAndHands();
};

// Zero or less means no countdown is running. A positive value counts up and fires on reaching 4,
// so a start value of 1 fires on the third call; the locks are cleared before the hands change
// items.
void Step::HandCountdown() {
  int32_t countdown = static_cast<int32_t>(Load32(base, kHandReselectCountdown));
  if (countdown <= 0) return;
  ++countdown;
  Store32(base, kHandReselectCountdown, static_cast<uint32_t>(countdown));
  if (countdown < 4) return;
  Store32(base, kHandReselectCountdown, 0);
  p().hand_lock[1] = 0;
  p().hand_lock[0] = 0;
  // The hands stand above the player's control.
  static const rex::GuestFunctionSlot& change_hand_item = SlotNamed("ChangeHandItem");
  for (uint32_t hand : {1u, 0u}) call(change_hand_item, {hand, slots::PlayerHandWord.Call(ctx, base, hand)});
}

// An open menu takes the input step and nothing else. With no menu open, and outside a network
// game, the menu state step runs when the pad does not report as connected.
void Step::Menu() {
  if (p().menu_state != 0) {
    slots::PlayerActionInputStep.Call(ctx, base);
    return;
  }
  if (slots::IsNetworkGame.Call(ctx, base) != 0) return;
  if (slots::PadConnected.Call(ctx, base, static_cast<uint32_t>(slots::GetMenuPlayerIndex.Call(ctx, base))) != 1)
    slots::MenuStateStep.Call(ctx, base, 0u, 0u);
}

void Step::ImpulseAndPush() {
  PlayerRecord& r = p();
  // The headroom caps the stance, so a low ceiling slows the player just as the lowest stance
  // does.
  if (std::min<int32_t>(r.stance, static_cast<int32_t>(r.headroom.get())) == 0) {
    r.walk_speed = r.walk_speed * image(kImageHalf);
    r.strafe_speed = r.strafe_speed * image(kImageHalf);
  }
  const float dx = r.yaw_cos, dz = r.yaw_sin;
  if (r.edge_push[0] != zero || r.edge_push[2] != zero) {
    const float px = r.edge_push[0], pz = r.edge_push[2];
    // The push is projected on the walk axis (-sin, cos) and the strafe axis (-cos, -sin). With
    // cos 1 and sin 0, a push of (0, 2) makes the walk speed at least 2, and a push of (3, 0)
    // makes the strafe speed at most -3.
    const float lat = dx * pz - dz * px;
    const float neg = -(dx * px + dz * pz);
    // A push raises the speed toward its own direction; a faster speed that
    // way stays.
    if (lat > zero) r.walk_speed = std::max<float>(r.walk_speed, lat);
    else if (lat < zero) r.walk_speed = std::min<float>(r.walk_speed, lat);
    if (neg > zero) r.strafe_speed = std::max<float>(r.strafe_speed, neg);
    else if (neg < zero) r.strafe_speed = std::min<float>(r.strafe_speed, neg);
  }
  if (r.alternate_a[0] != zero || r.alternate_a[2] != zero) {
    const float qx = r.alternate_a[0], qz = r.alternate_a[2];
    r.walk_speed = r.walk_speed + (dx * qz - dz * qx);
    r.strafe_speed = r.strafe_speed + -(dx * qx + dz * qz);
    const float length = std::sqrt(qx * qx + qz * qz);
    for (auto* component : {&r.alternate_a[0], &r.alternate_a[1], &r.alternate_a[2]}) {
      const float c = *component;
      if (c == zero) continue;
      // Sharing the decay by component keeps the impulse's direction while its length drops: (3,
      // 0, 4) has length 5, so a decay of 1 this tick leaves (2.4, 0, 3.2), length 4. The clamp
      // below stops a component from crossing zero.
      const float step = dt * image(kImpulseDecay) * std::fabs(c) / length;
      if (c > zero) *component = c - step > zero ? c - step : zero;
      else *component = c + step < zero ? c + step : zero;
    }
  }
}

void Step::Heading() {
  PlayerRecord& r = p();
  float heading = r.yaw + r.turn_rate * dt * image(kHeadingRateScale);
  const float full = image(kFullTurnDegrees);
  // Far-out or broken values would keep the wrap loop from ending.
  if (std::isfinite(heading) && full > zero) {
    // fmod cuts a huge value down so that the loops stay short. The order of the loops matters: a
    // tiny negative heading can round up to exactly a full turn, which the second loop then brings
    // to 0, keeping the result below a full turn.
    if (std::fabs(heading) > 64.0f * full) heading = std::fmod(heading, full);
    while (heading < zero) heading += full;
    while (!(heading < full)) heading -= full;
  }
  r.yaw = heading;
}

void Step::StanceHeight() {
  PlayerRecord& r = p();
  const int32_t s = std::min<int32_t>(r.stance, static_cast<int32_t>(r.headroom.get()));
  const float target = s == 0 ? image(kConst3B40) : s == 1 ? image(kConst3714) : zero;
  if (r.head_height != target) {
    const float rate = image(kImageHalf);
    // The approach step gets the height and its speed by guest address and updates them in place,
    // which is why both are read again below.
    const uint32_t player = CurrentPlayerAddress(base);
    slots::SpeedApproachStep.Call(ctx, base, player + uint32_t(offsetof(PlayerRecord, head_height)), 0u,
                                  player + uint32_t(offsetof(PlayerRecord, head_height_speed)), target, rate, rate,
                                  image(kConstADC));
  }
  if (p().head_height == target) p().head_height_speed = zero;
}

// Ground motion winds down the sounds of the alternate mode: the idle sound loses a whole number
// of level units per tick and stops once the level is below 1, while the move sound stops at once.
void Step::AltSoundsDown() {
  const uint32_t idle = Load32(base, kAltSoundIdle);
  if (idle != 0 && slots::GetSoundState.Call(ctx, base, idle) != 0) {
    const int32_t level = static_cast<int32_t>(Load32(base, kAltSoundLevel)) -
                          TruncToInt(dt * image(kConst371C));
    Store32(base, kAltSoundLevel, static_cast<uint32_t>(level));
    if (level < 1)
      slots::StopSound.Call(ctx, base, idle);
    else call(slots::SharedEmptyRoutine, {idle, 8, static_cast<uint32_t>(level)});
  }
  const uint32_t move = Load32(base, kAltSoundMove);
  if (move != 0 && slots::GetSoundState.Call(ctx, base, move) != 0) slots::StopSound.Call(ctx, base, move);
}

// The room is copied into the frame because the query takes an address, and the four result words
// are cleared so that an old contact cannot be read again. A contact sets blocked for the rest of
// the tick; a later clear probe does not reset it.
bool Step::Probe(uint32_t room, float x, float z, float radius, uint32_t result) {
  GuestFrame frame(ctx, 16);
  Store32(base, frame.locals(), room);
  for (uint32_t k = 0; k < 4; ++k) Store32(base, result + 4 * k, 0);
  slots::PlayerMoveCollisionQuery.Call(ctx, base, frame.locals(), x, z, radius, result);
  const bool contact = slots::LoadWordAt4.Call(ctx, base, result) != 0;
  if (contact) blocked = 1;
  return contact;
}

void Step::Slide(uint32_t scratch, float x0, float z0, uint32_t room0, float& ex, float& ez, float dx,
                 float dz) {
  const uint32_t out_a = scratch, out_b = scratch + 64, contact = scratch + 128;
  slots::FindFlaggedTileQuad.Call(ctx, base, out_a, out_b, contact);
  auto q = [&](uint32_t point, uint32_t axis) { return LoadF32(base, contact + 12 * point + 4 * axis); };
  PlayerRecord& r = p();
  // Ground already above the quad's point 2 needs no slide, so the first move stands.
  if (r.ground_height > q(2, 1)) return;
  const float radius = r.collision_radius;

  // f is the share of the move made before the body touches the line through points 0 and 1. With
  // radius 1, a start distance of 3 and an end distance of 0.5, it is (3 - 1) / (3 - 0.5) = 0.8; a
  // move that crosses the line keeps 0.
  float f = zero;
  {
    const float ex0 = q(1, 0) - q(0, 0), ez0 = q(1, 2) - q(0, 2);
    const float len = std::sqrt(ex0 * ex0 + ez0 * ez0);
    const float nx = (q(1, 2) - q(0, 2)) / len, nz = (q(0, 0) - q(1, 0)) / len;
    float s0 = nx * (x0 - q(0, 0)) + nz * (z0 - q(0, 2));
    float s1 = nx * (x0 + dx - q(0, 0)) + nz * (z0 + dz - q(0, 2));
    if (s0 * s1 > zero) {
      if (s1 < zero) {
        s0 = -s0;
        s1 = -s1;
      }
      if (s0 > s1 && s1 <= radius && s0 >= radius) f = (s0 - radius) / (s0 - s1);
    }
  }
  const float move = std::sqrt(dx * dx + dz * dz);
  if (move > zero) {
    // The rest of the move is turned into height. If that would reach point 2's height or pass it,
    // the height is cut to what remains and the unused travel goes back into f.
    slide = (one - f) * move * image(kConst3264);
    if (!(q(2, 1) > slide + r.ground_height)) {
      slide = q(2, 1) - r.ground_height;
      f = f + ((one - f) * move - slide * image(kConst30B4)) / move;
    }
  }
  // The first move has already changed the position, so position and floor triangle both go back
  // to the start before the corrected move is made.
  r.position[0] = x0;
  r.position[2] = z0;
  r.floor_triangle = room0;

  const float d2x = q(2, 0) - q(0, 0), d2z = q(2, 2) - q(0, 2);
  const float d3x = q(3, 0) - q(0, 0), d3z = q(3, 2) - q(0, 2);
  const bool third = d3x * d3x + d3z * d3z < d2x * d2x + d2z * d2z;
  const float rise = q(2, 1) - q(0, 1);
  // This is the horizontal run per unit of height, toward the nearer of points 2 and 3. A run of 1
  // over a rise of 2 with a slide of 0.5 adds 0.25 to the move.
  const float e_x = (third ? d3x : d2x) / rise, e_z = (third ? d3z : d2z) / rise;

  const uint32_t m = scratch + 192;
  ex = f * dx + slide * e_x;
  ez = f * dz + slide * e_z;
  auto& slid = View<Vec3>(base, m);
  slid.x = ex;
  slid.y = zero;
  slid.z = ez;
  slots::PlayerMoveWithCollision.Call(ctx, base, m, p().sideways_aim == zero ? 1u : 0u);
}

void Step::GroundMotion() {
  AltSoundsDown();
  PlayerRecord& r = p();
  const float k = image(kDriftScale);
  const float c = r.facing_x, s = r.facing_z;
  // The wanted drift is perpendicular to the facing and grows with the sideways aim; only a scaled
  // part of the difference is applied in one tick.
  const float tx = -(r.sideways_aim * s * k), tz = r.sideways_aim * c * k;
  const float diff_x = tx - r.sideways_drift[0], diff_z = tz - r.sideways_drift[1];
  const float corr_x = diff_x * image(kConst3894), corr_z = diff_z * image(kConst3894);

  const float g = image(kConst3720);
  float measure = std::max({std::fabs(r.walk_speed), std::fabs(r.strafe_speed * g), std::fabs(r.turn_rate * g)});
  const float diff2 = diff_x * diff_x + diff_z * diff_z;
  if (diff2 > zero) {
    measure = std::max(measure, std::min(g, slots::FloatSqrt.Call(ctx, base, diff2) / k));
  }
  speed = measure;

  const float th = image(kConst3258);
  float level = r.speed_value;
  // The level falls below the threshold and rises above it, in proportion to the distance from it,
  // and is then held between zero and one.
  if (th > measure) level -= (th - measure) * dt * image(kConst3C7C);
  else level += (measure - th) * dt * image(kConst3C80);
  r.speed_value = std::min(std::max(level, zero), one);

  slots::ViewOrientStep.Call(ctx, base, measure, static_cast<float>(r.walk_speed),
                             image(kRootTravel) * dt * image(kImageHalf) * r.strafe_speed);

  PlayerRecord& start = p();
  const float x0 = start.position[0], z0 = start.position[2];
  const uint32_t room0 = start.floor_triangle;
  const float cc = start.facing_x, ss = start.facing_z, m1 = start.root_motion[0], m2 = start.root_motion[2];
  // Root motion is turned from the body's axes to the world's: component 2 runs along the facing
  // and component 0 across it.
  float dx = (cc * m2 - ss * m1) * dt + corr_x;
  float dz = (ss * m2 + cc * m1) * dt + corr_z;
  if (slots::ReadModifierSwitchWord.Call(ctx, base) != 0) {
    const float u = p().strafe_speed, v = p().walk_speed, extra = image(kConstB88);
    dx += dt * (cc * v - ss * u) * extra;
    dz += dt * (ss * v + cc * u) * extra;
  }

  GuestFrame frame(ctx, 256);
  const uint32_t m = frame.locals(), result = m + 16, scratch = m + 32;
  auto& m_v = View<Vec3>(base, m);
  m_v.x = dx;
  m_v.y = zero;
  m_v.z = dz;
  slots::PlayerMoveWithCollision.Call(ctx, base, m, p().sideways_aim == zero ? 1u : 0u);
  float ex = dx, ez = dz;

  const float radius = p().collision_radius;
  // The results of the first two probes are dropped, but they can still set blocked. Only the
  // probe at the new position with the plain radius, or failing that the one back at the start,
  // leads to a slide.
  Probe(room0, x0, z0, radius * image(kConst3C78), result);
  Probe(p().floor_triangle, p().position[0], p().position[2], radius * image(kProbeRadiusB), result);
  bool last = Probe(p().floor_triangle, p().position[0], p().position[2], radius, result);
  if (!last) last = Probe(room0, x0, z0, radius * image(kConst3C74), result);
  if (last) Slide(scratch, x0, z0, room0, ex, ez, dx, dz);

  PlayerRecord& moved = p();
  const float e2 = ex * ex + ez * ez;
  float share = zero;
  // The drift takes the correction only as far as the player really moved: if a wall allows 1 unit
  // out of 2, half is added. A zero move skips the division.
  if (e2 != zero) {
    const float mx = moved.position[0] - x0, mz = moved.position[2] - z0;
    share = std::sqrt((mx * mx + mz * mz) / e2);
  }
  moved.sideways_drift[0] = moved.sideways_drift[0] + share * corr_x;
  moved.sideways_drift[1] = moved.sideways_drift[1] + share * corr_z;
}

void Step::SwayAndHands() {
  PlayerRecord& r = p();
  float blend = r.head_height_speed * image(kConst325C) + r.pitch_rate * image(kConst3C70);
  TB_CALL(PlayerControlModelStep);
  // The float result must be taken before the next guest call can overwrite it.
  float phase = FloatResult(ctx);
  blend = std::min(std::max(blend, image(kImageMinusOne)), one);
  if (p().motion_anim == 1) phase *= image(kConst3C6C);
  slots::HandSwayStep.Call(ctx, base, phase, speed, blend, static_cast<float>(p().turn_rate));
  slots::SetHandBob.Call(ctx, base, image(kDegreesToRadians) * p().tilt_input);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PlayerControlStep, uint32_t, uint32_t, uint32_t held, uint32_t previous, float look_x,
                         float look_y, float move_x, float move_y) {
  Step step{ctx, base, ImageFloat(base, kConstA80), ImageFloat(base, kConstAD8), LoadF32(base, kFrameStepFloat)};
  step.slide = step.zero;
  step.speed = step.zero;

  step.HandCountdown();
  step.p().view_mode_word = 0;
  TB_CALL(PlayerHitEffectsStep);
  TB_CALL(PlayerExplosionStep);
  slots::PadControl.Call(ctx, base, 0u, 0u, held, previous, look_x, look_y, move_x, move_y);
  if (slots::PauseWord.Call(ctx, base) != 0) TB_CALL(PlayerLoopSoundStep);
  step.Menu();
  // Modes other than 0 and 1 skip the impulses but still use the ordinary heading and ground
  // motion.
  if (step.alt_mode() == 0) step.ImpulseAndPush();
  if (step.alt_mode() == 1) TB_CALL(AltControlHeadingPhase);
  else step.Heading();
  TB_CALL(PlayerAngleStep);
  step.StanceHeight();
  if (step.alt_mode() == 1) {
    TB_CALL(AltControlMotionPhase);
    step.speed = FloatResult(ctx);
  } else {
    step.GroundMotion();
  }
  step.SwayAndHands();
  if (Load32(base, kAltControlRecord) != 0 && step.alt_mode() == 1 && Load32(base, kAltControlState) == 2) {
    TB_CALL(AltControlObjectPhase);
  }
  // In mode 1 no probe or slide of this step runs, so both values are still zero here.
  slots::PlayerVerticalStep.Call(ctx, base, step.blocked, step.slide);
  TB_CALL(PlayerViewPositionStep);
  TB_CALL(PlayerFootprintUpdate);
  TB_CALL(PlayerEdgePushStep);
}
