// Segment, swept-sphere and swept-ellipsoid queries against the sections of
// a mesh node: a cheap box test per section, then the section's k-d tree
// with the matching triangle leaf test.
#include "scene/query_internal.h"
#include "scene/scene.h"
#include "image_constants.h"

namespace tb::scene::q {

using namespace qmath;

namespace {

// The fraction limit of the section box tests.
float section_limit(const uint8_t* base, uint32_t record) {
  // Mode 2 ignores the record and tests against the full length. Otherwise a nearest of zero or
  // below counts as not set and the default limit applies. The queries ask again for each section,
  // so a nearest lowered by one section narrows the test of the next.
  if (Load32(base, kKdQuery + offsetof(KdQueryState, mode)) == 2) return One(base);
  const float nearest = View<ModelQueryRecord>(base, record).nearest;
  if (nearest > Zero(base)) return nearest;
  return ImageFloat(base, kImageDefaultLimit);
}

F3 section_min(const uint8_t* base, uint32_t sec) { return Load3(base, sec + kSectionMin); }
F3 section_max(const uint8_t* base, uint32_t sec) { return Load3(base, sec + kSectionMax); }

// The format and shift belong to the section, not the mesh, so each query sets them again after
// the box test passes and before it enters that section's tree.
void set_decode_format(uint8_t* base, uint32_t sec) {
  const auto section = ReadRecord<MeshSection>(base, sec);
  SetVertexDecodeFormat(base, section.format, section.shift);
}

void queue_section_box(PPCContext& ctx, uint8_t* base, uint32_t shape, uint32_t sec) {
  CallGuest(ctx, base, slots::QueueDebugBox, {shape, sec + kSectionMin, sec + kSectionMax, 255, 255, 0});
}

// Runs section over the whole mesh without stopping at a hit, since a later section may hold a
// nearer one. Results of 0, 2 and 0 give a return of 1. The found field is only ever set here, not
// cleared, so a miss leaves what an earlier mesh stored.
template <typename Section>
uint32_t each_section(uint8_t* base, uint32_t node, uint32_t record, Section section) {
  const auto mesh = ReadRecord<MeshNode>(base, node);
  uint32_t acc = 0;
  for (uint32_t i = 0; i < mesh.section_count; ++i) acc |= section(mesh.sections + kMeshSectionSize * i);
  if (acc == 0) return 0;
  View<ModelQueryRecord>(base, record).found = 1;
  return 1;
}

KdQueryArgs args(const uint8_t* base, uint32_t node, uint32_t sec, uint32_t shape,
                 uint32_t callback, uint32_t record) {
  // Filled by position, so these values must stay in the order of the fields of KdQueryArgs. The
  // tree root comes from the section, its format from the node.
  return {node, sec, ReadRecord<MeshSection>(base, sec).kd_root, shape, callback, record,
          ReadRecord<MeshNode>(base, node).kd_format};
}

}  // namespace

uint32_t QueryMeshSegment(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t shape,
                          uint32_t record) {
  const F3 start = Load3(base, shape + kSegmentStart), end = Load3(base, shape + kSegmentEnd);
  const F3 dir = Sub(end, start);
  const float n = Distance(start, end);
  const float tol = ImageFloat(base, kConst16114), half = ImageFloat(base, kImageHalf);
  // A segment longer than the threshold is traced through the tree as a ray; a shorter one, even
  // of zero length, is looked up as a small box.
  const bool moving = n > LoadF32(base, kKdRayLengthThreshold);
  const F3 extent = {tol, tol, tol};
  // Half the segment's reach on each axis, widened by tol so that a segment lying flat along an
  // axis still has a box with some thickness. With half at 0.5, x from 2 to 6 gives a centre of 4
  // and a size of 2 + tol.
  const F3 size = {std::fmaf(std::fabs(dir.x), half, tol), std::fmaf(std::fabs(dir.y), half, tol),
                   std::fmaf(std::fabs(dir.z), half, tol)};
  const F3 centre = Scale(Add(start, end), half);
  const F3 constant = Load3(base, kConst62E20);
  const uint32_t leaf = slots::SegmentTriangleLeaf.guest_address();
  return each_section(base, node, record, [&](uint32_t sec) -> uint32_t {
    // Only the yes or no of the box test steers the query; t is not read afterwards.
    float t = One(base);
    if (!RayBoxFirstHit(base, start, dir, section_min(base, sec), section_max(base, sec), constant,
                        section_limit(base, record), &t))
      return 0;
    set_decode_format(base, sec);
    const KdQueryArgs a = args(base, node, sec, shape, leaf, record);
    return moving ? RayQuery(ctx, base, a, start, end, extent, section_min(base, sec), section_max(base, sec))
                  : BoxQuery(ctx, base, a, centre, size, section_min(base, sec), section_max(base, sec));
  });
}

uint32_t QueryMeshSphere(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t shape,
                         uint32_t record) {
  const float radius = View<QueryShape>(base, shape).radius;
  const F3 motion = Load3(base, shape + kSphereMotion), start = Load3(base, shape + kSphereStart);
  // The sphere shape stores a motion, not an end point as the segment does.
  const F3 end = Add(start, motion);
  const float n = Distance(start, end);
  const float tol = ImageFloat(base, kConst16114), half = ImageFloat(base, kImageHalf);
  // A sphere that moves no further than its own radius takes the box query.
  const bool moving = n > radius;
  // One half-size for the three axes, large enough for any direction of motion. With half at 0.5,
  // a radius of 1 and a path of 0.8 give 1.4 + tol, as the centre strays at most 0.4 from the
  // midpoint.
  const float h = std::fmaf(n, half, radius) + tol;
  const F3 size = {h, h, h}, extent = {radius, radius, radius};
  const F3 centre = Scale(Add(start, end), half);
  const F3 constant = Load3(base, kConst62E20);
  const uint32_t leaf = slots::SphereTriangleLeaf.guest_address();
  return each_section(base, node, record, [&](uint32_t sec) -> uint32_t {
    float t = One(base);
    if (!SweptSphereBox(base, start, radius, motion, section_min(base, sec), section_max(base, sec),
                        constant, section_limit(base, record), &t))
      return 0;
    queue_section_box(ctx, base, shape, sec);
    set_decode_format(base, sec);
    const KdQueryArgs a = args(base, node, sec, shape, leaf, record);
    return moving ? RayQuery(ctx, base, a, start, end, extent, section_min(base, sec), section_max(base, sec))
                  : BoxQuery(ctx, base, a, centre, size, section_min(base, sec), section_max(base, sec));
  });
}

// Unlike the other two queries, this one traces a ray through the tree however short the motion
// is, and its box test runs to One rather than to section_limit, so a near hit already in the
// record does not rule out sections.
uint32_t QueryMeshEllipsoid(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t shape,
                            uint32_t record) {
  const F3 start = Load3(base, shape + kEllipsoidStart), motion = Load3(base, shape + kEllipsoidMotion);
  const F3 radii = Load3(base, shape + kEllipsoidRadii);
  const F3 end = Add(start, motion);
  // The box around the ellipsoid at its start, which the test then sweeps along motion: a start of
  // 5 and a radius of 2 on an axis give 3 to 7.
  const F3 bmin = Sub(start, radii), bmax = Add(start, radii);
  const F3 constant = Load3(base, kConst62E20);
  const uint32_t leaf = slots::EllipsoidTriangleLeaf.guest_address();
  return each_section(base, node, record, [&](uint32_t sec) -> uint32_t {
    float t = Zero(base);
    if (!SweptBoxBox(base, bmin, bmax, motion, section_min(base, sec), section_max(base, sec),
                     constant, One(base), &t))
      return 0;
    queue_section_box(ctx, base, shape, sec);
    set_decode_format(base, sec);
    return RayQuery(ctx, base, args(base, node, sec, shape, leaf, record), start, end, radii,
                    section_min(base, sec), section_max(base, sec));
  });
}

}  // namespace tb::scene::q

using namespace tb;
using namespace tb::scene;
using qmath::F3;
using qmath::Load3;
using qmath::ReturnInt;
using qmath::Store3;

TB_GUEST_FUNCTION(QueryMeshSegment) {
  // Node, shape and record arrive in r3, r4 and r5, in the same order for the three entry points.
  ReturnInt(ctx, q::QueryMeshSegment(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32));
}
TB_GUEST_FUNCTION(QueryMeshSphere) {
  ReturnInt(ctx, q::QueryMeshSphere(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32));
}
TB_GUEST_FUNCTION(QueryMeshEllipsoid) {
  ReturnInt(ctx, q::QueryMeshEllipsoid(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32));
}

// Writes the same start box that QueryMeshEllipsoid builds, lower corner to arg2 and upper corner
// to arg3. The motion is not included. Both inputs are loaded before the first store.
TB_GUEST_SIGNED_FUNCTION(EllipsoidStartBox, uint32_t shape, uint32_t arg2, uint32_t arg3) {
  const F3 c = Load3(base, shape + kEllipsoidStart), r = Load3(base, shape + kEllipsoidRadii);
  Store3(base, arg2, qmath::Sub(c, r));
  Store3(base, arg3, qmath::Add(c, r));
}
