// Segment and swept-sphere queries against one model instance: the query
// shape, the walk of the model's scene node tree, and the finish of the
// hits (into model space, surface ids to surface table entries).
#include "core_matrix4/matrix4.h"
#include "scene/query_internal.h"
#include "scene/scene.h"

namespace tb::scene::q {

using namespace qmath;

namespace {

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
  const uint32_t child = View<SceneNode>(base, node).first_child;
  if (child == 0 || w.depth >= kMaxWalkDepth) return 0;
  ++w.depth;
  const uint32_t r = walk(ctx, base, child, shape, record, w);
  --w.depth;
  return r;
}

uint32_t walk(PPCContext& ctx, uint8_t* base, uint32_t node, uint32_t shape, uint32_t record, Walk& w) {
  uint32_t r = 0;
  for (; node != 0 && ++w.nodes <= kMaxWalkNodes; node = View<SceneNode>(base, node).next_sibling) {
    switch (View<SceneNode>(base, node).type) {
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
        slots::NodeStackPop.Call(ctx, base, frame.locals());
        break;
      }
      case 11:
        Store32(base, kQueryLeafTime, 0);
        Store32(base, kQueryTime, 0);
        CallGuest(ctx, base, slots::SelectAttachTable, {node});
        r |= children(ctx, base, node, shape, record, w);
        break;
      case 13:
        if (slots::SwitchNodeIsOn.Call(ctx, base, node) != 0) r |= children(ctx, base, node, shape, record, w);
        break;
      default:
        break;
    }
  }
  return r;
}

void finish(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t tree) {
  const auto& r = View<ModelQueryRecord>(base, record);
  const uint32_t count = r.hit_count, hits = r.hits;
  if (Load32(base, kHitsToWorld) == 1) {
    GuestFrame frame(ctx, 64);
    const uint32_t n = frame.locals();
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t hit = hits + kQueryHitSize * i;
      for (uint32_t c = 0; c < 3; ++c)
        slots::Matrix4TransformPoint.Call(ctx, base, hit, hit + 64 + 12 * c, hit + 64 + 12 * c);
      if (i == 0)
        slots::Matrix4TransformPoint.Call(ctx, base, hit, record + kRecordPosition, record + kRecordPosition);
      slots::Matrix4InverseTranspose.Call(ctx, base, hit, n);
      for (uint32_t at : {hit + 112, hit + 124}) {
        slots::Matrix4TransformNormal.Call(ctx, base, n, at, at);
        Store3(base, at, Normalise(Load3(base, at)));
      }
    }
  }
  const auto& t = View<SceneTreeRecord>(base, tree);
  if (t.surface_ids != 0) {
    const uint32_t stride = t.surface_size, table = t.surfaces;
    for (uint32_t i = 0; i < count; ++i) {
      auto& hit = View<QueryHit>(base, hits + kQueryHitSize * i);
      hit.surface = hit.surface * stride + table;
    }
  }
}

// The common frame of the two model queries around the walk of `shape`.
uint32_t model_query(PPCContext& ctx, uint8_t* base, uint32_t tree, uint32_t model_matrix,
                     uint32_t record, uint32_t shape) {
  auto& r = View<ModelQueryRecord>(base, record);
  const auto& t = View<SceneTreeRecord>(base, tree);
  const uint32_t kept_count = r.hit_count;
  const uint32_t capacity = r.capacity;
  const uint32_t hits = r.hits;
  // Only the free part of the array is handed down; a count at or past the
  // capacity leaves no room (rather than a wrapped, huge capacity).
  r.hit_count = 0;
  r.capacity = kept_count >= capacity ? 0 : capacity - kept_count;
  r.hits = hits + kQueryHitSize * kept_count;
  Store32(base, kSurfaceFlagTable, t.surfaces);
  Store32(base, kSurfaceFlagStride, t.surface_size);
  uint32_t result = 0;
  const F3 row = Load3(base, model_matrix);
  if (std::sqrt((row.x * row.x + row.y * row.y) + row.z * row.z) != Zero(base)) {
    slots::SetModelMatrix.Call(ctx, base, model_matrix);
    slots::SetModelScale.Call(ctx, base, static_cast<double>(t.scale));
    slots::Matrix4Identity.Call(ctx, base, shape + kShapeFrame);
    Walk w;
    const uint32_t root = t.root;
    if (root != 0 && walk(ctx, base, root, shape, record, w) != 0) {
      finish(ctx, base, record, tree);
      result = 1;
    }
  }
  r.capacity = capacity;
  r.hits = hits;
  r.hit_count = kept_count + r.hit_count;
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

TB_GUEST_SIGNED_FUNCTION(ModelRayTest, uint32_t start, uint32_t end, uint32_t tree, uint32_t matrix, uint32_t record) {
  GuestFrame frame(ctx, kSegmentShapeSize);
  const uint32_t shape = frame.locals();
  const F3 a = Load3(base, start), b = Load3(base, end);
  View<QueryShape>(base, shape).kind = kShapeSegment;
  Store3(base, shape + kSegmentStart, a);
  Store3(base, shape + kSegmentEnd, b);
  Store3(base, shape + kSegmentDirection, {0, 0, 0});
  Store32(base, shape + 164, 0);
  // The vector copies' fourth lanes carry nothing.
  Store3(base, shape + kSegmentStartVector, a);
  Store32(base, shape + kSegmentStartVector + 12, 0);
  Store3(base, shape + kSegmentEndVector, b);
  Store32(base, shape + kSegmentEndVector + 12, 0);
  return q::model_query(ctx, base, tree, matrix, record, shape);
}

TB_GUEST_SIGNED_FUNCTION(ModelSphereSweepTest, uint32_t start, uint32_t movement, uint32_t, uint32_t tree,
                         uint32_t matrix, uint32_t record, float float1) {
  const float radius = float1;
  GuestFrame frame(ctx, kSphereShapeSize + 16);
  const uint32_t shape = frame.locals();
  auto& sphere = View<QueryShape>(base, shape);
  sphere.kind = kShapeSphere;
  sphere.radius = radius;
  Store3(base, shape + kSphereMotion, Load3(base, movement));
  Store3(base, shape + kSphereStart, Load3(base, start));
  Store32(base, shape + 128, 0);
  return q::model_query(ctx, base, tree, matrix, record, shape);
}

TB_GUEST_FUNCTION(QueryNodeList) {
  q::Walk w;
  ReturnInt(ctx, q::walk(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, w));
}

TB_GUEST_SIGNED_FUNCTION(FinishModelQuery, uint32_t arg1, uint32_t arg2) { q::finish(ctx, base, arg1, arg2); }
