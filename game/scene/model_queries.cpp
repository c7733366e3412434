// Segment and swept-sphere queries against one model instance: the query
// shape, the walk of the model's scene node tree, and the finish of the
// hits (into model space, surface ids to surface table entries).
#include "core_matrix4/matrix4.h"
#include "scene/query_internal.h"
#include "scene/scene.h"

namespace tb::scene::q {

using namespace qmath;

namespace {

constexpr uint32_t kTreeRoot = 20, kTreeSurfaces = 24, kTreeSurfaceStride = 28, kTreeSurfaceIds = 30,
                   kTreeScale = 32;
constexpr uint32_t kNodeFirstChild = 4, kNodeNextSibling = 12;
// A walk deeper than this, or longer than this many nodes, stops: the tree
// comes from a model file and a link back up must not hang the game.
constexpr unsigned kMaxWalkDepth = 256;
constexpr uint32_t kMaxWalkNodes = 1u << 20;

struct Walk {
  unsigned depth = 0;
  uint32_t nodes = 0;
};

uint32_t walk(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t shape, uint32_t record, Walk& w);

uint32_t children(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t shape, uint32_t record,
                  Walk& w) {
  const uint32_t child = Load32(base, node + kNodeFirstChild);
  if (child == 0 || w.depth >= kMaxWalkDepth) return 0;
  ++w.depth;
  const uint32_t r = walk(ctx, base, child, shape, record, w);
  --w.depth;
  return r;
}

uint32_t walk(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t shape, uint32_t record, Walk& w) {
  uint32_t r = 0;
  for (; node != 0 && ++w.nodes <= kMaxWalkNodes; node = Load32(base, node + kNodeNextSibling)) {
    switch (Load32(base, node + kNodeType)) {
      case 0:
        r |= children(ctx, base, node, shape, record, w);
        break;
      case 1:
      case 3:
        return r;
      case 6:
      case 12:
        r |= QueryMeshNode(ctx, base, node, shape, record);
        break;
      case 7:
      case 9:
      case 10: {
        // A node the full stack refused is skipped with its subtree, as the
        // draw walk does: its children's matrices would miss it, and a pop
        // would take its parent off instead.
        if (CallGuest(ctx, base, slots::NodeStackPush, {node}) == 0) break;
        r |= children(ctx, base, node, shape, record, w);
        GuestFrame frame(ctx, 16);
        CallGuest(ctx, base, slots::NodeStackPop, {frame.locals()});
        break;
      }
      case 11:
        Store32(base, kQueryLeafTime, 0);
        Store32(base, kQueryTime, 0);
        CallGuest(ctx, base, slots::SelectAttachTable, {node});
        r |= children(ctx, base, node, shape, record, w);
        break;
      case 13:
        if (CallGuest(ctx, base, slots::SwitchNodeIsOn, {node}) != 0) r |= children(ctx, base, node, shape, record, w);
        break;
      default:
        break;
    }
  }
  return r;
}

void finish(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t tree) {
  const uint32_t count = Load32(base, record + kRecordHitCount), hits = Load32(base, record + kRecordHits);
  if (Load32(base, kHitsToWorld) == 1) {
    GuestFrame frame(ctx, 64);
    const uint32_t n = frame.locals();
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t hit = hits + kQueryHitSize * i;
      for (uint32_t c = 0; c < 3; ++c)
        CallGuest(ctx, base, slots::Matrix4TransformPoint, {hit, hit + 64 + 12 * c, hit + 64 + 12 * c});
      if (i == 0)
        CallGuest(ctx, base, slots::Matrix4TransformPoint, {hit, record + kRecordPosition, record + kRecordPosition});
      CallGuest(ctx, base, slots::Matrix4InverseTranspose, {hit, n});
      for (uint32_t at : {hit + 112, hit + 124}) {
        CallGuest(ctx, base, slots::Matrix4TransformNormal, {n, at, at});
        Store3(base, at, Normalise(Load3(base, at)));
      }
    }
  }
  if (Load16(base, tree + kTreeSurfaceIds) != 0) {
    const uint32_t stride = Load16(base, tree + kTreeSurfaceStride), table = Load32(base, tree + kTreeSurfaces);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t at = hits + kQueryHitSize * i + 136;
      Store32(base, at, Load32(base, at) * stride + table);
    }
  }
}

// The common frame of the two model queries around the walk of `shape`.
uint32_t model_query(PPCContext& ctx, uint8_t* base, uint32_t tree, uint32_t model_matrix,
                     uint32_t record, uint32_t shape) {
  const uint32_t kept_count = Load32(base, record + kRecordHitCount);
  const uint32_t capacity = Load32(base, record + kRecordCapacity);
  const uint32_t hits = Load32(base, record + kRecordHits);
  // Only the free part of the array is handed down; a count at or past the
  // capacity leaves no room (rather than a wrapped, huge capacity).
  Store32(base, record + kRecordHitCount, 0);
  Store32(base, record + kRecordCapacity, kept_count >= capacity ? 0 : capacity - kept_count);
  Store32(base, record + kRecordHits, hits + kQueryHitSize * kept_count);
  Store32(base, kSurfaceFlagTable, Load32(base, tree + kTreeSurfaces));
  Store32(base, kSurfaceFlagStride, Load16(base, tree + kTreeSurfaceStride));
  uint32_t result = 0;
  const F3 row{LoadF32(base, model_matrix), LoadF32(base, model_matrix + 4), LoadF32(base, model_matrix + 8)};
  if (std::sqrt((row.x * row.x + row.y * row.y) + row.z * row.z) != Zero(base)) {
    CallGuest(ctx, base, slots::SetModelMatrix, {model_matrix});
    ctx.f1.f64 = LoadF32(base, tree + kTreeScale);
    CallGuest(ctx, base, slots::SetModelScale, {});
    CallGuest(ctx, base, slots::Matrix4Identity, {shape + kShapeFrame});
    Walk w;
    const uint32_t root = Load32(base, tree + kTreeRoot);
    if (root != 0 && walk(ctx, base, root, shape, record, w) != 0) {
      finish(ctx, base, record, tree);
      result = 1;
    }
  }
  Store32(base, record + kRecordCapacity, capacity);
  Store32(base, record + kRecordHits, hits);
  Store32(base, record + kRecordHitCount, kept_count + Load32(base, record + kRecordHitCount));
  return result;
}

}  // namespace

}  // namespace tb::scene::q

using namespace tb;
using namespace tb::scene;
using qmath::F3;
using qmath::Load3;
using qmath::ReturnInt;
using qmath::Store3;

TB_GUEST_FUNCTION(ModelRayTest) {
  const uint32_t start = ctx.r3.u32, end = ctx.r4.u32, tree = ctx.r5.u32, matrix = ctx.r6.u32,
                 record = ctx.r7.u32;
  GuestFrame frame(ctx, kSegmentShapeSize);
  const uint32_t shape = frame.locals();
  const F3 a = Load3(base, start), b = Load3(base, end);
  Store32(base, shape + kShapeKind, kShapeSegment);
  Store3(base, shape + kSegmentStart, a);
  Store3(base, shape + kSegmentEnd, b);
  Store3(base, shape + kSegmentDirection, {0, 0, 0});
  Store32(base, shape + 164, 0);
  // The vector copies' fourth lanes carry nothing.
  Store3(base, shape + kSegmentStartVector, a);
  Store32(base, shape + kSegmentStartVector + 12, 0);
  Store3(base, shape + kSegmentEndVector, b);
  Store32(base, shape + kSegmentEndVector + 12, 0);
  ReturnInt(ctx, q::model_query(ctx, base, tree, matrix, record, shape));
}

TB_GUEST_FUNCTION(ModelSphereSweepTest) {
  const uint32_t start = ctx.r3.u32, movement = ctx.r4.u32, tree = ctx.r6.u32, matrix = ctx.r7.u32,
                 record = ctx.r8.u32;
  const float radius = qmath::FloatArg(ctx, 1);
  GuestFrame frame(ctx, kSphereShapeSize + 16);
  const uint32_t shape = frame.locals();
  Store32(base, shape + kShapeKind, kShapeSphere);
  StoreF32(base, shape + kSphereRadius, radius);
  Store3(base, shape + kSphereMotion, Load3(base, movement));
  Store3(base, shape + kSphereStart, Load3(base, start));
  Store32(base, shape + 128, 0);
  ReturnInt(ctx, q::model_query(ctx, base, tree, matrix, record, shape));
}

TB_GUEST_FUNCTION(QueryNodeList) {
  q::Walk w;
  ReturnInt(ctx, q::walk(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, w));
}

TB_GUEST_FUNCTION(FinishModelQuery) { q::finish(ctx, base, ctx.r3.u32, ctx.r4.u32); }
