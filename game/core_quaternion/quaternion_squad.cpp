// Spherical quadrangle interpolation over four keys and its control points.
#include "core_quaternion/quaternion.h"
#include "core_quaternion/quaternion_internal.h"
#include "image_constants.h"

namespace {

using namespace tb;

// Interpolates smoothly between the middle two of four quaternion keys. QuaternionSquadFromKeys
// derives a control point for each middle key, then QuaternionSquad slerps the keys and the
// control points by t and blends the two results. Slerp does not pick the shorter arc itself, so
// each pair is aligned just before its call. Intermediate quaternions live in guest frames because
// the routines take guest addresses.
constexpr uint32_t kControlPointFactor = 0x8200649C;  // -1/4

void call3(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<GuestFn<void(uint32_t, uint32_t, uint32_t)>>& slot,
           uint32_t a, uint32_t b, uint32_t c) {
  slot.Call(ctx, base, a, b, c);
}

void call_slerp(PPCContext& ctx, uint8_t* base, uint32_t q0, uint32_t q1, float t, uint32_t out) {
  slots::QuaternionSlerp.Call(ctx, base, q0, q1, t, out);
}

// q and -q are the same rotation, so this changes only the arc a later slerp follows.
void negate(Quaternion& q) {
  q.w = -q.w;
  q.x = -q.x;
  q.y = -q.y;
  q.z = -q.z;
}

// Brings b into a's hemisphere in b's own record.
void align(uint8_t* base, uint32_t a, uint32_t b) {
  auto& qb = View<Quaternion>(base, b);
  if (quat::Dot4(View<Quaternion>(base, a), qb) < ImageFloat(base, kConstA80)) negate(qb);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(QuaternionSquadControlPoint, uint32_t prev, uint32_t cur, uint32_t next, uint32_t out) {
  GuestFrame frame(ctx, 64);
  uint32_t conj = frame.locals(), a = conj + 16, b = conj + 32, v = conj + 48;
  const auto& c = View<Quaternion>(base, cur);
  auto& inv = View<Quaternion>(base, conj);
  // The conjugate equals the inverse only for a unit quaternion, so cur must have length 1.
  inv.w = c.w;
  inv.x = -c.x;
  inv.y = -c.y;
  inv.z = -c.z;
  call3(ctx, base, slots::QuaternionMultiply, conj, prev, a);
  call3(ctx, base, slots::QuaternionMultiply, conj, next, b);
  slots::QuaternionLog.Call(ctx, base, a, a);
  slots::QuaternionLog.Call(ctx, base, b, b);
  const auto& la = View<Quaternion>(base, a);
  const auto& lb = View<Quaternion>(base, b);
  auto& sum = View<Quaternion>(base, v);
  float factor = ImageFloat(base, kControlPointFactor);
  // For keys evenly spaced about one axis the two logs are opposite, the sum is 0 and its
  // exponential is the identity, which makes the control point cur itself. QuaternionExp ignores
  // w.
  sum.w = (la.w + lb.w) * factor;
  sum.x = (la.x + lb.x) * factor;
  sum.y = (la.y + lb.y) * factor;
  sum.z = (la.z + lb.z) * factor;
  slots::QuaternionExp.Call(ctx, base, v, a);
  call3(ctx, base, slots::QuaternionMultiply, cur, a, out);
}

TB_GUEST_SIGNED_FUNCTION(QuaternionSquad, uint32_t q1, uint32_t s1, uint32_t s2, uint32_t q2, uint32_t, uint32_t out,
                         float t) {
  // t is the fifth argument, so out comes in r8.
  GuestFrame frame(ctx, 32);
  uint32_t a = frame.locals(), b = a + 16;
  // The caller's q2 and s2 are flipped in place, as the game does.
  align(base, q1, q2);
  call_slerp(ctx, base, q1, q2, t, a);
  align(base, s1, s2);
  call_slerp(ctx, base, s1, s2, t, b);
  float one = ImageFloat(base, kConstAD8);
  // u is 0 at t = 0 and t = 1, so the curve meets the keys there; it peaks at 0.5 for t = 0.5, and
  // t = 0.25 gives 0.375.
  float u = (one - t) * t * ImageFloat(base, kImageTwo);
  align(base, a, b);
  call_slerp(ctx, base, a, b, u, out);
}

TB_GUEST_SIGNED_FUNCTION(QuaternionSquadFromKeys, uint32_t q0, uint32_t q1, uint32_t q2, uint32_t q3, uint32_t,
                         uint32_t out, float t) {
  GuestFrame frame(ctx, 32);
  uint32_t s1 = frame.locals(), s2 = s1 + 16;
  // Both control points are taken before QuaternionSquad runs, since it may negate q2.
  slots::QuaternionSquadControlPoint.Call(ctx, base, q0, q1, q2, s1);
  slots::QuaternionSquadControlPoint.Call(ctx, base, q1, q2, q3, s2);
  // t holds the fifth position: r7 is skipped.
  slots::QuaternionSquad.Call(ctx, base, q1, s1, s2, q2, 0u, out, t);
}
