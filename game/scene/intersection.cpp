// Small intersection tests: boxes, spheres against boxes, points in
// triangles, the first root of a quadratic, rays against boxes and moving
// spheres against each other.
#include "scene/query_internal.h"
#include "image_constants.h"

namespace tb::scene::q {

using namespace qmath;

// Looks for a separating axis. Both comparisons are strict, so boxes that merely touch count as
// overlapping: with max_a at 2 and min_b at 2 on an axis, 2 > 2 fails and the axis does not
// separate them.
bool BoxesOverlap(const F3& min_a, const F3& max_a, const F3& min_b, const F3& max_b) {
  for (unsigned k = 0; k < 3; ++k)
    if (min_a[k] > max_b[k] || min_b[k] > max_a[k]) return false;
  return true;
}

// Sums, per axis, the squared distance from the centre to the nearest face and compares it with r
// squared, which avoids a square root. An axis on which the centre lies between the faces adds
// zero, so a centre inside the box passes, and so does exact contact.
bool SphereBoxOverlap(const F3& c, float r, const F3& min, const F3& max) {
  float term[3];
  for (unsigned k = 0; k < 3; ++k) {
    term[k] = 0.0f;
    if (c[k] < min[k]) {
      const float d = min[k] - c[k];
      term[k] = d * d;
    } else if (c[k] > max[k]) {
      const float d = c[k] - max[k];
      term[k] = d * d;
    }
  }
  // The z, y, x order fixes the float rounding; another order can flip the answer when the sphere
  // barely touches.
  const float sum = (term[2] + term[1]) + term[0];
  return sum <= r * r;
}

// The triangle has one corner at the origin and the other two at a and b, so p must be given
// relative to that corner. The three cross products are barycentric weights scaled by d, which
// saves a division. For a = (4,0), b = (0,4), p = (1,1): d = 16, ca = 4, cb = 4, and s = 8 <= 16
// is inside. Points on an edge pass.
bool PointInTriangle2D(float au, float av, float bu, float bv, float pu, float pv) {
  const float d = std::fmaf(au, bv, -(av * bu));
  const float ca = std::fmaf(au, pv, -(pu * av));
  const float cb = std::fmaf(pu, bv, -(bu * pv));
  const float s = cb + ca;
  // A negative d means the opposite winding, which turns the sign of every weight, so each
  // comparison is mirrored.
  if (d < 0.0f) return s >= d && ca <= 0.0f && cb <= 0.0f;
  return s <= d && ca >= 0.0f && cb >= 0.0f;
}

// Drops the axis on which the normal is largest, because the triangle keeps its greatest area in
// that projection and cannot collapse to a line unless it is degenerate. A normal of (0,3,1) drops
// y and tests in x and z. Dropping an axis may reverse the winding, which PointInTriangle2D
// accepts. Like there, p, a and b are relative to the third corner.
bool PointInTriangleProjected(const F3& p, const F3& a, const F3& b, const F3& n) {
  const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  unsigned u, v;
  if (ax > ay) {
    if (az > ax) u = 0, v = 1;
    else u = 1, v = 2;
  } else {
    if (az > ay) u = 0, v = 1;
    else u = 0, v = 2;
  }
  return PointInTriangle2D(a[u], a[v], b[u], b[v], p[u], p[v]);
}

// Solves a*t*t + 2*b*t + c = 0, so b is half the usual linear coefficient. The range tests are
// multiplied through by a and hold for a > 0. With a = 1, b = -5, c = 16, tmax = 10: disc = 9, s =
// 3, and the first root is 5 - 3 = 2.
bool QuadraticFirstRootInRange(const uint8_t* base, float a, float b, float c, float tmax,
                               float* t) {
  const float disc = std::fmaf(b, b, -(a * c));
  if (disc < 0.0f) return false;
  const float e = std::fmaf(a, tmax, b);
  // The smaller root is beyond tmax when -s > e; comparing squares settles that before the square
  // root is taken.
  if (e < 0.0f && e * e > disc) return false;
  const float s = std::sqrt(disc);
  const float inv = Reciprocal(base, a);
  if (-b - s >= 0.0f) {
    *t = -((s + b) * inv);
    return true;
  }
  // The smaller root is negative here, so the larger one is tried, and it must lie within 0 to
  // tmax. With a = 1, b = 0, c = -4, tmax = 3 the roots are -2 and 2, and 2 is returned.
  if (s > e || b > s) return false;
  *t = (s - b) * inv;
  return true;
}

// Narrows the caller's tnear and tfar to the times at which p + t * (b - a) is inside every slab.
// False comes just from an axis the ray runs parallel to; a miss on the other axes shows as tnear
// > tfar, which the caller has to test.
bool ClipRayToBoxSlabs(const uint8_t* base, const F3& p, const F3& b, const F3& min, const F3& max,
                       const F3& a, float& tnear, float& tfar) {
  const F3 d = Sub(b, a);
  const float eps = ImageFloat(base, kConst4074);
  for (unsigned k = 0; k < 3; ++k) {
    // With almost no movement on this axis a reciprocal would blow up, so the start alone decides
    // whether the slab is met.
    if (std::fabs(d[k]) <= eps) {
      if (p[k] < min[k] || p[k] > max[k]) return false;
      continue;
    }
    const float i = Reciprocal(base, d[k]);
    const float t1 = (min[k] - p[k]) * i;
    const float t2 = (max[k] - p[k]) * i;
    // A negative direction meets the max face first, so entry and exit trade places. From 0 with d
    // = -2 and a slab from -6 to -2, t1 = 3 and t2 = 1.
    if (t1 > t2) {
      if (t2 > tnear) tnear = t2;
      if (tfar > t1) tfar = t1;
    } else {
      if (t1 > tnear) tnear = t1;
      if (tfar > t2) tfar = t2;
    }
  }
  return true;
}

bool RayBoxFirstHit(const uint8_t* base, const F3& p, const F3& b, const F3& min, const F3& max,
                    const F3& a, float tmax, float* t) {
  // A ray that starts inside the box keeps this seed as its hit time, since no entry time exceeds
  // it.
  float tnear = Zero(base), tfar = tmax;
  if (!ClipRayToBoxSlabs(base, p, b, min, max, a, tnear, tfar)) return false;
  if (tnear > tfar || tnear > tmax || 0.0f > tfar) return false;
  if (!(tnear >= 0.0f)) return false;
  *t = tnear;
  return true;
}

// Works in the frame of the second sphere: one point moves by d against a still sphere of radius
// r, the sum of both radii. With m = (-10,0,0), d = (4,0,0), r = 2, tmax = 5: dd = 16, b = -40, c
// = 96, disc = 64, and the time is (40 - 8) / 16 = 2.
bool MovingSpheresContact(const uint8_t* base, const F3& c0, const F3& m0, const F3& c1, float r,
                          const F3& m1, float tmax, float* t) {
  const F3 m = Sub(c0, c1);
  const F3 d = Sub(m0, m1);
  const float dd = LengthSquared(d);
  const float c = std::fmaf(-r, r, LengthSquared(m));
  // Without relative motion the division by dd is meaningless, so present overlap decides: contact
  // at time zero, or none.
  if (dd < ImageFloat(base, kConst4074)) {
    if (c > 0.0f) return false;
    *t = Zero(base);
    return true;
  }
  const float b = Dot(m, d);
  // The spheres are apart and their distance is growing, so they cannot meet later.
  if (b > 0.0f && c > 0.0f) return false;
  const float disc = std::fmaf(b, b, -(c * dd));
  if (disc < 0.0f) return false;
  const float e = std::fmaf(dd, tmax, b);
  if (e < 0.0f && e * e > disc) return false;
  // This is the earlier root. For spheres that already overlap, c is negative, the roots have
  // opposite signs and this time is negative; the option below decides whether that counts as a
  // hit.
  const float time = -((b + std::sqrt(disc)) / dd);
  if (Option(base, kSphereContactRejectNegative) && time < 0.0f) return false;
  *t = time;
  return true;
}

// Runs MovingSpheresContact under another option word, lent for the one call. The old word must go
// back afterwards, or later direct calls would follow the wrong setting.
bool SweptSphereSphere(uint8_t* base, const F3& c0, float r0, const F3& m0, const F3& c1, float r1,
                       const F3& m1, float tmax, float* t) {
  const uint32_t kept = Load32(base, kSphereContactRejectNegative);
  Store32(base, kSphereContactRejectNegative, Load32(base, kRejectNegativeHitTime));
  const bool hit = MovingSpheresContact(base, c0, m0, c1, r0 + r1, m1, tmax, t);
  Store32(base, kSphereContactRejectNegative, kept);
  return hit;
}

// Gets three reciprocals from one division: 1/x is yz / (xyz). For (2,4,5), i = 1/40 and the
// result is (20/40, 10/40, 8/40). No component may be zero, since all three share the product.
F3 ReciprocalComponents(const uint8_t* base, const F3& v) {
  const float xy = v.x * v.y, yz = v.y * v.z, xz = v.x * v.z;
  const float i = Reciprocal(base, xy * v.z);
  return {yz * i, xz * i, xy * i};
}

}  // namespace tb::scene::q

using namespace tb;
using namespace tb::scene;
using qmath::F3;
using qmath::FloatArg;
using qmath::Load3;
using qmath::ReturnInt;
using qmath::Store3;

TB_GUEST_FUNCTION(BoxesOverlap) {
  ReturnInt(ctx, q::BoxesOverlap(Load3(base, ctx.r3.u32), Load3(base, ctx.r4.u32),
                                 Load3(base, ctx.r5.u32), Load3(base, ctx.r6.u32)));
}

// The float radius takes up the r4 slot, so the box corners arrive in r5 and r6.
TB_GUEST_FUNCTION(SphereBoxOverlap) {
  ReturnInt(ctx, q::SphereBoxOverlap(Load3(base, ctx.r3.u32), FloatArg(ctx, 1),
                                     Load3(base, ctx.r5.u32), Load3(base, ctx.r6.u32)));
}

TB_GUEST_SIGNED_FUNCTION(PointInTriangle2D, float float1, float float2, float float3, float float4, float float5,
                         float float6) {
  return q::PointInTriangle2D(float1, float2, float3,
                              float4, float5, float6);
}

TB_GUEST_FUNCTION(PointInTriangleProjected) {
  ReturnInt(ctx, q::PointInTriangleProjected(Load3(base, ctx.r3.u32), Load3(base, ctx.r4.u32),
                                             Load3(base, ctx.r5.u32), Load3(base, ctx.r6.u32)));
}

// Four floats take up r3 to r6, which puts the output address in r7. On a miss that memory keeps
// its old value.
TB_GUEST_FUNCTION(QuadraticFirstRootInRange) {
  float t;
  const bool hit = q::QuadraticFirstRootInRange(base, FloatArg(ctx, 1), FloatArg(ctx, 2),
                                                FloatArg(ctx, 3), FloatArg(ctx, 4), &t);
  if (hit) StoreF32(base, ctx.r7.u32, t);
  ReturnInt(ctx, hit);
}

TB_GUEST_SIGNED_FUNCTION(ClipRayToBoxSlabs, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4, uint32_t arg5,
                         uint32_t near_out, uint32_t far_out) {
  // The caller must have seeded both words, as the clip can narrow the interval but not widen it.
  float tnear = LoadF32(base, near_out), tfar = LoadF32(base, far_out);
  const bool ok =
      q::ClipRayToBoxSlabs(base, Load3(base, arg1), Load3(base, arg2),
                           Load3(base, arg3), Load3(base, arg4),
                           Load3(base, arg5), tnear, tfar);
  // The interval is narrowed as the axes go, also when a later one misses.
  StoreF32(base, near_out, tnear);
  StoreF32(base, far_out, tfar);
  return ok;
}

// The unnamed argument holds the slot that belongs to the float tmax; the output address comes
// after it.
TB_GUEST_SIGNED_FUNCTION(RayBoxFirstHit, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4, uint32_t arg5,
                         uint32_t, uint32_t arg7, float float1) {
  float t;
  const bool hit = q::RayBoxFirstHit(base, Load3(base, arg1), Load3(base, arg2),
                                     Load3(base, arg3), Load3(base, arg4),
                                     Load3(base, arg5), float1, &t);
  if (hit) StoreF32(base, arg7, t);
  return hit;
}

// The radius and tmax take up r6 and r8, hence the gaps between the address registers.
TB_GUEST_FUNCTION(MovingSpheresContact) {
  float t;
  const bool hit = q::MovingSpheresContact(base, Load3(base, ctx.r3.u32), Load3(base, ctx.r4.u32),
                                           Load3(base, ctx.r5.u32), FloatArg(ctx, 1),
                                           Load3(base, ctx.r7.u32), FloatArg(ctx, 2), &t);
  if (hit) StoreF32(base, ctx.r9.u32, t);
  ReturnInt(ctx, hit);
}

TB_GUEST_FUNCTION(SweptSphereSphere) {
  float t;
  const bool hit = q::SweptSphereSphere(base, Load3(base, ctx.r3.u32), FloatArg(ctx, 1),
                                        Load3(base, ctx.r5.u32), Load3(base, ctx.r6.u32),
                                        FloatArg(ctx, 2), Load3(base, ctx.r8.u32), FloatArg(ctx, 3),
                                        &t);
  if (hit) StoreF32(base, ctx.r10.u32, t);
  ReturnInt(ctx, hit);
}

TB_GUEST_SIGNED_FUNCTION(SetSphereContactRejectNegative, uint32_t arg1) {
  Store32(base, kSphereContactRejectNegative, arg1);
}

TB_GUEST_SIGNED_FUNCTION(GetSphereContactRejectNegative) {
  return Load32(base, kSphereContactRejectNegative);
}

TB_GUEST_SIGNED_FUNCTION(Vec3ReciprocalComponents, uint32_t arg1, uint32_t arg2) {
  // The result is complete before it is stored, so arg2 may equal arg1.
  Store3(base, arg2, q::ReciprocalComponents(base, Load3(base, arg1)));
}

TB_GUEST_SIGNED_FUNCTION(Vec3MultiplyComponents, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  Store3(base, arg3, qmath::Mul(Load3(base, arg1), Load3(base, arg2)));
}
