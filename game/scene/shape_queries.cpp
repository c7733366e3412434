// The entry of the shape queries for one mesh node: the node's frame, and
// the shape carried into that frame when it is not the identity (a sphere
// under a frame of non-uniform scale becomes an ellipsoid).
#include "core_matrix4/matrix4.h"
#include "scene/query_internal.h"
#include "scene/scene.h"
#include "image_constants.h"

namespace tb::scene::q {

using namespace qmath;

namespace {

// Answers a sphere or segment query against a node of type 6 or 12. QueryMeshNode computes the
// node's world matrix; under an identity matrix the caller's shape goes straight to the query for
// that type. Otherwise local_sphere or local_segment builds a second shape record in a temporary
// guest frame, moves it through the inverse matrix, notes the matrix in it and passes it on, so
// the caller's shape is left as it was. Unsupported pairs of type and shape give 0. The constant
// is the number of leading shape bytes that local_sphere carries over.
constexpr uint32_t kHeaderBytes = 96;

// Serves the identity case, where no conversion is needed. Only spheres and segments are matched;
// ellipsoids arise solely inside local_sphere, which calls their query directly.
uint32_t by_node_and_kind(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t shape,
                          uint32_t record) {
  const uint32_t type = Load32(base, node + kNodeType), kind = Load32(base, shape + kShapeKind);
  if (type == 6 && kind == kShapeSphere) return QueryMeshSphere(ctx, base, node, shape, record);
  if (type == 6 && kind == kShapeSegment) return QueryMeshSegment(ctx, base, node, shape, record);
  if (type == 12 && kind == kShapeSphere) return QuerySkinSphere(ctx, base, node, shape, record);
  if (type == 12 && kind == kShapeSegment) return QuerySkinSegment(ctx, base, node, shape, record);
  return 0;
}

// Copies whole words, so n has to be a multiple of 4.
void copy_bytes(uint8_t* base, uint32_t dst, uint32_t src, uint32_t n) {
  for (uint32_t i = 0; i < n; i += 4) Store32(base, dst + i, Load32(base, src + i));
}

// The centre and motion go through the inverse matrix, and the radius is multiplied by the
// inverse's scale. Under a frame that doubles sizes the inverse scale is 0.5, so a sphere of
// radius 2 is tested with radius 1.
uint32_t local_sphere(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t shape,
                      uint32_t record, uint32_t frame_matrix) {
  // The sizes follow the order of the addresses on the next line: inverse, scale, point, motion,
  // then the shape record. Both lines must change together.
  GuestFrame frame(ctx, 64 + 16 + 16 + 16 + kEllipsoidShapeSize);
  const uint32_t inv = frame.locals(), scale = inv + 64, p = scale + 16, d = p + 16, local = d + 16;
  slots::Matrix4Inverse.Call(ctx, base, frame_matrix, inv);
  slots::Matrix4GetScale.Call(ctx, base, inv, scale);
  slots::Matrix4TransformPoint.Call(ctx, base, inv, shape + kSphereStart, p);
  slots::Matrix4TransformNormal.Call(ctx, base, inv, shape + kSphereMotion, d);
  const F3 s = Load3(base, scale);
  const float tol = ImageFloat(base, kConst16114);
  // All three pairs are compared because closeness within a tolerance does not carry over: if y is
  // 0.9 tol above x and z is 0.9 tol below it, y and z are still 1.8 tol apart.
  const bool uniform = std::fabs(s.x - s.y) < tol && std::fabs(s.x - s.z) < tol && std::fabs(s.y - s.z) < tol;
  const float radius = LoadF32(base, shape + kSphereRadius);
  const uint32_t type = Load32(base, node + kNodeType);
  uint32_t kind;
  // A skinned node tests spheres only: under a non-uniform frame it gets the
  // sphere that holds the ellipsoid (its largest radius), never an ellipsoid
  // record read as a sphere.
  if (uniform || type == 12) {
    kind = kShapeSphere;
    const float largest = std::fmax(s.x, std::fmax(s.y, s.z));
    // With inverse scales 0.5, 1 and 2 and a radius of 3, a type 12 node gets a sphere of radius
    // 6, while other nodes get an ellipsoid with radii 1.5, 3 and 6.
    StoreF32(base, local + kSphereRadius, radius * (uniform ? s.x : largest));
    Store3(base, local + kSphereMotion, Load3(base, d));
    Store3(base, local + kSphereStart, Load3(base, p));
  } else {
    kind = kShapeEllipsoid;
    copy_bytes(base, local + kEllipsoidInverse, inv, 64);
    Store3(base, local + kEllipsoidRadii, Scale(s, radius));
    Store3(base, local + kEllipsoidMotion, Load3(base, d));
    Store3(base, local + kEllipsoidStart, Load3(base, p));
  }
  // The header overwrites the first 96 bytes of the new record, so the fields stored above must
  // lie beyond them. The frame and kind are written after it so that the caller's values cannot
  // replace them.
  copy_bytes(base, local, shape, kHeaderBytes);
  copy_bytes(base, local + kShapeFrame, frame_matrix, 64);
  Store32(base, local + kShapeKind, kind);
  if (type == 6)
    return kind == kShapeEllipsoid ? QueryMeshEllipsoid(ctx, base, node, local, record)
                                   : QueryMeshSphere(ctx, base, node, local, record);
  if (type == 12) return QuerySkinSphere(ctx, base, node, local, record);
  return 0;
}

// Copies the whole record first and then replaces the points and direction, reading them from the
// caller's shape, so fields not named here keep their values.
uint32_t local_segment(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t shape,
                       uint32_t record, uint32_t frame_matrix) {
  GuestFrame frame(ctx, 64 + kSegmentShapeSize + 16);
  const uint32_t inv = frame.locals(), local = inv + 64;
  copy_bytes(base, local, shape, kSegmentShapeSize);
  slots::Matrix4Inverse.Call(ctx, base, frame_matrix, inv);
  slots::Matrix4TransformPoint.Call(ctx, base, inv, shape + kSegmentStart, local + kSegmentStart);
  slots::Matrix4TransformPoint.Call(ctx, base, inv, shape + kSegmentEnd, local + kSegmentEnd);
  slots::Matrix4TransformNormal.Call(ctx, base, inv, shape + kSegmentDirection, local + kSegmentDirection);
  // These duplicates are taken from the converted points, so they must come after the transforms;
  // before them they would hold the caller's coordinates.
  copy_bytes(base, local + kSegmentStartVector, local + kSegmentStart, 16);
  copy_bytes(base, local + kSegmentEndVector, local + kSegmentEnd, 16);
  copy_bytes(base, local + kShapeFrame, frame_matrix, 64);
  const uint32_t type = Load32(base, node + kNodeType);
  if (type == 6) return QueryMeshSegment(ctx, base, node, local, record);
  if (type == 12) return QuerySkinSegment(ctx, base, node, local, record);
  return 0;
}

}  // namespace

// Returns the result of the chosen query, or 0 for a shape kind other than sphere or segment.
uint32_t QueryMeshNode(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t shape,
                       uint32_t record) {
  const uint32_t type = Load32(base, node + kNodeType);
  GuestFrame frame(ctx, 64);
  const uint32_t m = frame.locals();
  slots::ComputeNodeWorldMatrix.Call(ctx, base, m, type != 12 ? 1u : 0u);
  const bool identity = slots::Matrix4NearlyEqual.Call(ctx, base, m, kQueryIdentityMatrix, 0.0f) != 0;
  // This path skips the inverse and the copy, and the shape keeps whatever frame its caller stored
  // in it.
  if (identity) return by_node_and_kind(ctx, base, node, shape, record);
  const uint32_t kind = Load32(base, shape + kShapeKind);
  if (kind == kShapeSphere) return local_sphere(ctx, base, node, shape, record, m);
  if (kind == kShapeSegment) return local_segment(ctx, base, node, shape, record, m);
  return 0;
}

}  // namespace tb::scene::q

using namespace tb;
using namespace tb::scene;

TB_GUEST_FUNCTION(QueryMeshNode) {
  qmath::ReturnInt(ctx, q::QueryMeshNode(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32));
}

// Enters at the conversion step with the frame matrix given in r6, so neither the world matrix nor
// the identity test is computed. The segment entry below works the same way.
TB_GUEST_FUNCTION(QueryMeshNodeLocalSphere) {
  qmath::ReturnInt(ctx, q::local_sphere(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32));
}

TB_GUEST_FUNCTION(QueryMeshNodeLocalSegment) {
  qmath::ReturnInt(ctx, q::local_segment(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32));
}
