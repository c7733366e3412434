// The settling turn of a landed object: from its present orientation to a
// rest orientation that keeps its heading, upright or upside down.
#include <cmath>

#include "world_records/world_records.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "stage_objects/object_motion.h"
#include "game_state.h"
#include "image_constants.h"
#include "stage_objects/object_records.h"

using namespace tb;

namespace tb {
namespace {

// Working storage laid out in the guest frame, because the matrix routines take guest addresses;
// hence the big-endian element type.
struct SettleLocals {
  be<float> angles[4];
  be<float> m1[16], m2[16], m3[16], rest[16];
};

// The angle comes back in the floating-point register f1, so it has to be read before another
// guest call can overwrite it.
float call_angle(PPCContext& ctx, uint8_t* base, float cosine) {
  slots::AngleFromCosine.Call(ctx, base, cosine);
  return static_cast<float>(ctx.f1.f64);
}

}  // namespace
}  // namespace tb

// Bit 0x10000 is cleared on every call, even for an object that is not in flight. The rest runs
// only in flight, where linked is the motion record.
TB_GUEST_SIGNED_FUNCTION(ActiveObjectRotateStep, uint32_t object, uint32_t v) {
  auto& obj = View<ObjectRecord>(base, object);
  uint32_t state = obj.state & ~0x10000u;
  obj.state = state;
  if ((state & kObjectInFlightState) == 0) return;
  const uint32_t motion = obj.linked;
  // This kind gets no settling turn. The flight bit and the link go together with the record, so
  // that nothing takes the released address for a live motion record.
  if (obj.kind == 1) {
    slots::ReleaseMotionRecord.Call(ctx, base, motion);
    obj.state = state & ~kObjectInFlightState;
    obj.linked = 0;
    return;
  }
  auto& m = View<MotionRecord>(base, motion);
  m.flags = m.flags.get() & ~(kMotionDropped | kMotionFlight);
  m.word136 = 0;
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);

  GuestFrame frame(ctx, sizeof(SettleLocals));
  const uint32_t at = frame.locals();
  auto& l = View<SettleLocals>(base, at);
  const uint32_t angles = at, m1 = at + static_cast<uint32_t>(offsetof(SettleLocals, m1)), m2 = at + static_cast<uint32_t>(offsetof(SettleLocals, m2));
  const uint32_t m3 = at + static_cast<uint32_t>(offsetof(SettleLocals, m3)), rest = at + static_cast<uint32_t>(offsetof(SettleLocals, rest));
  const uint32_t matrix = object + 24;
  const uint32_t start = motion + static_cast<uint32_t>(offsetof(MotionRecord, start_orientation));
  const uint32_t rest_q = motion + static_cast<uint32_t>(offsetof(MotionRecord, rest_orientation));
  // The angles buffer is used again for the rest orientation further down, so m1 and the start
  // quaternion must be made from it first.
  slots::MatrixFacingDirection.Call(ctx, base, matrix, angles);
  slots::MatrixFromEulerAngles.Call(ctx, base, angles, m1);
  slots::MatrixFromEulerAnglesAlt.Call(ctx, base, angles, start);

  slots::MatrixTransposeRotation.Call(ctx, base, m1, m2);
  // The transpose of a rotation is its inverse, so the product takes the rotation out of the
  // object's matrix. The row lengths of what remains are the scales: a row (0, 0, 2) gives 2.
  slots::MatrixMultiplyAlt.Call(ctx, base, m2, matrix, m3);
  for (unsigned row = 0; row < 3; ++row) {
    const float a = l.m3[4 * row], b = l.m3[4 * row + 1], c = l.m3[4 * row + 2];
    m.motion192[row] = std::sqrt(a * a + b * b + c * c);
  }

  // Heading from the first row in the ground plane.
  float hx = obj.matrix[0], hz = obj.matrix[2];
  // A first row that points straight up or down has no heading, and the test avoids dividing by
  // its zero length. Otherwise (3, 4) is shortened to (0.6, 0.8).
  if (hx == zero && hz == zero) {
    hx = zero;
    hz = zero;
  } else {
    const float s = one / std::sqrt(hx * hx + hz * hz);
    hx = hx * s;
    hz = hz * s;
  }
  for (auto& e : l.rest) e = zero;
  l.rest[0] = hx;
  l.rest[2] = hz;
  // A negative y in the second row means the object lies upside down. The third row changes sign
  // along with the second, so the matrix stays a rotation and does not become a mirror image.
  if (!(obj.matrix[5] < zero)) {
    l.rest[5] = one;
    l.rest[8] = -hz;
    l.rest[10] = hx;
  } else {
    l.rest[5] = ImageFloat(base, kImageMinusOne);
    l.rest[8] = hz;
    l.rest[10] = -hx;
  }
  l.rest[15] = one;
  slots::MatrixFacingDirection.Call(ctx, base, rest, angles);
  slots::MatrixFromEulerAnglesAlt.Call(ctx, base, angles, rest_q);
  slots::QuaternionBlendLinear.Call(ctx, base, start, rest_q);
  m.motion96 = zero;

  // The angle between the present first row and the levelled one, that is, how far the object must
  // turn. It uses m1 because the object's own matrix carries scale, which would spoil the cosine.
  const float heading = call_angle(ctx, base, l.m1[2] * l.rest[2] + l.m1[1] * l.rest[1] + l.m1[0] * l.rest[0]);
  const float c = obj.matrix[1];
  const auto& vel = View<Vec3>(base, v);
  const float vx = vel.x, vy = vel.y, vz = vel.z;
  float rate;
  // When the first row's tilt lies further from level than v's y, as with c = 0.5 and vy = 0.2,
  // the rate depends on the angle alone.
  if (heading > zero && ((c > zero && c > vy) || (c < zero && c < vy))) {
    rate = ImageFloat(base, kConst3724) / (ImageFloat(base, kTurnRateA) * heading);
  } else {
    const float scale = obj.model.at(base).scale;
    // Both vectors are taken to carry the model's scale, so dividing by its square leaves a
    // cosine. An angle of 0.1 over a frame step of 2, with 0.5 to turn, gives 0.1 / 2 / 0.5 = 0.1.
    const float dot = obj.matrix[0] * vx + c * vy + obj.matrix[2] * vz;
    const float b = call_angle(ctx, base, dot / (scale * scale));
    rate = heading == zero ? one : b / LoadF32(base, kFrameStepFloat) / heading;
  }
  // The sign is dropped before the limits are applied; otherwise a fast negative rate would be
  // raised to the lowest one.
  if (rate < zero) rate = -rate;
  const float lowest = ImageFloat(base, kConst3838), highest = ImageFloat(base, kConst383C);
  if (rate < lowest) rate = lowest;
  if (rate > highest) rate = highest;
  m.turn_rate = rate;
}
