// Segments and static spheres against one triangle.
#include "scene/query_internal.h"
#include "image_constants.h"

namespace tb::scene::q {

using namespace qmath;

// The u, v and wq values stay multiplied by det, so each range test needs no division and only an
// accepted hit is divided, at the end. With det = 4, u = 1, v = 2 and wq = 2, the sum 3 is within
// 4 and the time is 2/4 = 0.5. On a miss *time is left unwritten.
bool SegmentTriangleTwoSided(const uint8_t* base, const F3& t, const F3& e1, const F3& e2,
                             const F3& w, float tmax, float* time) {
  const F3 p = Cross(w, e2);
  const float det = Dot(e1, p);
  const float zero = Zero(base);
  const float z = det * zero;
  // Without this option a crossing behind the start is still a hit, and its time comes out
  // negative.
  const bool reject_negative = Option(base, kRejectNegativeHitTime);
  float wq;
  if (!(det < 0.0f)) {
    if (ImageFloat(base, kConst4074) > det) return false;
    const float u = Dot(t, p);
    if (z > u || u > det) return false;
    const F3 q = Cross(t, e1);
    const float v = Dot(w, q);
    if (z > v || u + v > det) return false;
    wq = Dot(e2, q);
    if (wq > det * tmax) return false;
    if (reject_negative && zero > wq) return false;
  } else {
    // From here each comparison is turned round, because the scaled values carry det's negative
    // sign. With det = -4, u = -1, v = -2 and wq = -2, the sum -3 is not below -4 and the time is
    // again 0.5.
    if (det > ImageFloat(base, kImageNegativeDetLimit)) return false;
    const float u = Dot(t, p);
    if (u > z || det > u) return false;
    const F3 q = Cross(t, e1);
    const float v = Dot(w, q);
    if (v > z || det > u + v) return false;
    wq = Dot(e2, q);
    if (det * tmax > wq) return false;
    if (reject_negative && wq > zero) return false;
  }
  *time = wq * Reciprocal(base, det);
  return true;
}

// The time is measured from s in units of p1 - p0, so s need not equal p0. The three outputs are
// written together and only on a hit.
bool SegmentTriangleTolerant(const uint8_t* base, const F3& s, const F3& p1, const F3& v0,
                             const F3& v1, const F3& v2, const F3& p0, float tmax, float* time,
                             float* u_out, float* v_out) {
  const F3 e1 = Sub(v1, v0), e2 = Sub(v2, v0), w = Sub(p1, p0);
  const F3 p = Cross(w, e2);
  const float det = Dot(e1, p);
  // Scaling by |det| makes the slack a fixed fraction of the edge coordinates whatever the
  // triangle's size. Were the factor 0.01, det = 4 would give 0.04, and u could fall to -0.04,
  // which is -0.01 once divided.
  const float tol = ImageFloat(base, kImageDetToleranceFactor) * std::fabs(det);
  float u, v, wq;
  if (tol <= det) {
    if (ImageFloat(base, kConst4074) > det) return false;
    const F3 t = Sub(s, v0);
    u = Dot(t, p);
    if (u < -tol || u > det + tol) return false;
    const F3 q = Cross(t, e1);
    v = Dot(w, q);
    if (v < -tol || u + v > det + tol) return false;
    wq = Dot(e2, q);
    if (wq > std::fmaf(det, tmax, tol) || wq < -tol) return false;
  } else {
    // The option is looked at only in this branch, so it drops back-face hits and leaves
    // front-face ones alone.
    if (Option(base, kOneSidedSegmentTriangle)) return false;
    if (det > ImageFloat(base, kImageNegativeDetLimit)) return false;
    const F3 t = Sub(s, v0);
    u = Dot(t, p);
    if (u > tol || u < det - tol) return false;
    const F3 q = Cross(t, e1);
    v = Dot(w, q);
    if (v > tol || u + v < det - tol) return false;
    wq = Dot(e2, q);
    // The slack is subtracted here because det * tmax is negative: going further below it means
    // going past the far end.
    if (wq < std::fmaf(det, tmax, -tol) || wq > tol) return false;
  }
  const float i = Reciprocal(base, det);
  const float t = wq * i;
  // A wq slightly behind the start passes the range tests above but is dropped here, so no
  // negative time is returned. The far end keeps its slack, and the time may exceed tmax by up to
  // the tolerance factor.
  if (t < 0.0f) return false;
  *time = t;
  *u_out = u * i;
  *v_out = v * i;
  return true;
}

namespace {

// Four-lane arithmetic of the vector unit: each lane rounded on its own.
Lanes lane_sub(const Lanes& a, const Lanes& b) {
  Lanes r;
  for (int k = 0; k < 4; ++k) r.l[k] = a.l[k] - b.l[k];
  return r;
}
// The vector unit's cross product: the first product rounded, the second
// subtracted from it in one fused step. The fourth lane is not meaningful.
Lanes lane_cross(const Lanes& a, const Lanes& b) {
  Lanes r;
  r.l[0] = std::fmaf(-a.l[2], b.l[1], a.l[1] * b.l[2]);
  r.l[1] = std::fmaf(-a.l[0], b.l[2], a.l[2] * b.l[0]);
  r.l[2] = std::fmaf(-a.l[1], b.l[0], a.l[0] * b.l[1]);
  r.l[3] = 0.0f;
  return r;
}
// Three-lane dot product spread to every lane.
float lane_dot3(const Lanes& a, const Lanes& b) {
  // The x and y products are added first and z last; another grouping can round differently and
  // tip a borderline hit.
  return (a.l[0] * b.l[0] + a.l[1] * b.l[1]) + a.l[2] * b.l[2];
}
// The vector test rejects only when all four lanes agree, so one lane that disagrees keeps the
// candidate alive.
template <typename Pred>
bool all_lanes(Pred p) {
  for (int k = 0; k < 4; ++k)
    if (!p(k)) return false;
  return true;
}

}  // namespace

// Computes every product before the first test, where the scalar version stops early, and reports
// the time alone, without u and v. The dot products are single values, so lanes can disagree only
// through eps, factor and tmax.
bool SegmentTriangleTolerantVector(const uint8_t* base, const Lanes& s, const Lanes& p1,
                                   const Lanes& v0, const Lanes& v1, const Lanes& v2,
                                   const Lanes& p0, const Lanes& tmax, float* time) {
  Lanes eps, factor;
  for (int k = 0; k < 4; ++k) {
    eps.l[k] = ImageFloat(base, kImageVectorSweepEpsilon + 4 * k);
    factor.l[k] = ImageFloat(base, kImageVectorDetToleranceFactor + 4 * k);
  }
  const Lanes e1 = lane_sub(v1, v0), e2 = lane_sub(v2, v0), w = lane_sub(p1, p0);
  const Lanes p = lane_cross(w, e2);
  const float det = lane_dot3(e1, p);
  Lanes tol;
  for (int k = 0; k < 4; ++k) tol.l[k] = std::fabs(det) * factor.l[k];
  const Lanes t = lane_sub(s, v0);
  const float u = lane_dot3(t, p);
  const Lanes q = lane_cross(t, e1);
  const float v = lane_dot3(w, q);
  const float wq = lane_dot3(e2, q);
  // The face is chosen as the scalar test chooses it; with lanes that
  // disagree the front face is taken unless every lane says back.
  const bool back = all_lanes([&](int k) { return det < tol.l[k]; });
  if (!back) {
    if (all_lanes([&](int k) { return eps.l[k] > det; })) return false;
    if (all_lanes([&](int k) { return u < -tol.l[k]; })) return false;
    if (all_lanes([&](int k) { return u > det + tol.l[k]; })) return false;
    if (all_lanes([&](int k) { return v < -tol.l[k]; })) return false;
    if (all_lanes([&](int k) { return u + v > det + tol.l[k]; })) return false;
    // The product and the sum are written as two steps, where the scalar test uses a fused one, so
    // the two tests may part in the last bit at the far limit.
    if (all_lanes([&](int k) { return wq > det * tmax.l[k] + tol.l[k]; })) return false;
    if (all_lanes([&](int k) { return wq < -tol.l[k]; })) return false;
  } else {
    if (Option(base, kOneSidedSegmentTriangle)) return false;
    // The back limit is the front epsilon negated; the scalar test reads a separate constant for
    // it.
    if (all_lanes([&](int k) { return det > -eps.l[k]; })) return false;
    if (all_lanes([&](int k) { return u > tol.l[k]; })) return false;
    if (all_lanes([&](int k) { return u < det - tol.l[k]; })) return false;
    if (all_lanes([&](int k) { return v > tol.l[k]; })) return false;
    if (all_lanes([&](int k) { return u + v < det - tol.l[k]; })) return false;
    if (all_lanes([&](int k) { return wq < det * tmax.l[k] - tol.l[k]; })) return false;
    if (all_lanes([&](int k) { return wq > tol.l[k]; })) return false;
  }
  // A reciprocal estimate refined by one Newton-Raphson step.
  const float estimate = 1.0f / det;
  // The residual 1 - det * estimate is scaled by the estimate and added to it. For det = 3 and an
  // estimate of 0.3, the residual 0.1 gives 0.33.
  const float inv = std::fmaf(estimate, std::fmaf(-det, estimate, 1.0f), estimate);
  const float tt = wq * inv;
  // Written as a negation so that a NaN is refused too. A det of 0 that got this far would make
  // the estimate infinite and inv NaN.
  if (!(0.0f <= tt)) return false;
  *time = tt;
  return true;
}

// Tries V0, the two edges from V0 with their far corners, the third edge, and last the face. The
// point is the first one found within the radius, not the nearest: a sphere over the middle of the
// face that also reaches V0 reports V0. On a miss *point is left unwritten.
bool SphereTriangleOverlapPoint(const uint8_t* base, const F3& s, float r, const F3& v0,
                                const F3& v1, const F3& v2, F3* point) {
  const F3 e1 = Sub(v1, v0), e2 = Sub(v2, v0), t = Sub(s, v0);
  const F3 n = Cross(e1, e2);
  const float nt = Dot(n, t), rr = r * r, nn = LengthSquared(n);
  bool v1_open = true, v2_open = true;
  // Refuses triangles with next to no area, whose nn would be a useless divisor for k below.
  if (ImageFloat(base, kConst16114) > nn) return false;
  // Compares the squared distance to the plane without dividing by nn. With n = (0, 0, 2) and t.z
  // = 3, nt is 6 and nn is 4, so 36 > 4 * rr rejects any radius under 3.
  if (nt * nt > rr * nn) return false;
  if (LengthSquared(t) <= rr) {
    *point = v0;
    return true;
  }
  // The two edges from V0: the far corner when the centre lies beyond it,
  // else the foot of the perpendicular when it lies inside the edge.
  auto edge_from_v0 = [&](const F3& e, const F3& corner, float pe, float le, bool& open) {
    if (pe >= le) {
      // Clearing the flag records that this corner has been tested, so the third edge does not
      // test it again.
      open = false;
      if (DistanceSquared(e, t) <= rr) {
        *point = corner;
        return true;
      }
      return false;
    }
    // V0 is the nearest point of the edge here, and it has already failed.
    if (pe <= 0.0f) return false;
    // x is the offset from the edge multiplied by le, hence le * le in the test. For e = (4, 0, 0)
    // and t = (1, 2, 0), pe is 4, le is 16 and |x| is 32, so a radius of 2 just reaches, at a
    // quarter of the edge.
    const F3 x = ScaleSubtract(e, pe, Scale(t, le));
    if (LengthSquared(x) <= (le * le) * rr) {
      *point = AddScaled(e, pe * Reciprocal(base, le), v0);
      return true;
    }
    return false;
  };
  const float p1 = Dot(t, e1), l1 = LengthSquared(e1);
  if (edge_from_v0(e1, v1, p1, l1, v1_open)) return true;
  const float p2 = Dot(t, e2), l2 = LengthSquared(e2);
  if (edge_from_v0(e2, v2, p2, l2, v2_open)) return true;

  const F3 e3 = Sub(e2, e1);
  const float l3 = LengthSquared(e3);
  // Equals (t - e1) · e3, built from products already at hand. With e1 = (4, 0, 0), e2 = (0, 4, 0)
  // and t = (2, 2, 0) it is 8 - 8 + 16 - 0 = 16, half of l3 = 32.
  const float p3 = ((p2 - p1) + l1) - Dot(e1, e2);
  if (p3 >= l3) {
    if (v2_open && DistanceSquared(e2, t) <= rr) {
      *point = v2;
      return true;
    }
  } else if (p3 < 0.0f) {
    if (v1_open && DistanceSquared(e1, t) <= rr) {
      *point = v1;
      return true;
    }
  } else {
    const F3 x = ScaleSubtract(e3, p3, Scale(Sub(t, e1), l3));
    if (LengthSquared(x) <= (l3 * l3) * rr) {
      *point = AddScaled(e3, p3 * Reciprocal(base, l3), v1);
      return true;
    }
  }

  // The plane is already known to lie within the radius, so a foot inside the triangle settles the
  // contact. For n = (0, 0, 2) and t = (1, 1, 3), k is 1.5 and the foot is (1, 1, 0), still
  // relative to V0.
  const float k = nt / nn;
  const F3 foot = {std::fmaf(-n.x, k, t.x), std::fmaf(-n.y, k, t.y), std::fmaf(-n.z, k, t.z)};
  if (PointInTriangleProjected(foot, e1, e2, n)) {
    *point = Add(foot, v0);
    return true;
  }
  return false;
}

}  // namespace tb::scene::q

using namespace tb;
using namespace tb::scene;
using qmath::F3;
using qmath::FloatArg;
using qmath::Load3;
using qmath::ReturnInt;
using qmath::Store3;

namespace {

q::Lanes vector_register(const PPCContext& ctx, unsigned n) {
  q::Lanes l;
  for (int k = 0; k < 4; ++k) l.l[k] = ctx.v[n].f32[k];
  return l;
}

}  // namespace

// The caller passes the offset from the first corner, both edges and the direction ready made. The
// fifth argument is not read, and guest memory changes only on a hit.
TB_GUEST_SIGNED_FUNCTION(SegmentTriangleTwoSided, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4, uint32_t,
                         uint32_t arg6, float float1) {
  float t;
  const bool hit = q::SegmentTriangleTwoSided(base, Load3(base, arg1), Load3(base, arg2),
                                              Load3(base, arg3), Load3(base, arg4),
                                              float1, &t);
  if (hit) StoreF32(base, arg6, t);
  return hit;
}

TB_GUEST_FUNCTION(SegmentTriangleTolerant) {
  float t, u, v;
  const bool hit = q::SegmentTriangleTolerant(
      base, Load3(base, ctx.r3.u32), Load3(base, ctx.r4.u32), Load3(base, ctx.r5.u32),
      Load3(base, ctx.r6.u32), Load3(base, ctx.r7.u32), Load3(base, ctx.r8.u32), FloatArg(ctx, 1),
      &t, &u, &v);
  if (hit) {
    StoreF32(base, ctx.r10.u32, t);
    // The time's address comes in r10, while those of u and v are the ninth and tenth arguments,
    // on the stack.
    StoreF32(base, StackArgument(base, ctx, 9), u);
    StoreF32(base, StackArgument(base, ctx, 10), v);
  }
  ReturnInt(ctx, hit);
}

// Registers v1 to v7 hold s, p1, the three corners, p0 and tmax, in that order; p0 comes after the
// corners, not beside p1.
TB_GUEST_SIGNED_FUNCTION(SegmentTriangleTolerantVector, uint32_t arg1) {
  float t;
  const bool hit = q::SegmentTriangleTolerantVector(
      base, vector_register(ctx, 1), vector_register(ctx, 2), vector_register(ctx, 3),
      vector_register(ctx, 4), vector_register(ctx, 5), vector_register(ctx, 6),
      vector_register(ctx, 7), &t);
  if (hit) StoreF32(base, arg1, t);
  return hit;
}

TB_GUEST_SIGNED_FUNCTION(SphereTriangleOverlapPoint, uint32_t arg1, uint32_t, uint32_t arg3, uint32_t arg4,
                         uint32_t arg5, uint32_t arg6, float float1) {
  F3 point;
  const bool hit = q::SphereTriangleOverlapPoint(base, Load3(base, arg1), float1,
                                                 Load3(base, arg3), Load3(base, arg4),
                                                 Load3(base, arg5), &point);
  if (hit) Store3(base, arg6, point);
  return hit;
}

// The yes-or-no form of the same test: the point is computed and discarded. The corners are at r5
// to r7, and r4 is not read.
TB_GUEST_FUNCTION(SphereTriangleOverlap) {
  F3 point;
  ReturnInt(ctx, q::SphereTriangleOverlapPoint(base, Load3(base, ctx.r3.u32), FloatArg(ctx, 1),
                                               Load3(base, ctx.r5.u32), Load3(base, ctx.r6.u32),
                                               Load3(base, ctx.r7.u32), &point));
}
