// Moving spheres and ellipsoids against a triangle (face, edges, corners),
// and moving spheres and boxes against a box.
#include "scene/query_internal.h"
#include "image_constants.h"

namespace tb::scene::q {

using namespace qmath;

namespace {

// v - u x s, one rounding per component.
F3 subtract_scaled(const F3& v, const F3& u, float s) {
  // A single fused step per component: each result is v minus u times s, rounded once. Splitting
  // it into a multiply and a subtract can change the last bit of the contact normals.
  return {std::fmaf(-u.x, s, v.x), std::fmaf(-u.y, s, v.y), std::fmaf(-u.z, s, v.z)};
}

}  // namespace

// Finds when the sphere's surface meets the line of one edge, then keeps the hit if it falls
// between the edge's ends. Here u is the edge, d a vector in the triangle's plane at right angles
// to it, a the centre relative to the edge's start and w the relative motion. The caller supplies
// the part along the plane normal: p1 distance, p2 its square less the squared radius, p3 speed,
// p4 its square, p5 the edge's squared length, p6 the latest time allowed. On a miss, best and
// normal stay untouched.
bool SweptSphereEdge(const uint8_t* base, const F3& u, const F3& d, const F3& a, const F3& w,
                     float p1, float p2, float p3, float p4, float p5, float p6, float& best,
                     F3& normal) {
  // Dividing by d's squared length cancels both its size and its sign, so d need not be a unit
  // vector and may point to either side of the edge.
  const float i = Reciprocal(base, LengthSquared(d));
  const float ad = Dot(a, d), wd = Dot(w, d);
  const float k1 = ad * i, k2 = wd * i;
  // Squared distance to the edge line is qq t² + 2h t + cw + r². With the centre 2 above the edge,
  // radius 1 and a speed of 1 straight down, h is -2, qq 1 and cw 3, so disc is 1 and t is 1.
  const float h = std::fmaf(k1, wd, p3 * p1);
  const float qq = std::fmaf(k2, wd, p4);
  const float cw = std::fmaf(k1, ad, p2);
  const float disc = std::fmaf(h, h, -(cw * qq));
  // Motion parallel to the edge makes qq and h zero, hence disc zero, so this exit also comes
  // before the reciprocal of a zero qq. A path that merely grazes the edge line counts as a miss
  // too.
  if (disc <= 0.0f) return false;
  const float t = -((h + std::sqrt(disc)) * Reciprocal(base, qq));
  // A time equal to best still passes, so of two simultaneous contacts the later test supplies the
  // normal.
  if (t > p6 || t > best) return false;
  // A negative root means the surface was already past first contact at the start; an option
  // decides whether that counts.
  if (Option(base, kRejectNegativeHitTime) && t < 0.0f) return false;
  const F3 x = AddScaled(w, t, a);
  const float e = Dot(x, u);
  // Both ends are excluded, leaving contacts there to the corner test.
  if (e <= 0.0f || e >= p5) return false;
  // Taking away the part along the edge leaves the vector from the nearest edge point to the
  // centre.
  normal = NormaliseUnlessNearZero(base, subtract_scaled(x, u, e * Reciprocal(base, p5)));
  best = t;
  return true;
}

// Solves for the time when the centre is one radius from a corner. m is the centre relative to the
// corner, rr the squared radius and a the squared length of w, which must not be zero because it
// is divided by. With m = (3,0,0), w = (-1,0,0) and rr = 1, b is -3 and c is 8, so disc is 1 and t
// is 2.
bool SweptSphereVertex(const uint8_t* base, const F3& m, const F3& w, float rr, float a,
                       const F3 edges[2], float tmax, float& best, F3& normal) {
  const float b = Dot(m, w);
  const float c = LengthSquared(m) - rr;
  const float disc = std::fmaf(b, b, -(a * c));
  // Unlike the edge test, a grazing contact with disc equal to zero is accepted.
  if (disc < 0.0f) return false;
  const float t = -((b + std::sqrt(disc)) * Reciprocal(base, a));
  if (t > tmax || t > best) return false;
  if (Option(base, kRejectNegativeHitTime) && t < 0.0f) return false;
  normal = Normalise(AddScaled(w, t, m));
  best = t;
  // Keep a corner contact's normal from pointing back along either edge.
  for (int k = 0; k < 2; ++k) {
    // Both edges run from another corner towards this one, so a negative product means the normal
    // leans back over the triangle. For edge (2,0,0) and normal (-0.6,0.8,0), dd is -1.2; removing
    // -0.3 times the edge leaves (0,0.8,0), which becomes (0,1,0). The second edge works on the
    // normal as the first left it.
    const float dd = Dot(edges[k], normal);
    if (dd < 0.0f) {
      normal = NormaliseUnlessNearZero(
          base, subtract_scaled(normal, edges[k], dd * Reciprocal(base, LengthSquared(edges[k]))));
    }
  }
  return true;
}

// Tries the corners in turn, sharing best and normal. A hit lowers best, so a later corner
// replaces an earlier one only if it is reached no later. The result is true if at least one
// corner hit.
bool SweptSphereTriangleVertices(const uint8_t* base, const F3& s, const F3& w, const F3& v0,
                                 const F3& v1, const F3& v2, float rr, float a, float tmax,
                                 float& best, F3& normal) {
  bool any = false;
  {
    const F3 edges[2] = {Sub(v0, v1), Sub(v0, v2)};
    any |= SweptSphereVertex(base, Sub(s, v0), w, rr, a, edges, tmax, best, normal);
  }
  {
    const F3 edges[2] = {Sub(v1, v0), Sub(v1, v2)};
    // From here best serves as both limits; it is passed by value as the time limit and by
    // reference as the result.
    any |= SweptSphereVertex(base, Sub(s, v1), w, rr, a, edges, best, best, normal);
  }
  {
    const F3 edges[2] = {Sub(v2, v1), Sub(v2, v0)};
    any |= SweptSphereVertex(base, Sub(s, v2), w, rr, a, edges, best, best, normal);
  }
  return any;
}

// Sweeps a sphere with centre s and motion m against a triangle with motion b, working in the
// triangle's frame. The face is tried first, then the edges and corners if it was missed. The
// normal is written on each path, as zero when no contact is found, while time is written only
// when the result is true.
bool SweptSphereTriangle(const uint8_t* base, const F3& s, float r, const F3& m, const F3& v0,
                         const F3& v1, const F3& v2, const F3& b, float tmax, float* time,
                         F3& normal) {
  const float zero = Zero(base);
  const F3 e1 = Sub(v1, v0), e2 = Sub(v2, v0), t = Sub(s, v0);
  normal = {zero, zero, zero};
  const F3 nn = Cross(e1, e2);
  // The test is one-sided: a centre that starts behind the face, by the winding v0, v1, v2, never
  // hits.
  if (Dot(nn, t) < 0.0f) return false;
  // Slivers with almost no area leave here, before their normal is scaled to unit length.
  if (LengthSquared(nn) < ImageFloat(base, kImageMinNormalSquared)) return false;
  const uint32_t options = Load32(base, kTriangleSweepOptions);
  const bool reject_negative = Option(base, kRejectNegativeHitTime);
  const F3 w = Sub(m, b);
  const float wn = Dot(w, nn);
  // With this option bit set, the sphere must move against the face normal; sliding along the face
  // is also refused.
  if ((options & 2) != 0 && !(wn < 0.0f)) return false;
  F3 touch;
  const bool overlap = SphereTriangleOverlapPoint(base, s, r, v0, v1, v2, &touch);
  const float ww = LengthSquared(w);
  // Without relative motion the sweep equations would divide by almost zero, so the starting
  // overlap alone decides. Such a hit has time zero and a zero normal.
  if (ww < ImageFloat(base, kConst4074)) {
    if (!overlap) return false;
    *time = zero;
    return true;
  }
  const F3 n = Normalise(nn);
  const float dist = Dot(t, n);
  // Quick exit when the sphere starts clear of the plane and moves away or stops short. With r =
  // 1, a distance of 5 and a closing speed of 2, tmax = 1 ends at 3 and is rejected, while tmax =
  // 2 ends at 1 and goes on.
  if (dist > r) {
    if (wn > 0.0f) return false;
    if (Dot(AddScaled(w, tmax, t), n) > r) return false;
  } else if (dist < -r) {
    if (wn < 0.0f) return false;
    if (Dot(AddScaled(w, tmax, t), n) < -r) return false;
  }

  float best = tmax;
  bool hit = false;
  float tf;
  // The sphere point nearest the plane, relative to v0. If it strikes inside the triangle, the
  // sphere meets the face at that time.
  const F3 front = AddScaled(n, -r, t);
  if (!(Dot(front, n) < -r)) {
    if (SegmentTriangleTwoSided(base, front, e1, e2, w, tmax, &tf) && tf <= tmax &&
        !(reject_negative && tf < 0.0f)) {
      best = tf;
      hit = true;
      normal = n;
    }
  }
  const F3 back = AddScaled(n, r, t);
  // A centre behind the plane was turned away earlier, so this is for a centre lying in the plane,
  // up to rounding. The sphere's opposite point is then tried and the normal is reversed.
  if (Dot(back, n) <= r && options == 0) {
    if (SegmentTriangleTwoSided(base, back, e1, e2, w, tmax, &tf) && tf <= best &&
        !(reject_negative && tf < 0.0f)) {
      best = tf;
      hit = true;
      normal = Scale(n, ImageFloat(base, kImageMinusOne));
    }
  }

  // The rims matter only when the face was missed, since a face contact comes before contact with
  // an edge or corner.
  if (!hit) {
    const float p1 = Dot(n, t), p3 = Dot(n, w), rr = r * r;
    const float p2 = std::fmaf(p1, p1, -rr), p4 = p3 * p3;
    const float l1 = LengthSquared(e1), l2 = LengthSquared(e2), e12 = Dot(e1, e2);
    // Each d is at right angles to its edge within the plane: d1 to e1, d2 to e2, and their
    // difference d3 to e3.
    const F3 d1 = ScaleSubtract(e1, e12, Scale(e2, l1));
    const F3 d2 = ScaleSubtract(e1, l2, Scale(e2, e12));
    const F3 d3 = Sub(d2, d1);
    const F3 e3 = Sub(e2, e1);
    const float l3 = LengthSquared(e3);
    // The third edge starts at v1 rather than v0, so it needs its own relative centre.
    const F3 t1 = Sub(t, e1);
    // io carries the earliest time between tests and best follows it through take, so each test is
    // bounded by the hits before it.
    float io = best;
    auto take = [&](bool answered) {
      if (answered && !(reject_negative && io < 0.0f)) {
        hit = true;
        best = io;
      }
    };
    take(SweptSphereEdge(base, e1, d1, t, w, p1, p2, p3, p4, l1, best, io, normal));
    take(SweptSphereEdge(base, e2, d2, t, w, p1, p2, p3, p4, l2, best, io, normal));
    const float q1 = Dot(t1, n);
    take(SweptSphereEdge(base, e3, d3, t1, w, q1, std::fmaf(q1, q1, -rr), p3, p4, l3, best, io,
                         normal));
    take(SweptSphereTriangleVertices(base, s, w, v0, v1, v2, rr, ww, best, io, normal));
  }

  if (best >= 0.0f && !overlap) {
    if (options != 0) {
      // With options set, a normal leaning behind the face is flattened into the plane. n has unit
      // length, so dn needs no division.
      const float dn = Dot(normal, n);
      if (dn < 0.0f) normal = Normalise(subtract_scaled(normal, n, dn));
    }
    if (!hit) return false;
    *time = best;
    return true;
  }
  // A sphere that overlaps at the start is a hit whatever the contact tests found, and best is
  // returned as it stands.
  if (overlap) {
    *time = best;
    return true;
  }
  return false;
}

// Divides space by the radii f so that the ellipsoid becomes a unit sphere at the origin, then
// uses the sphere sweep. e is the centre, h its motion, bm the triangle's motion and g the
// orientation. The change is linear, so times need no conversion.
bool SweptEllipsoidTriangle(PPCContext& ctx, uint8_t* base, const F3& a, const F3& b, const F3& c,
                            const F3& bm, const F3& e, const F3& f, const float g[9], const F3& h,
                            float tmax, F3& normal, float* time) {
  const float zero = Zero(base);
  const F3 origin = {zero, zero, zero};
  if (FloatIsNearZero(base, f.x) || FloatIsNearZero(base, f.y) || FloatIsNearZero(base, f.z)) {
    // A flat ellipsoid: the segment of its centre.
    float u, v;
    const bool hit = SegmentTriangleTolerant(base, e, h, a, b, c, bm, tmax, time, &u, &v);
    if (hit) normal = NormaliseUnlessNearZero(base, Cross(Sub(b, a), Sub(c, a)));
    return hit;
  }
  const F3 inv = ReciprocalComponents(base, f);
  // The orientation, the four vectors in a row and the transposed
  // orientation in the frame, turned by the matrix routines in place.
  GuestFrame frame(ctx, 36 + 48 + 36);
  // The frame holds the orientation at 0, the four vectors at 36 and the transpose at 84, 120
  // bytes in all.
  const uint32_t orientation = frame.locals(), rows = orientation + 36, transposed = rows + 48;
  for (uint32_t i = 0; i < 9; ++i) StoreF32(base, orientation + 4 * i, g[i]);
  // Corners are taken relative to the centre, and the last row is the triangle's motion relative
  // to the ellipsoid's. That is why the sphere below stands still.
  const F3 relative[4] = {Sub(a, e), Sub(b, e), Sub(c, e), Sub(bm, h)};
  for (uint32_t k = 0; k < 4; ++k) Store3(base, rows + 12 * k, relative[k]);
  slots::Matrix3TransformVec3Array.Call(ctx, base, orientation, rows, rows, 4u);
  // The rotation must come before the division, because the radii lie along the ellipsoid's own
  // axes. With radii (2,1,1), a turned corner at (4,0,0) becomes (2,0,0), one unit from the
  // sphere.
  const F3 p0 = Mul(Load3(base, rows), inv);
  const F3 p1 = Mul(Load3(base, rows + 12), inv);
  const F3 p2 = Mul(Load3(base, rows + 24), inv);
  const F3 wn = Mul(Load3(base, rows + 36), inv);
  float t = 0.0f;
  const bool hit = SweptSphereTriangle(base, origin, One(base), origin, p0, p1, p2, wn, tmax, &t,
                                       normal);
  if (hit) {
    *time = t;
    if (t > 0.0f) {
      // The transposed orientation undoes the rotation. The normal is stretched by the radii
      // first, while still in the ellipsoid's axes, then turned back and made unit length.
      slots::Matrix3Transpose.Call(ctx, base, orientation, transposed);
      Store3(base, rows, Mul(f, normal));
      slots::Matrix3TransformVec3.Call(ctx, base, transposed, rows, rows);
      normal = Normalise(Load3(base, rows));
    }
  }
  return hit;
}

// Follows the centre as a ray into the box grown by r, then corrects for the grown box's square
// edges and corners, which the true shape has rounded. a is the sphere's motion and b the box's;
// time is written only on a hit.
bool SweptSphereBox(const uint8_t* base, const F3& c, float r, const F3& a, const F3& min,
                    const F3& max, const F3& b, float tmax, float* time) {
  const float zero = Zero(base);
  const F3 d = Sub(a, b);
  if (LengthSquared(d) < ImageFloat(base, kConst4074)) {
    const bool overlap = SphereBoxOverlap(c, r, min, max);
    if (overlap) *time = zero;
    return overlap;
  }
  const F3 gmin = {min.x - r, min.y - r, min.z - r};
  const F3 gmax = {max.x + r, max.y + r, max.z + r};
  float t;
  // The grown box encloses the rounded shape, so missing it settles the matter.
  if (!RayBoxFirstHit(base, c, a, gmin, gmax, b, tmax, &t)) return false;
  if (SphereBoxOverlap(c, r, min, max)) {
    *time = zero;
    return true;
  }
  const F3 p = AddScaled(d, t, c);
  int inside = 0;
  // Two axes within the original box mean entry through a flat face, where the ray time is exact.
  // For a box from 0 to 2 and r = 1, entry at (3,1,1) counts two, while (3,2.5,1) counts one and
  // needs the edge tests.
  for (unsigned k = 0; k < 3; ++k)
    if (min[k] <= p[k] && p[k] <= max[k]) ++inside;
  if (inside >= 2) {
    *time = t;
    return true;
  }
  // The entry lies on a rounded edge or corner of the grown box.
  F3 v;
  // Picks the box corner nearest the entry point, axis by axis; an equal distance picks max.
  for (unsigned k = 0; k < 3; ++k)
    v[k] = std::fabs(max[k] - p[k]) > std::fabs(min[k] - p[k]) ? min[k] : max[k];
  const F3 m = Sub(c, v);
  float best = tmax;
  bool found = false;
  const bool reject_negative = Option(base, kRejectNegativeHitTime);
  static constexpr unsigned kEdges[3][3] = {{1, 0, 2}, {0, 1, 2}, {2, 0, 1}};  // axis, i, j
  for (const auto& edge : kEdges) {
    const unsigned k = edge[0], i = edge[1], j = edge[2];
    // Seen along the edge, the problem is a circle in the i, j plane. Motion parallel to the edge
    // leaves nothing to solve and is skipped.
    const float qa = std::fmaf(d[j], d[j], d[i] * d[i]);
    if (FloatIsNearZero(base, qa)) continue;
    const float qb = std::fmaf(m[j], d[j], m[i] * d[i]);
    const float qc = std::fmaf(m[j], m[j], m[i] * m[i]) - r * r;
    float tt;
    if (!QuadraticFirstRootInRange(base, qa, qb, qc, best, &tt)) continue;
    if (reject_negative && tt < 0.0f) continue;
    // The hit must lie within the edge's length, ends included; beyond them the corner decides.
    const float along = std::fmaf(tt, d[k], c[k]);
    if (along < min[k] || along > max[k]) continue;
    best = tt;
    found = true;
  }
  if (found) {
    *time = best;
    return true;
  }
  // No edge was met, so the remaining candidate is the sphere of radius r around the corner.
  return QuadraticFirstRootInRange(base, LengthSquared(d), Dot(d, m), LengthSquared(m) - r * r,
                                   tmax, time);
}

// Shrinks the k box to its centre and grows the g box by the k box's half size, turning the sweep
// into a ray test. With k from 0 to 2 and g from 4 to 6 on one axis, the centre 1 meets the grown
// face 3 after moving 2, just as k's face reaches 4.
bool SweptBoxBox(const uint8_t* base, const F3& gmin, const F3& gmax, const F3& a, const F3& kmin,
                 const F3& kmax, const F3& b, float tmax, float* time) {
  const F3 d = Sub(a, b);
  if (IsNearZero(base, d)) {
    const bool overlap = BoxesOverlap(gmin, gmax, kmin, kmax);
    if (overlap) *time = Zero(base);
    return overlap;
  }
  const F3 h = Scale(Sub(kmax, kmin), ImageFloat(base, kImageHalf));
  const F3 centre = Add(kmin, h);
  return RayBoxFirstHit(base, centre, b, Sub(gmin, h), Add(gmax, h), a, tmax, time);
}

}  // namespace tb::scene::q

using namespace tb;
using namespace tb::scene;
using qmath::F3;
using qmath::FloatArg;
using qmath::Load3;
using qmath::ReturnInt;
using qmath::Store3;

// A float argument uses up the integer register of its position, which is why r4 and r10 are
// passed over. The normal is stored even on a miss, the time only on a hit.
TB_GUEST_FUNCTION(SweptSphereTriangle) {
  const uint32_t time_out = StackArgument(base, ctx, 9), normal_out = StackArgument(base, ctx, 10);
  float t;
  F3 normal;
  const bool hit = q::SweptSphereTriangle(
      base, Load3(base, ctx.r3.u32), FloatArg(ctx, 1), Load3(base, ctx.r5.u32),
      Load3(base, ctx.r6.u32), Load3(base, ctx.r7.u32), Load3(base, ctx.r8.u32),
      Load3(base, ctx.r9.u32), FloatArg(ctx, 2), &t, normal);
  Store3(base, normal_out, normal);
  if (hit) StoreF32(base, time_out, t);
  ReturnInt(ctx, hit);
}

TB_GUEST_FUNCTION(SweptSphereEdge) {
  const uint32_t best_io = StackArgument(base, ctx, 11), normal_out = StackArgument(base, ctx, 12);
  // best is both input and output: it limits the search and is written back only on a hit.
  float best = LoadF32(base, best_io);
  F3 normal;
  const bool hit = q::SweptSphereEdge(
      base, Load3(base, ctx.r3.u32), Load3(base, ctx.r4.u32), Load3(base, ctx.r5.u32),
      Load3(base, ctx.r6.u32), FloatArg(ctx, 1), FloatArg(ctx, 2), FloatArg(ctx, 3),
      FloatArg(ctx, 4), FloatArg(ctx, 5), FloatArg(ctx, 6), best, normal);
  if (hit) {
    Store3(base, normal_out, normal);
    StoreF32(base, best_io, best);
  }
  ReturnInt(ctx, hit);
}

TB_GUEST_FUNCTION(SweptSphereVertex) {
  const uint32_t list = ctx.r7.u32, best_io = ctx.r9.u32, normal_out = ctx.r10.u32;
  // The list is two packed vectors of 12 bytes each.
  const F3 edges[2] = {Load3(base, list), Load3(base, list + 12)};
  float best = LoadF32(base, best_io);
  F3 normal;
  const bool hit = q::SweptSphereVertex(base, Load3(base, ctx.r3.u32), Load3(base, ctx.r4.u32),
                                        FloatArg(ctx, 1), FloatArg(ctx, 2), edges,
                                        FloatArg(ctx, 3), best, normal);
  if (hit) {
    Store3(base, normal_out, normal);
    StoreF32(base, best_io, best);
  }
  ReturnInt(ctx, hit);
}

TB_GUEST_FUNCTION(SweptSphereTriangleVertices) {
  const uint32_t best_io = StackArgument(base, ctx, 9), normal_out = StackArgument(base, ctx, 10);
  float best = LoadF32(base, best_io);
  F3 normal = Load3(base, normal_out);
  const bool hit = q::SweptSphereTriangleVertices(
      base, Load3(base, ctx.r3.u32), Load3(base, ctx.r4.u32), Load3(base, ctx.r5.u32),
      Load3(base, ctx.r6.u32), Load3(base, ctx.r7.u32), FloatArg(ctx, 1), FloatArg(ctx, 2),
      FloatArg(ctx, 3), best, normal);
  if (hit) {
    Store3(base, normal_out, normal);
    StoreF32(base, best_io, best);
  }
  ReturnInt(ctx, hit);
}

TB_GUEST_FUNCTION(SweptEllipsoidTriangle) {
  const uint32_t normal_out = StackArgument(base, ctx, 10), time_out = StackArgument(base, ctx, 11);
  float g[9];
  for (int i = 0; i < 9; ++i) g[i] = LoadF32(base, ctx.r9.u32 + 4 * i);
  F3 normal = Load3(base, normal_out);
  float t;
  const bool hit = q::SweptEllipsoidTriangle(
      ctx, base, Load3(base, ctx.r3.u32), Load3(base, ctx.r4.u32), Load3(base, ctx.r5.u32),
      Load3(base, ctx.r6.u32), Load3(base, ctx.r7.u32), Load3(base, ctx.r8.u32), g,
      Load3(base, ctx.r10.u32), FloatArg(ctx, 1), normal, &t);
  // The sphere test clears the normal whether or not it hits; the flat
  // case writes it only on a hit.
  Store3(base, normal_out, normal);
  if (hit) StoreF32(base, time_out, t);
  ReturnInt(ctx, hit);
}

TB_GUEST_FUNCTION(SweptSphereBox) {
  float t;
  const bool hit = q::SweptSphereBox(base, Load3(base, ctx.r3.u32), FloatArg(ctx, 1),
                                     Load3(base, ctx.r5.u32), Load3(base, ctx.r6.u32),
                                     Load3(base, ctx.r7.u32), Load3(base, ctx.r8.u32),
                                     FloatArg(ctx, 2), &t);
  if (hit) StoreF32(base, ctx.r10.u32, t);
  ReturnInt(ctx, hit);
}

TB_GUEST_FUNCTION(SweptBoxBox) {
  float t;
  const bool hit = q::SweptBoxBox(base, Load3(base, ctx.r3.u32), Load3(base, ctx.r4.u32),
                                  Load3(base, ctx.r5.u32), Load3(base, ctx.r6.u32),
                                  Load3(base, ctx.r7.u32), Load3(base, ctx.r8.u32),
                                  FloatArg(ctx, 1), &t);
  if (hit) StoreF32(base, ctx.r10.u32, t);
  ReturnInt(ctx, hit);
}
