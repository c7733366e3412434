// The debug menu's free camera, flown through the stage from the pad, and the
// shaded ellipse strip of the menu's model display.
#include <cmath>

#include "active_objects/active_objects.h"
#include "game_items/hands.h"
#include "players/present_players.h"
#include "active_objects/fly_camera.h"
#include "image_constants.h"
#include "unplaced_zero.h"
#include "players/player_record.h"
#include "players/record_accessors.h"
#include "active_objects/upper_calls.h"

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
constexpr uint32_t kRadiusX = kUnplacedBase + 0x10134;
constexpr uint32_t kRadiusZ = kUnplacedBase + 0x10138;
constexpr uint32_t kShadeBase = kUnplacedBase + 0x1013C;
constexpr uint32_t kShadeRange = kUnplacedBase + 0x10140;
constexpr uint32_t kVertexBase = kUnplacedBase + 0x10144;

// Laid over fixed guest memory, so field order and sizes must stay; the asserts below pin them.
// The yaw and pitch sines are kept here, their cosines in FlyCameraViewBlock, and FlyCameraControl
// refreshes the four together.
struct FlyCameraState {
  be<int32_t> frames;  // since the camera was placed
  Vec3 position;       // +4
  be<float> yaw;       // +16
  be<float> yaw_sine;  // +20
  be<float> pitch;     // +24
  be<float> pitch_sine;  // +28
  // The same word as kFlyCameraPrevButtons: FlyCameraControl stores it by address and move reads
  // it through this field.
  be<uint32_t> previous_buttons;  // +32
};
static_assert(offsetof(FlyCameraState, yaw) == 16 && offsetof(FlyCameraState, pitch_sine) == 28 &&
              kFlyCameraState + offsetof(FlyCameraState, previous_buttons) == kFlyCameraPrevButtons);
struct FlyCameraViewBlock {
  Vec3 look;
  Vec3 up;                  // +12
  be<float> yaw_cosine;     // +24
  be<float> pitch_cosine;   // +28
  uint8_t unknown32[8];
  be<float> max_speed;      // +40
  be<float> speed;          // +44
};
static_assert(offsetof(FlyCameraViewBlock, yaw_cosine) == 24 && offsetof(FlyCameraViewBlock, max_speed) == 40 &&
              offsetof(FlyCameraViewBlock, speed) == 44);
constexpr uint32_t kPosition = offsetof(FlyCameraState, position);
constexpr uint32_t kLook = offsetof(FlyCameraViewBlock, look), kUp = offsetof(FlyCameraViewBlock, up);

// A vertex of the ellipse strip.
struct StripVertex {
  // The height comes third, after z, unlike in Vec3.
  be<float> x, z, y;     // +0
  be<uint16_t> word12;
  uint8_t pad14[2];
  be<float> u, v;        // +16
  uint8_t colour[4];     // +24
};
static_assert(offsetof(StripVertex, word12) == 12 && offsetof(StripVertex, u) == 16 &&
              offsetof(StripVertex, colour) == 24);

// Either bit holds the camera still: FlyCameraControl then skips move but still refreshes the
// angles, the vectors and the stored buttons.
constexpr uint32_t kFreeze = 0x10 | 0x20;
constexpr uint32_t kBoostButton = 0x2000;
constexpr uint32_t kFaster = 0x8000, kSlower = 0x4000;
constexpr uint32_t kLeft = 0x0200 | 0x0002, kRight = 0x0100 | 0x0001;
constexpr uint32_t kPitchDown = 0x800, kPitchUp = 0x400;
constexpr uint32_t kRise = 0x20000, kSink = 0x10000;
constexpr int32_t kBodyStepFrame = 4;
constexpr uint32_t kVertexSize = 28;

float f(const uint8_t* base, uint32_t address) { return LoadF32(base, address); }

// Takes the dead band out of a stick axis, so that movement starts from zero at its edge. With
// limits of -10 and 10, an input of 15 gives 5, -15 gives -5, and 7 gives 0.
float dead_zone(const uint8_t* base, float a) {
  if (a < f(base, kDeadLow)) return a + f(base, kDeadHigh);
  if (a > f(base, kDeadHigh)) return a - f(base, kDeadHigh);
  return 0.0f;
}

// Into [zero, period). A period that is not positive, or an angle that is
// not finite, would never settle: those leave the angle as it is.
float wrap(const uint8_t* base, float angle) {
  const float zero = ImageFloat(base, kConstA80), period = f(base, kPeriod);
  // Written as a negated comparison so that a NaN period is refused too.
  if (!(period > 0.0f) || !std::isfinite(angle)) return angle;
  // Beyond 64 periods the bulk goes in one step: a huge float minus one period can round back to
  // itself, and the loops below would not end. fmod keeps the sign, so the first loop may still
  // add a period: with zero at 0 and a period of 360, -36100 becomes -100 and then 260.
  if (std::fabs(angle - zero) > 64.0f * period) angle = zero + std::fmod(angle - zero, period);
  while (angle < zero) angle += period;
  while (!(angle < period)) angle -= period;
  return angle;
}

// Applies one call's input to position, speed and angles. The sine and cosine are those of the
// previous FlyCameraControl call, so a turn made here steers the movement from the next call on.
void move(uint8_t* base, float axis0, float axis1, uint32_t buttons) {
  auto& s = View<FlyCameraState>(base, kFlyCameraState);
  auto& v = View<FlyCameraViewBlock>(base, kFlyCameraViewBlock);
  // The boost factor replaces the plain unit and scales the travel as well as the yaw and pitch
  // steps.
  const float b = f(base, (buttons & kBoostButton) != 0 ? kBoost : kFlyUnit);
  // Bits that are down now and were up at the previous call, so holding a speed button changes the
  // speed once per press rather than on each call.
  const uint32_t pressed = buttons & ~s.previous_buttons.get();
  if ((pressed & kFaster) != 0) v.speed = v.speed * f(base, kSpeedUp);
  if ((pressed & kSlower) != 0) v.speed = v.speed * f(base, kSlowDown);
  if (v.speed > v.max_speed) v.speed = v.max_speed.get();
  const float speed = v.speed * b;
  const float sine = s.yaw_sine, cosine = v.yaw_cosine;
  const float strafe = f(base, kStrafe);
  // Forward is (sine, -cosine) on the ground plane, the horizontal part of the look vector: at yaw
  // 0 a positive axis1 lowers z. Pitch plays no part, so looking up or down does not change the
  // height.
  s.position.x += sine * speed * axis1;
  s.position.z += -(cosine * speed * axis1);
  if ((buttons & kLeft) != 0) {
    s.position.x += -(cosine * speed * strafe);
    s.position.z += -(sine * speed * strafe);
  }
  // Right is (cosine, sine) and left its negative, so holding both cancels out.
  if ((buttons & kRight) != 0) {
    s.position.x += cosine * speed * strafe;
    s.position.z += sine * speed * strafe;
  }
  s.yaw += axis0 * b * f(base, kTurn);
  // The pitch step uses the same image float that multiplies the speed on a kFaster press;
  // changing that float changes both.
  if ((buttons & kPitchDown) != 0) s.pitch += -(b * f(base, kSpeedUp));
  if ((buttons & kPitchUp) != 0) s.pitch += b * f(base, kSpeedUp);
  if ((buttons & kRise) != 0) s.position.y += speed * strafe;
  if ((buttons & kSink) != 0) s.position.y += -(speed * strafe);
}

}  // namespace
}  // namespace tb

// r3 (the player index) goes on to PlayerViewPosition as it came in.
TB_GUEST_SIGNED_FUNCTION(RecordViewPositionMark) {
  const uint32_t from = slots::PlayerViewPosition.Call(ctx, base);
  auto& s = View<FlyCameraState>(base, kFlyCameraState);
  s.position = View<Vec3>(base, from);
  // Zero marks the camera as just placed: the next FlyCameraControl call resets both hands and
  // starts the count to kBodyStepFrame again. Yaw and pitch keep their old values.
  s.frames = 0;
}

TB_GUEST_SIGNED_FUNCTION(FlyCameraControl, double stick_x, double stick_y, uint32_t buttons) {
  auto& s = View<FlyCameraState>(base, kFlyCameraState);
  auto& v = View<FlyCameraViewBlock>(base, kFlyCameraViewBlock);
  const float axis0 = dead_zone(base, static_cast<float>(stick_x));
  const float axis1 = dead_zone(base, static_cast<float>(stick_y));
  // This must come before the buttons are stored below, since move compares them with those of the
  // previous call.
  if ((buttons & kFreeze) == 0) move(base, axis0, axis1, buttons);
  s.yaw = wrap(base, s.yaw);
  s.pitch = wrap(base, s.pitch);
  // Stored angles are in units of kPeriod to a turn; the factor scales them for std::sin and
  // std::cos, which take radians.
  const float a = s.yaw * f(base, kAngleFactor), p = s.pitch * f(base, kAngleFactor);
  const float sa = std::sin(a), ca = std::cos(a), sp = std::sin(p), cp = std::cos(p);
  s.yaw_sine = sa;
  v.yaw_cosine = ca;
  s.pitch_sine = sp;
  v.pitch_cosine = cp;
  // Look and up are unit vectors at right angles. With both angles at 0, look is (0, 0, -1) and up
  // is (0, 1, 0).
  v.look.x = cp * sa, v.up.x = -(sa * sp);
  v.look.y = sp, v.up.y = cp;
  v.look.z = -(ca * cp), v.up.z = sp * ca;
  Store32(base, kFlyCameraPrevButtons, buttons);
  slots::SetCurrentPlayerFactor.Call(ctx, base, f(base, kFlyViewFactor));
  const int32_t frames = s.frames;
  s.frames = frames + 1;
  if (frames == 0) {
    slots::HandResetState.Call(ctx, base, 0u);
    slots::HandResetState.Call(ctx, base, 1u);
  }
  // True on the fourth call after the camera was placed, when the old count is 3, and only if the
  // current player has a body.
  if (frames + 1 == kBodyStepFrame && View<PlayerRecord>(base, CurrentPlayerAddress(base)).body_object.get() != 0)
    ActiveObjectsCallsUp().player_body_model_step.Call(ctx, base);
}

// Hands over the addresses of the position, look and up vectors, so FlyCameraControl has to have
// filled the last two before this runs.
TB_GUEST_SIGNED_FUNCTION(FixedViewMatrixBuild) {
  ActiveObjectsCallsUp().view_matrix_build.Call(ctx, base, kFlyCameraState + kPosition, kFlyCameraViewBlock + kLook,
                                                kFlyCameraViewBlock + kUp);
}

// Writes n vertices for a positive n, one for n = 0 and none for a negative n, so out needs 28
// bytes for each. A shade of 0 or more colours the whole strip; a negative one asks for a shade
// computed from the angle.
TB_GUEST_SIGNED_FUNCTION(EllipseStripVertices, uint32_t out, int32_t n, int32_t shade) {
  if (n < 0) return;
  UnplacedDataMissing(base, kRadiusX, 8, "kRadiusX, kRadiusZ, kVertexBase",
                      "screens 3 and 4 draw no disc under the character");
  if (shade < 0)
    UnplacedDataMissing(base, kShadeBase, 8, "kShadeBase, kShadeRange", "the opening's disc is shaded black");
  const float vertex_base = f(base, kVertexBase);
  // Writes one vertex and moves out, captured by reference, on to the next.
  const auto put = [&](float x, float z, uint8_t s) {
    auto& vertex = View<StripVertex>(base, out);
    vertex.x = x;
    vertex.z = z;
    vertex.y = vertex_base;
    vertex.word12 = 0;
    vertex.u = vertex_base;
    vertex.v = vertex_base;
    vertex.colour[0] = vertex.colour[1] = vertex.colour[2] = s;
    vertex.colour[3] = 255;
    out += kVertexSize;
  };
  // Zigzags between the two sides of the ellipse. For n = 4, i = 0 and i = 4 give one vertex each
  // and i = 2 gives a mirrored pair, four in all. An odd n such as 5 ends on a pair at i = 4.
  for (int32_t i = 0; i <= n; i += 2) {
    // One vertex for n = 0: its angle is 0 rather than 0 / 0.
    const float t = n == 0 ? 0.0f : static_cast<float>(i) * f(base, kEllipseAngleSpan) / static_cast<float>(n);
    const float x = std::sin(t) * f(base, kRadiusX), z = -(std::cos(t) * f(base, kRadiusZ));
    uint8_t s = static_cast<uint8_t>(shade);
    if (shade < 0) {
      // The shade follows the cosine: with a base of 100 and a range of 50 it is 50 at angle 0 and
      // 150 where the cosine is -1.
      const float level = f(base, kShadeBase) - std::cos(t) * f(base, kShadeRange);
      // Converting a NaN or a float beyond int32_t is undefined in C++, so those become 0. Inside
      // that range the low byte is kept: 300 gives 44.
      s = std::isfinite(level) && std::fabs(level) < 2147483648.0f
              ? static_cast<uint8_t>(static_cast<int32_t>(level))
              : 0;
    }
    put(x, z, s);
    if (i > 0 && i < n) put(-x, z, s);
  }
}
