// The triangle leaf tests of the shape queries: the surface filter, vertex
// decoding (float or 16-bit fixed-point positions), the exact test of one
// triangle and the report of an accepted hit.
#include "scene/query_internal.h"

namespace tb::scene::q {

using namespace qmath;

// Sets the decoding state that DecodeTriangleVertices reads on each call, so it must run before
// triangles of another vertex format are tested. With shift 8 the power is 256, and a raw 384 then
// decodes to 1.5.
void SetVertexDecodeFormat(uint8_t* base, uint32_t format, uint32_t shift) {
  Store8(base, kVertexDecodeFormat, static_cast<uint8_t>(format & 0xFF));
  Store32(base, kVertexDecodeShift, shift);
  // Only the low six bits of the shift count: 64 acts as 0. From 32 to 63 the power is 0, chosen
  // by hand because C++ leaves a 32-bit shift by 32 or more undefined.
  const uint32_t bits = shift & 63;
  // The power is taken as a signed word: shift 31 gives a negative scale.
  const int32_t p = bits >= 32 ? 0 : static_cast<int32_t>(uint32_t{1} << bits);
  StoreF32(base, kVertexDecodeScale, One(base) / static_cast<float>(p));
}

// The filter works only when table, stride and switch are all nonzero; otherwise every triangle
// passes.
bool TriangleSurfaceAllowed(const uint8_t* base, uint32_t tri) {
  const uint32_t table = Load32(base, kSurfaceFlagTable);
  if (table == 0) return true;
  const uint32_t stride = Load32(base, kSurfaceFlagStride);
  if (stride == 0) return true;
  if (Load8(base, kSurfaceFilterOn) == 0) return true;
  // Surface 3 with a stride of 8 tests the word at table + 24. One shared bit with the mask is
  // enough; a mask of 0 rejects every triangle.
  return (Load32(base, table + View<MeshTriangle>(base, tri).surface * stride) & Load32(base, kSurfaceMask)) != 0;
}

// Returns guest addresses, not values. Float corners point into the vertex array itself, while
// fixed-point corners are written to one shared scratch triangle that the next call overwrites, so
// a caller must read them before decoding again.
DecodedCorners DecodeTriangleVertices(uint8_t* base, uint32_t tri, uint32_t array,
                                      uint32_t stride) {
  DecodedCorners d{};
  if (Load8(base, kVertexDecodeFormat) == kVertexFormatFixed16) {
    const float scale = LoadF32(base, kVertexDecodeScale);
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t v = array + Load16(base, tri + 2 * k) * stride;
      // The three half-words of a position fill bytes 0 to 5, so a stride of 7 or more means there
      // is data behind it. Address 0 tells the caller there are no attributes.
      d.attrs[k] = stride >= 7 ? v + 6 : 0;
      const uint32_t out = kDecodedTriangle + 12 * k;
      for (uint32_t c = 0; c < 3; ++c) {
        // The cast restores the sign: 0xFFFF becomes -1, not 65535.
        const auto raw = static_cast<int16_t>(Load16(base, v + 2 * c));
        StoreF32(base, out + 4 * c, static_cast<float>(raw) * scale);
      }
      d.corner[k] = out;
    }
    return d;
  }
  for (uint32_t k = 0; k < 3; ++k) {
    d.corner[k] = array + Load16(base, tri + 2 * k) * stride;
    // The same rule for float positions, which take 12 bytes.
    d.attrs[k] = stride >= 13 ? d.corner[k] + 12 : 0;
  }
  return d;
}

// Files a hit in the query record, either as the single nearest one or, with option C or D on, as
// one of several.
bool ReportShapeHit(uint8_t* base, const F3& a, const F3& b, const F3& c, const uint32_t attrs[3],
                    const F3* normal, const F3& pos, uint32_t owner, uint32_t frame,
                    uint32_t record, uint32_t surface, float t) {
  const bool nearest_only = !Option(base, kQueryOptionC) && !Option(base, kQueryOptionD);
  auto& r = View<ModelQueryRecord>(base, record);
  const float nearest = r.nearest;
  // Written as a negated comparison so that a tie keeps the earlier hit and a NaN time is rejected
  // too.
  if (nearest_only && !(nearest > t)) return false;
  if (r.min_time > t) return false;
  // A nearer hit replaces every hit kept so far.
  if (nearest_only && nearest > t) r.hit_count = 0;
  // Time and position are written only once the hit has been stored.
  if (!AddQueryResult(base, record, a, b, c, attrs, normal, owner, frame, surface, 0)) return false;
  // When several hits are kept this is the time of the last one accepted, which need not be the
  // smallest.
  r.nearest = t;
  Store3(base, record + kRecordPosition, pos);
  return true;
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

struct LeafArgs {
  uint32_t shape, tri, owner, array, stride, record;
};
// Fills the struct by position, so the field order above must stay the argument order shared by
// the three leaf functions.
LeafArgs leaf_args(const PPCContext& ctx, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4, uint32_t arg5, uint32_t arg6) {
  return {arg1, arg2, arg3, arg4, arg5, arg6};
}

// The leaves call this after the surface filter, so filtered triangles are not counted.
void count_leaf_test(uint8_t* base) { Store32(base, kLeafTestCount, Load32(base, kLeafTestCount) + 1); }

// The sphere and ellipsoid leaves: the triangle's decoded corners (counted as
// one leaf test), and the report of a hit on it at `pos`, time `t`.
struct LeafTriangle {
  // The addresses in d may point into the shared scratch triangle; c0 to c2 are copies and outlive
  // the next decode.
  q::DecodedCorners d;
  F3 c0, c1, c2;
};
LeafTriangle decode_leaf_triangle(uint8_t* base, const LeafArgs& a) {
  LeafTriangle lt;
  lt.d = q::DecodeTriangleVertices(base, a.tri, a.array, a.stride);
  lt.c0 = Load3(base, lt.d.corner[0]);
  lt.c1 = Load3(base, lt.d.corner[1]);
  lt.c2 = Load3(base, lt.d.corner[2]);
  count_leaf_test(base);
  return lt;
}
bool report_leaf_hit(uint8_t* base, const LeafArgs& a, const LeafTriangle& lt, const F3& normal,
                     const F3& pos, float t) {
  return q::ReportShapeHit(base, lt.c0, lt.c1, lt.c2, lt.d.attrs, &normal, pos, a.owner,
                           a.shape + kShapeFrame, a.record, View<MeshTriangle>(base, a.tri).surface, t);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SetVertexDecodeFormat, uint32_t arg1,
                         uint32_t arg2) { q::SetVertexDecodeFormat(base, arg1, arg2); }

// Passing 0 for either value switches the filter off.
TB_GUEST_SIGNED_FUNCTION(SetSurfaceFlagTable, uint32_t arg1, uint32_t arg2) {
  Store32(base, kSurfaceFlagTable, arg1);
  Store32(base, kSurfaceFlagStride, arg2);
}

TB_GUEST_SIGNED_FUNCTION(TriangleSurfaceAllowed, uint32_t tri) {
  const uint32_t table = Load32(base, kSurfaceFlagTable);
  const uint32_t stride = Load32(base, kSurfaceFlagStride);
  if (table == 0 || stride == 0 || Load8(base, kSurfaceFilterOn) == 0) {
    return 1;
  }
  // Returns the matching bits themselves, not 0 or 1, so the result can only be tested against
  // zero.
  return Load32(base, table + View<MeshTriangle>(base, tri).surface * stride) & Load32(base, kSurfaceMask);
}

TB_GUEST_SIGNED_FUNCTION(DecodeTriangleVertices, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4,
                         uint32_t arg5, uint32_t arg6, uint32_t arg7) {
  const q::DecodedCorners d = q::DecodeTriangleVertices(base, arg1, arg2, arg3);
  const uint32_t outs[3] = {arg4, arg5, arg6};
  for (int k = 0; k < 3; ++k) {
    // Corner addresses go to three separate places, attribute addresses to three consecutive words
    // at arg7.
    Store32(base, outs[k], d.corner[k]);
    Store32(base, arg7 + 4 * k, d.attrs[k]);
  }
}

TB_GUEST_SIGNED_FUNCTION(DecodeTriangleVectors, uint32_t out, uint32_t arg2, uint32_t arg3, uint32_t arg4,
                         uint32_t arg5) {
  const q::DecodedCorners d = q::DecodeTriangleVertices(base, arg2, arg3, arg4);
  for (int k = 0; k < 3; ++k) {
    // The fourth lane is whatever follows the position; no test reads it.
    for (uint32_t c = 0; c < 4; ++c) Store32(base, out + 16 * k + 4 * c, Load32(base, d.corner[k] + 4 * c));
    Store32(base, arg5 + 4 * k, d.attrs[k]);
  }
  return out;
}

TB_GUEST_FUNCTION(ReportShapeHit) {
  const uint32_t attrs_at = ctx.r6.u32, normal_at = ctx.r7.u32;
  const uint32_t attrs[3] = {Load32(base, attrs_at), Load32(base, attrs_at + 4),
                             Load32(base, attrs_at + 8)};
  // A null normal address is passed on as a null pointer, which keeps "no normal" distinct from a
  // zero normal.
  const F3 normal = normal_at ? Load3(base, normal_at) : F3{};
  ReturnInt(ctx, q::ReportShapeHit(base, Load3(base, ctx.r3.u32), Load3(base, ctx.r4.u32),
                                   Load3(base, ctx.r5.u32), attrs, normal_at ? &normal : nullptr,
                                   Load3(base, ctx.r8.u32), ctx.r9.u32, ctx.r10.u32,
                                   StackArgument(base, ctx, 9), StackArgument(base, ctx, 11),
                                   FloatArg(ctx, 1)));
}

TB_GUEST_SIGNED_FUNCTION(SphereTriangleLeaf, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4, uint32_t arg5,
                         uint32_t arg6) {
  const LeafArgs a = leaf_args(ctx, arg1, arg2, arg3, arg4, arg5, arg6);
  const float one = q::One(base), zero = q::Zero(base);
  float t = one;
  // Filtering first saves decoding a triangle that cannot be reported.
  if (!q::TriangleSurfaceAllowed(base, a.tri)) {
    return 0;
  }
  const F3 origin = {zero, zero, zero};
  F3 normal = origin;
  const LeafTriangle lt = decode_leaf_triangle(base, a);
  const F3 start = Load3(base, a.shape + kSphereStart), motion = Load3(base, a.shape + kSphereMotion);
  // With option C on the sweep is skipped: the triangle is reported with t still at one and a zero
  // normal, at the end of the motion.
  if (!q::Option(base, kQueryOptionC)) {
    const auto& shape = View<QueryShape>(base, a.shape);
    if (shape.kind != kShapeSphere ||
        !q::SweptSphereTriangle(base, start, shape.radius, motion, lt.c0,
                                lt.c1, lt.c2, origin, one, &t, normal)) {
      return 0;
    }
  }
  // This is the sphere's centre at time t, not the touching point: from the origin with motion
  // (10, 0, 0) and t 0.25 it is (2.5, 0, 0).
  const F3 pos = qmath::AddScaled(motion, t, start);
  return report_leaf_hit(base, a, lt, normal, pos, t);
}

TB_GUEST_SIGNED_FUNCTION(EllipsoidTriangleLeaf, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4,
                         uint32_t arg5, uint32_t arg6) {
  const LeafArgs a = leaf_args(ctx, arg1, arg2, arg3, arg4, arg5, arg6);
  const float one = q::One(base), zero = q::Zero(base);
  float t = zero;
  if (!q::TriangleSurfaceAllowed(base, a.tri)) {
    return 0;
  }
  const F3 origin = {zero, zero, zero};
  F3 normal = origin;
  const float identity[9] = {one, zero, zero, zero, one, zero, zero, zero, one};
  const LeafTriangle lt = decode_leaf_triangle(base, a);
  const F3 centre = Load3(base, a.shape + kEllipsoidStart);
  const F3 motion = Load3(base, a.shape + kEllipsoidMotion);
  // Unlike the sphere leaf there is no option that skips the sweep; a shape of another kind is a
  // miss.
  if (View<QueryShape>(base, a.shape).kind != kShapeEllipsoid ||
      !q::SweptEllipsoidTriangle(ctx, base, lt.c0, lt.c1, lt.c2, origin, centre,
                                      Load3(base, a.shape + kEllipsoidRadii), identity, motion, one,
                                      normal, &t)) {
    return 0;
  }
  const F3 pos = qmath::AddScaled(motion, t, centre);
  return report_leaf_hit(base, a, lt, normal, pos, t);
}

TB_GUEST_SIGNED_FUNCTION(SegmentTriangleLeaf, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4,
                         uint32_t arg5, uint32_t arg6) {
  const LeafArgs a = leaf_args(ctx, arg1, arg2, arg3, arg4, arg5, arg6);
  float t = q::One(base);
  if (!q::TriangleSurfaceAllowed(base, a.tri)) {
    return 0;
  }
  const q::DecodedCorners d = q::DecodeTriangleVertices(base, a.tri, a.array, a.stride);
  q::Lanes v[3];
  // Sixteen bytes are read at each corner. Decoded fixed-point corners lie 12 bytes apart, so
  // there the fourth lane of corner 0 is the x of corner 1.
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 4; ++c) v[k].l[c] = LoadF32(base, d.corner[k] + 4 * c);
  const F3 start = Load3(base, a.shape + kSegmentStart);
  // Needed only for the hit position; the test itself uses the separate four-lane copies of the
  // end points.
  const F3 dir = qmath::Sub(Load3(base, a.shape + kSegmentEnd), start);
  count_leaf_test(base);
  // With option A on there is no test, and the triangle counts as hit at the segment's end, t
  // being one.
  if (!q::Option(base, kQueryOptionA)) {
    q::Lanes s, diff, zero, limit;
    for (int c = 0; c < 4; ++c) {
      s.l[c] = LoadF32(base, a.shape + kSegmentStartVector + 4 * c);
      diff.l[c] = LoadF32(base, a.shape + kSegmentEndVector + 4 * c) - s.l[c];
      zero.l[c] = 0.0f;
      limit.l[c] = LoadF32(base, kImageSegmentLimitVector + 4 * c);
    }
    if (!q::SegmentTriangleTolerantVector(base, s, diff, v[0], v[1], v[2], zero, limit, &t)) {
      return 0;
    }
    // With option B off only the nearest hit is kept: a tie loses, and a nearer hit empties the
    // list before it is added. Signs are ignored in the comparison.
    if (!q::Option(base, kQueryOptionB)) {
      auto& r = View<ModelQueryRecord>(base, a.record);
      if (!(std::fabs(r.nearest) > std::fabs(t))) {
        return 0;
      }
      r.hit_count = 0;
    }
  }
  // Without recording the caller learns only that there was a hit; nearest time and position stay
  // as they were.
  if (!q::Option(base, kSegmentRecordHits)) {
    return 1;
  }
  const F3 p0 = {v[0].l[0], v[0].l[1], v[0].l[2]}, p1 = {v[1].l[0], v[1].l[1], v[1].l[2]},
           p2 = {v[2].l[0], v[2].l[1], v[2].l[2]};
  auto& r = View<ModelQueryRecord>(base, a.record);
  // No normal is supplied, and the record's current triangle goes along where ReportShapeHit
  // passes 0.
  if (q::AddQueryResult(base, a.record, p0, p1, p2, d.attrs, nullptr, a.owner,
                        a.shape + kShapeFrame, View<MeshTriangle>(base, a.tri).surface, r.triangle)) {
    r.nearest = t;
    Store3(base, a.record + kRecordPosition, qmath::Add(qmath::Scale(dir, t), start));
  }
  // The result tells that the segment hit, even if the record did not take the hit.
  return 1;
}
