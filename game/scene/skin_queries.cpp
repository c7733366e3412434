// Skinned mesh nodes: a shape against each part's bounding sphere placed by
// its joint, then the part's triangles skinned corner by corner and handed
// to a leaf test; and the same skinning drawn as outlines.
#include "core_matrix4/matrix4.h"
#include "rex/logging.h"
#include "scene/query_internal.h"
#include "scene/scene.h"

namespace tb::scene::q {

using namespace qmath;

namespace {

// Tests shapes against skinned meshes and draws those meshes. A query places each part's bounding
// sphere by its joint, marks the part as touched or not, and for touched parts skins the triangles
// and calls a leaf test on each, combining the results with OR. DrawSkinNode draws the parts with
// the same skinning and reads the marks afterwards, so they reflect the latest query, whichever
// node that was for. The current attach table and the model scale must be set before either path,
// since joints and sizes are read through them.
constexpr uint32_t kSkinPartSize = sizeof(SkinPart), kSkinTriangleSize = sizeof(SkinTriangle),
                   kJointWeightsSize = sizeof(JointWeights);
constexpr uint32_t kAttachMatrix = 96, kAttachPivotBase = 188, kAttachPivot = 200;

float model_scale(const uint8_t* base) { return LoadF32(base, kSceneModelScale); }

// The mask drops the two top bits, which the multiplication by 4 would push out of 32 bits anyway.
uint32_t attach_node(const uint8_t* base, uint32_t index) {
  return Load32(base, Load32(base, kCurrentAttachTable) + (index & 0x3FFFFFFF) * 4);
}

// The parts whose marks fit the mark table; parts past it are not queried
// (their marks would land past the table).
uint32_t part_limit(const uint8_t* base, uint32_t node) {
  const uint32_t count = ReadRecord<SkinNode>(base, node).part_count;
  if (count > kSkinPartMarkLimit) {
    // The flag is shared by all nodes, so the warning appears once per run and not for each large
    // mesh.
    static bool told = false;
    if (!told) {
      told = true;
      rex::GetLogger("gpu")->warn("A skinned mesh of {} parts: only the first {} are queried and drawn",
                                  count, kSkinPartMarkLimit);
    }
    return kSkinPartMarkLimit;
  }
  return count;
}

// The joint's pivot matrix into `out` (guest memory, 16-byte aligned).
void joint_pivot(PPCContext& ctx, uint8_t* base, uint32_t joint, uint32_t out) {
  slots::JointPivotMatrix.Call(ctx, base, joint + kAttachPivotBase, 0u, joint + kAttachMatrix, out, model_scale(base));
}

// Moves the scaled point through each joint's pivot matrix and adds up the results by weight. With
// weights 0.75 and 0.25 and moved x values of 4 and 8, x becomes 3 + 2 = 5. The sum is not
// normalised, so the weights should add up to 1. A vertex without weights comes back unchanged,
// without the model scale.
F3 skin_vertex(PPCContext& ctx, uint8_t* base, const F3& p, uint32_t weights) {
  const auto w = ReadRecord<JointWeights>(base, weights);
  if (w.count == 0) return p;
  const float zero = Zero(base);
  F3 out{zero, zero, zero};
  const float s = model_scale(base);
  GuestFrame frame(ctx, 96);
  const uint32_t m = frame.locals(), q = m + 64, r = m + 80;
  for (uint32_t k = 0; k < w.count; ++k) {
    // Joint indices are 16-bit values from byte 0 and weights are floats from byte 8, so a record
    // has room for four joints at most; a larger count would read weights as indices.
    joint_pivot(ctx, base, attach_node(base, Load16(base, weights + 2 * k)), m);
    Store3(base, q, Scale(p, s));
    slots::Matrix4TransformPoint.Call(ctx, base, m, q, r);
    out = AddScaled(Load3(base, r), LoadF32(base, weights + 8 + 4 * k), out);
  }
  return out;
}

// Scales the joint's own pivot and moves it through the joint's pivot matrix. The bounding sphere
// is therefore centred on the pivot, and the part supplies just the radius.
F3 part_centre(PPCContext& ctx, uint8_t* base, uint32_t index) {
  const float s = model_scale(base);
  const uint32_t joint = attach_node(base, index);
  GuestFrame frame(ctx, 96);
  const uint32_t m = frame.locals(), c = m + 64;
  joint_pivot(ctx, base, joint, m);
  Store3(base, c, Scale(Load3(base, joint + kAttachPivot), s));
  slots::Matrix4TransformPoint.Call(ctx, base, m, c, c);
  return Load3(base, c);
}

// Builds a small triangle record and a corner buffer that are reused for each triangle. Every
// triangle is handed to the leaf, with no early exit after a hit, because a later one may add to
// the record or the result.
uint32_t part_triangles(PPCContext& ctx, uint8_t* base, uint32_t shape, uint32_t leaf,
                        uint32_t part, uint32_t node, uint32_t record) {
  GuestFrame frame(ctx, 64);
  const uint32_t tri = frame.locals(), corners = tri + 16;
  // The leaf sees a mesh of just three vertices: indices 0, 1 and 2 into the corner buffer, whose
  // stride of 12 is passed along with it.
  Store16(base, tri, 0), Store16(base, tri + 2, 1), Store16(base, tri + 4, 2);
  SetVertexDecodeFormat(base, 4, 0);
  const auto skin = ReadRecord<SkinNode>(base, node);
  const auto p = ReadRecord<SkinPart>(base, part);
  const uint32_t vertices = skin.vertices;
  const uint32_t stride = skin.stride[0] + skin.stride[1] + skin.stride[2];
  uint32_t result = 0;
  for (uint32_t i = 0; i < p.triangle_count; ++i) {
    const uint32_t st = p.triangles + kSkinTriangleSize * i;
    const DecodedCorners d = DecodeTriangleVertices(base, st, vertices, stride);
    Store16(base, tri + 6, ReadRecord<MeshTriangle>(base, st).surface);
    for (uint32_t k = 0; k < 3; ++k) {
      // Weight records start 8 bytes into the triangle, one per corner. This p is the skinned
      // corner and hides the part record of the same name.
      const F3 p = skin_vertex(ctx, base, Load3(base, d.corner[k]), st + 8 + kJointWeightsSize * k);
      Store3(base, corners + 12 * k, p);
    }
    // A four-lane read of the third corner starts at byte 24 and takes in bytes 36 to 39, so this
    // word keeps stale data out of its last lane.
    Store32(base, corners + 36, 0);  // the lane after the last corner
    // Set before the call so that the leaf finds the current index in the record. It counts within
    // the part and starts again at 0 for the next one.
    View<ModelQueryRecord>(base, record).triangle = i;
    result |= CallGuestAddress(ctx, base, leaf, {shape, tri, node, corners, 12, record});
  }
  return result;
}

// The caller supplies the sphere test, which gets the part's centre and scaled radius. Both
// outcomes write a mark, so nothing from an earlier query remains for the parts visited. A node
// without parts returns 0 and leaves the marks alone.
template <typename Touches>
uint32_t each_touched_part(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t shape,
                           uint32_t record, uint32_t leaf, Touches touches) {
  const auto skin = ReadRecord<SkinNode>(base, node);
  if (skin.part_count == 0) return 0;
  uint32_t result = 0;
  for (uint32_t i = 0; i < part_limit(base, node); ++i) {
    const uint32_t part = skin.parts + kSkinPartSize * i;
    const auto p = ReadRecord<SkinPart>(base, part);
    const F3 c = part_centre(ctx, base, p.joint);
    const float radius = p.radius * model_scale(base);
    const uint32_t mark = kSkinPartMarks + 4 * i;
    if (touches(c, radius)) {
      // The mark is set before any triangle is tested, so it records a touched bounding sphere and
      // not a triangle hit.
      Store32(base, mark, Load32(base, kSkinPartMarkValue));
      result |= part_triangles(ctx, base, shape, leaf, part, node, record);
    } else {
      Store32(base, mark, 0);
    }
  }
  return result;
}

}  // namespace

uint32_t QuerySkinSphere(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t shape,
                         uint32_t record) {
  const F3 start = Load3(base, shape + kSphereStart), motion = Load3(base, shape + kSphereMotion);
  const float radius = View<QueryShape>(base, shape).radius, zero = Zero(base);
  return each_touched_part(ctx, base, node, shape, record, slots::SphereTriangleLeaf.guest_address(),
                           [&](const F3& c, float r) {
                             float t;
                             // The part's sphere stands still, hence the zero motion. The time t
                             // is dropped, as only the yes or no matters here.
                             return SweptSphereSphere(base, start, radius, motion, c, r, {zero, zero, zero},
                                                      One(base), &t);
                           });
}

// Treats the segment as a sphere of radius zero that moves from start to end, so one sweep test
// serves both shapes. The leaf still receives the original segment.
uint32_t QuerySkinSegment(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t shape,
                          uint32_t record) {
  const F3 start = Load3(base, shape + kSegmentStart);
  const F3 d = Sub(Load3(base, shape + kSegmentEnd), start);
  const float zero = Zero(base);
  return each_touched_part(ctx, base, node, shape, record, slots::SegmentTriangleLeaf.guest_address(),
                           [&](const F3& c, float r) {
                             float t;
                             return SweptSphereSphere(base, start, zero, d, c, r, {zero, zero, zero},
                                                      One(base), &t);
                           });
}

}  // namespace tb::scene::q

using namespace tb;
using namespace tb::scene;
using qmath::F3;
using qmath::FloatArg;
using qmath::Load3;
using qmath::ReturnInt;
using qmath::Store3;

// The vector is read 12 bytes past the pivot address, which for joint_pivot means 188 + 12 = 200,
// the same place part_centre reads. The second argument is not used.
TB_GUEST_SIGNED_FUNCTION(JointPivotMatrix, uint32_t pivot, uint32_t, uint32_t m, uint32_t out, float s) {
  const F3 q = Load3(base, pivot + 12);
  auto e = [&](uint32_t i, uint32_t j) { return LoadF32(base, m + 16 * i + 4 * j); };
  F3 v;
  // Multiplies q as a row by the upper three rows of m, leaving out the translation row. The order
  // of the fused steps determines the rounding, so rearranging them can change the last bits.
  for (uint32_t j = 0; j < 3; ++j) v[j] = std::fmaf(q.z, e(2, j), std::fmaf(q.y, e(1, j), q.x * e(0, j)));
  v = qmath::Scale(v, s);
  GuestFrame frame(ctx, 64);
  slots::Matrix4Translation.Call(ctx, base, frame.locals(), -v.x, -v.y, -v.z);
  slots::Matrix4MultiplySimd.Call(ctx, base, frame.locals(), m, out);
}

TB_GUEST_SIGNED_FUNCTION(SkinPartCentre, uint32_t arg1, uint32_t out) {
  Store3(base, out, q::part_centre(ctx, base, arg1));
}

TB_GUEST_SIGNED_FUNCTION(SkinVertex, uint32_t p, uint32_t w, uint32_t out) {
  Store3(base, out, q::skin_vertex(ctx, base, Load3(base, p), w));
}

// r4 holds the guest address of the leaf routine, which is called once per triangle.
TB_GUEST_FUNCTION(QuerySkinPartTriangles) {
  ReturnInt(ctx, q::part_triangles(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32));
}

TB_GUEST_FUNCTION(QuerySkinSphere) {
  ReturnInt(ctx, q::QuerySkinSphere(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32));
}

TB_GUEST_FUNCTION(QuerySkinSegment) {
  ReturnInt(ctx, q::QuerySkinSegment(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32));
}

// Skins the corners as part_triangles does, so the outlines show the triangles that queries test.
TB_GUEST_SIGNED_FUNCTION(DrawSkinPart, uint32_t part, uint32_t node) {
  q::SetVertexDecodeFormat(base, 4, 0);
  const auto p = ReadRecord<SkinPart>(base, part);
  const auto skin = ReadRecord<SkinNode>(base, node);
  const uint32_t count = p.triangle_count;
  // Room for all outlines is requested up front at 96 per triangle, so 10 triangles ask for 960.
  CallGuest(ctx, base, slots::AllocVertexChunks, {2, count * 96});
  slots::SetChunkPrimitive.Call(ctx, base, 2u, 1u);
  slots::SetChunkColour.Call(ctx, base, 255u, 255u, 255u, 255u);
  const uint32_t vertices = skin.vertices;
  const uint32_t stride = skin.stride[0] + skin.stride[1] + skin.stride[2];
  GuestFrame frame(ctx, 48);
  const uint32_t corners = frame.locals();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t st = p.triangles + q::kSkinTriangleSize * i;
    const q::DecodedCorners d = q::DecodeTriangleVertices(base, st, vertices, stride);
    for (uint32_t k = 0; k < 3; ++k)
      Store3(base, corners + 12 * k,
             q::skin_vertex(ctx, base, Load3(base, d.corner[k]), st + 8 + q::kJointWeightsSize * k));
    slots::ChunkAddTriangleOutline.Call(ctx, base, corners, corners + 12, corners + 24);
  }
  // Unlocking comes after the last outline is added and before drawing, and the release comes
  // last, once the draw call has been made.
  CallGuest(ctx, base, slots::UnlockVertexChunks, {2});
  CallGuest(ctx, base, slots::DrawVertexChunks, {2});
  slots::ReleaseVertexChunks.Call(ctx, base, 2u);
}

// Draws the parts within the mark limit, then a sphere around each part that the latest query
// touched.
TB_GUEST_SIGNED_FUNCTION(DrawSkinNode, uint32_t node, uint32_t frame_matrix) {
  slots::ApplySceneMatrices.Call(ctx, base);
  slots::SetSceneMatrixC.Call(ctx, base, frame_matrix);
  slots::SetChunkColour.Call(ctx, base, 255u, 255u, 255u, 255u);
  const uint32_t limit = q::part_limit(base, node);
  const uint32_t parts = ReadRecord<SkinNode>(base, node).parts;
  for (uint32_t i = 0; i < limit; ++i) slots::DrawSkinPart.Call(ctx, base, parts + q::kSkinPartSize * i, node);
  // With a mark value of zero, touched parts are stored as zero too and cannot be told from the
  // rest, so no spheres are drawn.
  if (Load32(base, kSkinPartMarkValue) == 0) return;
  GuestFrame frame(ctx, 16);
  for (uint32_t i = 0; i < limit; ++i) {
    if (Load32(base, kSkinPartMarks + 4 * i) == 0) continue;
    const auto part = ReadRecord<SkinPart>(base, parts + q::kSkinPartSize * i);
    Store3(base, frame.locals(), q::part_centre(ctx, base, part.joint));
    // The radius travels in f1, apart from the integer arguments, and is scaled as in
    // each_touched_part so that the sphere drawn is the one tested.
    ctx.f1.f64 = part.radius * q::model_scale(base);
    CallGuest(ctx, base, slots::DrawDebugSphere, {frame.locals(), 0, 1, 0, 255, 255, 255});
  }
}
