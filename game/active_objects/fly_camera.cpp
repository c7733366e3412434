// The debug menu's free camera, flown through the stage from the pad, and the
// shaded ellipse strip of the menu's model display.
#include <cmath>

#include "active_objects/active_objects.h"
#include "game_items/hands.h"
#include "players/present_players.h"
#include "active_objects/player_calls.h"
#include "image_constants.h"
#include "players/player_record.h"
#include "player_control/player_view.h"
#include "players/record_accessors.h"

using namespace tb;

namespace tb {
namespace {

// Image floats whose addresses are not known yet.
constexpr uint32_t kDeadLow = kUnplacedBase + 0x10100;
constexpr uint32_t kDeadHigh = kUnplacedBase + 0x10104;
constexpr uint32_t kBoost = kUnplacedBase + 0x1010C;
constexpr uint32_t kSpeedUp = kUnplacedBase + 0x10110;
constexpr uint32_t kSlowDown = kUnplacedBase + 0x10114;
constexpr uint32_t kStrafe = kUnplacedBase + 0x10118;
constexpr uint32_t kTurn = kUnplacedBase + 0x1011C;
constexpr uint32_t kPeriod = kUnplacedBase + 0x10120;
constexpr uint32_t kAngleFactor = kUnplacedBase + 0x10124;
constexpr uint32_t kFlyViewFactor = kUnplacedBase + 0x10128;
constexpr uint32_t kAngleSpan = kUnplacedBase + 0x10130;
constexpr uint32_t kRadiusX = kUnplacedBase + 0x10134;
constexpr uint32_t kRadiusZ = kUnplacedBase + 0x10138;
constexpr uint32_t kShadeBase = kUnplacedBase + 0x1013C;
constexpr uint32_t kShadeRange = kUnplacedBase + 0x10140;
constexpr uint32_t kVertexBase = kUnplacedBase + 0x10144;

// FlyCameraState.
constexpr uint32_t kFrames = 0, kPosition = 4, kYaw = 16, kYawSine = 20, kPitch = 24, kPitchSine = 28;
// FlyCameraViewBlock.
constexpr uint32_t kLook = 0, kUp = 12, kYawCosine = 24, kPitchCosine = 28,
                   kMaxSpeed = 40, kSpeed = 44;

constexpr uint32_t kFreeze = 0x10 | 0x20;
constexpr uint32_t kBoostButton = 0x2000;
constexpr uint32_t kFaster = 0x8000, kSlower = 0x4000;
constexpr uint32_t kLeft = 0x0200 | 0x0002, kRight = 0x0100 | 0x0001;
constexpr uint32_t kPitchDown = 0x800, kPitchUp = 0x400;
constexpr uint32_t kRise = 0x20000, kSink = 0x10000;
constexpr int32_t kBodyStepFrame = 4;
constexpr uint32_t kVertexSize = 28;

float f(const uint8_t* base, uint32_t address) { return LoadF32(base, address); }
void add(uint8_t* base, uint32_t address, float v) { StoreF32(base, address, LoadF32(base, address) + v); }

float dead_zone(const uint8_t* base, float a) {
  if (a < f(base, kDeadLow)) return a + f(base, kDeadHigh);
  if (a > f(base, kDeadHigh)) return a - f(base, kDeadHigh);
  return 0.0f;
}

// Into [zero, period). A period that is not positive, or an angle that is
// not finite, would never settle: those leave the angle as it is.
float wrap(const uint8_t* base, float angle) {
  const float zero = ImageFloat(base, kConstA80), period = f(base, kPeriod);
  if (!(period > 0.0f) || !std::isfinite(angle)) return angle;
  if (std::fabs(angle - zero) > 64.0f * period) angle = zero + std::fmod(angle - zero, period);
  while (angle < zero) angle += period;
  while (!(angle < period)) angle -= period;
  return angle;
}

void move(uint8_t* base, float axis0, float axis1, uint32_t buttons) {
  const uint32_t s = kFlyCameraState, v = kFlyCameraViewBlock;
  const float b = f(base, (buttons & kBoostButton) != 0 ? kBoost : kFlyUnit);
  const uint32_t pressed = buttons & ~Load32(base, kFlyCameraPrevButtons);
  if ((pressed & kFaster) != 0) StoreF32(base, v + kSpeed, f(base, v + kSpeed) * f(base, kSpeedUp));
  if ((pressed & kSlower) != 0) StoreF32(base, v + kSpeed, f(base, v + kSpeed) * f(base, kSlowDown));
  if (f(base, v + kSpeed) > f(base, v + kMaxSpeed)) StoreF32(base, v + kSpeed, f(base, v + kMaxSpeed));
  const float speed = f(base, v + kSpeed) * b;
  const float sine = f(base, s + kYawSine), cosine = f(base, v + kYawCosine);
  const float strafe = f(base, kStrafe);
  add(base, s + kPosition + 0, sine * speed * axis1);
  add(base, s + kPosition + 8, -(cosine * speed * axis1));
  if ((buttons & kLeft) != 0) {
    add(base, s + kPosition + 0, -(cosine * speed * strafe));
    add(base, s + kPosition + 8, -(sine * speed * strafe));
  }
  if ((buttons & kRight) != 0) {
    add(base, s + kPosition + 0, cosine * speed * strafe);
    add(base, s + kPosition + 8, sine * speed * strafe);
  }
  add(base, s + kYaw, axis0 * b * f(base, kTurn));
  if ((buttons & kPitchDown) != 0) add(base, s + kPitch, -(b * f(base, kSpeedUp)));
  if ((buttons & kPitchUp) != 0) add(base, s + kPitch, b * f(base, kSpeedUp));
  if ((buttons & kRise) != 0) add(base, s + kPosition + 4, speed * strafe);
  if ((buttons & kSink) != 0) add(base, s + kPosition + 4, -(speed * strafe));
}

}  // namespace
}  // namespace tb

// r3 (the player index) goes on to PlayerViewPosition as it came in.
TB_GUEST_FUNCTION(RecordViewPositionMark) {
  const uint32_t from = CallGuest(ctx, base, slots::PlayerViewPosition, {});
  for (uint32_t i = 0; i < 3; ++i) Store32(base, kFlyCameraState + kPosition + 4 * i, Load32(base, from + 4 * i));
  Store32(base, kFlyCameraState + kFrames, 0);
}

TB_GUEST_FUNCTION(FlyCameraControl) {
  const uint32_t s = kFlyCameraState, v = kFlyCameraViewBlock;
  const float axis0 = dead_zone(base, static_cast<float>(ctx.f1.f64));
  const float axis1 = dead_zone(base, static_cast<float>(ctx.f2.f64));
  const uint32_t buttons = ctx.r5.u32;
  if ((buttons & kFreeze) == 0) move(base, axis0, axis1, buttons);
  StoreF32(base, s + kYaw, wrap(base, f(base, s + kYaw)));
  StoreF32(base, s + kPitch, wrap(base, f(base, s + kPitch)));
  const float a = f(base, s + kYaw) * f(base, kAngleFactor), p = f(base, s + kPitch) * f(base, kAngleFactor);
  const float sa = std::sin(a), ca = std::cos(a), sp = std::sin(p), cp = std::cos(p);
  StoreF32(base, s + kYawSine, sa);
  StoreF32(base, v + kYawCosine, ca);
  StoreF32(base, s + kPitchSine, sp);
  StoreF32(base, v + kPitchCosine, cp);
  const float look[3] = {cp * sa, sp, -(ca * cp)}, up[3] = {-(sa * sp), cp, sp * ca};
  for (uint32_t i = 0; i < 3; ++i) {
    StoreF32(base, v + kLook + 4 * i, look[i]);
    StoreF32(base, v + kUp + 4 * i, up[i]);
  }
  Store32(base, kFlyCameraPrevButtons, buttons);
  ctx.f1.f64 = f(base, kFlyViewFactor);
  TB_CALL(SetCurrentPlayerFactor);
  const auto frames = static_cast<int32_t>(Load32(base, s + kFrames));
  Store32(base, s + kFrames, static_cast<uint32_t>(frames + 1));
  if (frames == 0) {
    CallGuest(ctx, base, slots::HandResetState, {0});
    CallGuest(ctx, base, slots::HandResetState, {1});
  }
  if (frames + 1 == kBodyStepFrame && View<PlayerRecord>(base, CurrentPlayerAddress(base)).body_object.get() != 0)
    TB_CALL(PlayerBodyModelStep);
}

TB_GUEST_FUNCTION(FixedViewMatrixBuild) {
  CallGuest(ctx, base, slots::ViewMatrixBuild,
            {kFlyCameraState + kPosition, kFlyCameraViewBlock + kLook, kFlyCameraViewBlock + kUp});
}

TB_GUEST_FUNCTION(EllipseStripVertices) {
  uint32_t out = ctx.r3.u32;
  const int32_t n = ctx.r4.s32, shade = ctx.r5.s32;
  if (n < 0) return;
  const float vertex_base = f(base, kVertexBase);
  const auto put = [&](float x, float z, uint8_t s) {
    StoreF32(base, out + 0, x);
    StoreF32(base, out + 4, z);
    StoreF32(base, out + 8, vertex_base);
    Store16(base, out + 12, 0);
    StoreF32(base, out + 16, vertex_base);
    StoreF32(base, out + 20, vertex_base);
    Store8(base, out + 24, s);
    Store8(base, out + 25, s);
    Store8(base, out + 26, s);
    Store8(base, out + 27, 255);
    out += kVertexSize;
  };
  for (int32_t i = 0; i <= n; i += 2) {
    // One vertex for n = 0: its angle is 0 rather than 0 / 0.
    const float t = n == 0 ? 0.0f : static_cast<float>(i) * f(base, kAngleSpan) / static_cast<float>(n);
    const float x = std::sin(t) * f(base, kRadiusX), z = -(std::cos(t) * f(base, kRadiusZ));
    uint8_t s = static_cast<uint8_t>(shade);
    if (shade < 0) {
      const float level = f(base, kShadeBase) - std::cos(t) * f(base, kShadeRange);
      s = std::isfinite(level) && std::fabs(level) < 2147483648.0f
              ? static_cast<uint8_t>(static_cast<int32_t>(level))
              : 0;
    }
    put(x, z, s);
    if (i > 0 && i < n) put(-x, z, s);
  }
}
