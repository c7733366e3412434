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
#include "scene/scene.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "game_state.h"
#include "image_constants.h"
#include "tb_pch/slot_named.h"

using namespace tb;
using namespace tb::frame;
namespace {

struct Step {
  PPCContext& ctx;
  uint8_t* base;
  float zero, one, dt;
  uint32_t blocked = 0;
  float slide = 0, speed = 0;

  RecordWords p() const { return {base, CurrentPlayerAddress(base)}; }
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

void Step::HandCountdown() {
  int32_t countdown = static_cast<int32_t>(Load32(base, kHandReselectCountdown));
  if (countdown <= 0) return;
  ++countdown;
  Store32(base, kHandReselectCountdown, static_cast<uint32_t>(countdown));
  if (countdown < 4) return;
  Store32(base, kHandReselectCountdown, 0);
  p().u(8404, 0);
  p().u(8400, 0);
  // The hands stand above the player's control.
  static const rex::GuestFunctionSlot& change_hand_item = SlotNamed("ChangeHandItem");
  for (uint32_t hand : {1u, 0u}) call(change_hand_item, {hand, call(slots::PlayerHandWord, {hand})});
}

void Step::Menu() {
  if (p().s(744) != 0) {
    call(slots::PlayerActionInputStep);
    return;
  }
  if (call(slots::IsNetworkGame) != 0) return;
  if (call(slots::PadConnected, {call(slots::GetMenuPlayerIndex)}) != 1) call(slots::MenuStateStep, {0, 0});
}

void Step::ImpulseAndPush() {
  const RecordWords r = p();
  if (std::min(r.s(416), r.s(8316)) == 0) {
    r.f(640, r.f(640) * image(kImageHalf));
    r.f(632, r.f(632) * image(kImageHalf));
  }
  const float dx = r.f(604), dz = r.f(608);
  if (r.f(664) != zero || r.f(672) != zero) {
    const float px = r.f(664), pz = r.f(672);
    const float lat = dx * pz - dz * px;
    const float neg = -(dx * px + dz * pz);
    // A push raises the speed toward its own direction; a faster speed that
    // way stays.
    if (lat > zero) r.f(640, std::max(r.f(640), lat));
    else if (lat < zero) r.f(640, std::min(r.f(640), lat));
    if (neg > zero) r.f(632, std::max(r.f(632), neg));
    else if (neg < zero) r.f(632, std::min(r.f(632), neg));
  }
  if (r.f(652) != zero || r.f(660) != zero) {
    const float qx = r.f(652), qz = r.f(660);
    r.f(640, r.f(640) + (dx * qz - dz * qx));
    r.f(632, r.f(632) + -(dx * qx + dz * qz));
    const float length = std::sqrt(qx * qx + qz * qz);
    for (uint32_t o : {652u, 656u, 660u}) {
      const float c = r.f(o);
      if (c == zero) continue;
      const float step = dt * image(kImpulseDecay) * std::fabs(c) / length;
      if (c > zero) r.f(o, c - step > zero ? c - step : zero);
      else r.f(o, c + step < zero ? c + step : zero);
    }
  }
}

void Step::Heading() {
  const RecordWords r = p();
  float heading = r.f(596) + r.f(600) * dt * image(kHeadingRateScale);
  const float full = image(kFullTurnDegrees);
  // Far-out or broken values would keep the wrap loop from ending.
  if (std::isfinite(heading) && full > zero) {
    if (std::fabs(heading) > 64.0f * full) heading = std::fmod(heading, full);
    while (heading < zero) heading += full;
    while (!(heading < full)) heading -= full;
  }
  r.f(596, heading);
}

void Step::StanceHeight() {
  const RecordWords r = p();
  const int32_t s = std::min(r.s(416), r.s(8316));
  const float target = s == 0 ? image(kConst3B40) : s == 1 ? image(kConst3714) : zero;
  if (r.f(420) != target) {
    const float rate = image(kImageHalf);
    CallWithFloats(ctx, base, slots::SpeedApproachStep, {r.address + 420, 0, r.address + 424},
                   {target, rate, rate, image(kConstADC)});
  }
  if (p().f(420) == target) p().f(424, zero);
}

void Step::AltSoundsDown() {
  const uint32_t idle = Load32(base, kAltSoundIdle);
  if (idle != 0 && call(slots::GetSoundState, {idle}) != 0) {
    const int32_t level = static_cast<int32_t>(Load32(base, kAltSoundLevel)) -
                          TruncToInt(dt * image(kConst371C));
    Store32(base, kAltSoundLevel, static_cast<uint32_t>(level));
    if (level < 1) call(slots::StopSound, {idle});
    else call(slots::SharedEmptyRoutine, {idle, 8, static_cast<uint32_t>(level)});
  }
  const uint32_t move = Load32(base, kAltSoundMove);
  if (move != 0 && call(slots::GetSoundState, {move}) != 0) call(slots::StopSound, {move});
}

bool Step::Probe(uint32_t room, float x, float z, float radius, uint32_t result) {
  GuestFrame frame(ctx, 16);
  Store32(base, frame.locals(), room);
  for (uint32_t k = 0; k < 4; ++k) Store32(base, result + 4 * k, 0);
  CallWithFloats(ctx, base, slots::PlayerMoveCollisionQuery, {frame.locals(), 0, 0, 0, result}, {x, z, radius});
  const bool contact = call(slots::LoadWordAt4, {result}) != 0;
  if (contact) blocked = 1;
  return contact;
}

void Step::Slide(uint32_t scratch, float x0, float z0, uint32_t room0, float& ex, float& ez, float dx,
                 float dz) {
  const uint32_t out_a = scratch, out_b = scratch + 64, contact = scratch + 128;
  call(slots::FindFlaggedTileQuad, {out_a, out_b, contact});
  auto q = [&](uint32_t point, uint32_t axis) { return LoadF32(base, contact + 12 * point + 4 * axis); };
  const RecordWords r = p();
  if (r.f(376) > q(2, 1)) return;
  const float radius = r.f(1496);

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
    slide = (one - f) * move * image(kConst3264);
    if (!(q(2, 1) > slide + r.f(376))) {
      slide = q(2, 1) - r.f(376);
      f = f + ((one - f) * move - slide * image(kConst30B4)) / move;
    }
  }
  r.f(1460, x0);
  r.f(1468, z0);
  r.u(1456, room0);

  const float d2x = q(2, 0) - q(0, 0), d2z = q(2, 2) - q(0, 2);
  const float d3x = q(3, 0) - q(0, 0), d3z = q(3, 2) - q(0, 2);
  const bool third = d3x * d3x + d3z * d3z < d2x * d2x + d2z * d2z;
  const float rise = q(2, 1) - q(0, 1);
  const float e_x = (third ? d3x : d2x) / rise, e_z = (third ? d3z : d2z) / rise;

  const uint32_t m = scratch + 192;
  ex = f * dx + slide * e_x;
  ez = f * dz + slide * e_z;
  auto& slid = View<Vec3>(base, m);
  slid.x = ex;
  slid.y = zero;
  slid.z = ez;
  call(slots::PlayerMoveWithCollision, {m, p().f(4892) == zero ? 1u : 0u});
}

void Step::GroundMotion() {
  AltSoundsDown();
  RecordWords r = p();
  const float k = image(kDriftScale);
  const float c = r.f(1472), s = r.f(1480);
  const float tx = -(r.f(4892) * s * k), tz = r.f(4892) * c * k;
  const float diff_x = tx - r.f(4896), diff_z = tz - r.f(4900);
  const float corr_x = diff_x * image(kConst3894), corr_z = diff_z * image(kConst3894);

  const float g = image(kConst3720);
  float measure = std::max({std::fabs(r.f(640)), std::fabs(r.f(632) * g), std::fabs(r.f(600) * g)});
  const float diff2 = diff_x * diff_x + diff_z * diff_z;
  if (diff2 > zero) {
    CallWithFloats(ctx, base, slots::FloatSqrt, {}, {diff2});
    measure = std::max(measure, std::min(g, FloatResult(ctx) / k));
  }
  speed = measure;

  const float th = image(kConst3258);
  float level = r.f(700);
  if (th > measure) level -= (th - measure) * dt * image(kConst3C7C);
  else level += (measure - th) * dt * image(kConst3C80);
  r.f(700, std::min(std::max(level, zero), one));

  CallWithFloats(ctx, base, slots::ViewOrientStep, {},
                 {measure, r.f(640), image(kRootTravel) * dt * image(kImageHalf) * r.f(632)});

  r = p();
  const float x0 = r.f(1460), z0 = r.f(1468);
  const uint32_t room0 = r.u(1456);
  const float cc = r.f(1472), ss = r.f(1480), m1 = r.f(1572), m2 = r.f(1580);
  float dx = (cc * m2 - ss * m1) * dt + corr_x;
  float dz = (ss * m2 + cc * m1) * dt + corr_z;
  if (call(slots::ReadModifierSwitchWord) != 0) {
    const float u = p().f(632), v = p().f(640), extra = image(kConstB88);
    dx += dt * (cc * v - ss * u) * extra;
    dz += dt * (ss * v + cc * u) * extra;
  }

  GuestFrame frame(ctx, 256);
  const uint32_t m = frame.locals(), result = m + 16, scratch = m + 32;
  auto& m_v = View<Vec3>(base, m);
  m_v.x = dx;
  m_v.y = zero;
  m_v.z = dz;
  call(slots::PlayerMoveWithCollision, {m, p().f(4892) == zero ? 1u : 0u});
  float ex = dx, ez = dz;

  const float radius = p().f(1496);
  Probe(room0, x0, z0, radius * image(kConst3C78), result);
  Probe(p().u(1456), p().f(1460), p().f(1468), radius * image(kProbeRadiusB), result);
  bool last = Probe(p().u(1456), p().f(1460), p().f(1468), radius, result);
  if (!last) last = Probe(room0, x0, z0, radius * image(kConst3C74), result);
  if (last) Slide(scratch, x0, z0, room0, ex, ez, dx, dz);

  r = p();
  const float e2 = ex * ex + ez * ez;
  float share = zero;
  if (e2 != zero) {
    const float mx = r.f(1460) - x0, mz = r.f(1468) - z0;
    share = std::sqrt((mx * mx + mz * mz) / e2);
  }
  r.f(4896, r.f(4896) + share * corr_x);
  r.f(4900, r.f(4900) + share * corr_z);
}

void Step::SwayAndHands() {
  const RecordWords r = p();
  float blend = r.f(424) * image(kConst325C) + r.f(620) * image(kConst3C70);
  TB_CALL(PlayerControlModelStep);
  float phase = FloatResult(ctx);
  blend = std::min(std::max(blend, image(kImageMinusOne)), one);
  if (p().s(1552) == 1) phase *= image(kConst3C6C);
  CallWithFloats(ctx, base, slots::HandSwayStep, {}, {phase, speed, blend, p().f(600)});
  CallWithFloats(ctx, base, slots::SetHandBob, {}, {image(kDegreesToRadians) * p().f(616)});
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PlayerControlStep, uint32_t, uint32_t, uint32_t held, uint32_t previous, float look_x,
                         float look_y, float move_x, float move_y) {
  Step step{ctx, base, ImageFloat(base, kConstA80), ImageFloat(base, kConstAD8), LoadF32(base, kFrameStepFloat)};
  step.slide = step.zero;
  step.speed = step.zero;

  step.HandCountdown();
  step.p().s(128, 0);
  TB_CALL(PlayerHitEffectsStep);
  TB_CALL(PlayerExplosionStep);
  slots::PadControl.Call(ctx, base, 0u, 0u, held, previous, look_x, look_y, move_x, move_y);
  if (CallGuest(ctx, base, slots::PauseWord, {}) != 0) TB_CALL(PlayerLoopSoundStep);
  step.Menu();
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
  CallWithFloats(ctx, base, slots::PlayerVerticalStep, {step.blocked}, {step.slide});
  TB_CALL(PlayerViewPositionStep);
  TB_CALL(PlayerFootprintUpdate);
  TB_CALL(PlayerEdgePushStep);
}
