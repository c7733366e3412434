// Switch nodes of object models brought up to date, and an object's height
// extent measured from its kind-24 node.
#include <climits>

#include "world_records/world_records.h"
#include "character_models/character_models.h"
#include "stage_objects/object_motion.h"
#include "image_constants.h"
#include "stage_objects/object_records.h"

using namespace tb;

namespace tb {
namespace {

// Visits the node tree of an object's model depth first, bringing nodes that switch their links up
// to date on the way, and turns the vertices of one mesh node into two heights. The height step
// finds its node through that same walk, asks the exclusion test whether the mesh may be measured,
// and writes the result into the object's position record. The plain step runs the walk for its
// refreshing alone.
constexpr uint8_t kSwitchNode = 8, kChoiceNode = 18, kListNode = 23, kHeightNode = 24;
constexpr int16_t kModelLowFirst = 76, kModelOffset = 98;
constexpr uint32_t kVertexSize = 28;

// The data block of a node's mesh: its vertices, kVertexSize bytes each with y at +4.
struct MeshNodeData {
  uint8_t head[8];
  be<uint32_t> vertices;      // +8
  be<uint16_t> vertex_count;  // +12
};
static_assert(offsetof(MeshNodeData, vertices) == 8 && offsetof(MeshNodeData, vertex_count) == 12);

// C++ leaves a float-to-integer cast undefined outside the integer's range, so the limits are
// tested first. NaN gives INT32_MIN and values in range truncate toward zero: -3.7 becomes -3. The
// upper limit rounds to 2147483648 as a float, and the largest float below it still fits.
int32_t trunc_to_int(float v) {
  if (v != v) return INT32_MIN;
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Walks the instance's node tree refreshing its switch nodes first, so the
// walk follows their new links; stops at a kind-24 node when asked.
uint32_t walk_nodes(PPCContext& ctx, uint8_t* base, uint32_t instance, bool stop_at_height) {
  uint32_t node = View<ModelRecord>(base, instance).header.at(base).first_node.get();
  while (node != 0) {
    const uint8_t kind = View<ModelNode>(base, node).kind;
    if (kind == kSwitchNode) slots::NodeStateByKind412.Call(ctx, base, instance, node);
    if (kind == kChoiceNode) slots::NodeStateByKind6316.Call(ctx, base, instance, node);
    if (kind == kListNode) slots::NodeStateByKind4031.Call(ctx, base, instance, node);
    if (stop_at_height && kind == kHeightNode) return node;
    // A node without a child passes on to its own next sibling, else to that of the nearest
    // ancestor that has one; climbing past the root leaves 0 and ends the walk.
    uint32_t next = View<ModelNode>(base, node).first_child.get();
    for (uint32_t up = node; next == 0 && up != 0; up = View<ModelNode>(base, up).parent.get())
      next = View<ModelNode>(base, up).next_sibling.get();
    node = next;
  }
  return 0;
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(ObjectModelNodesStep, uint32_t arg1) { walk_nodes(ctx, base, arg1, false); }

// Takes the object, not its model: +20 is the record's model field. Nodes that come after the one
// found are not refreshed by this call.
TB_GUEST_SIGNED_FUNCTION(FindModelNodeKind24, uint32_t arg1) {
  return walk_nodes(ctx, base, Load32(base, arg1 + 20), true);
}

// The address in the header's joints field tells how many entries of special_nodes count: one,
// four, or none, in which case every node passes.
TB_GUEST_SIGNED_FUNCTION(NodeNotListed, uint32_t header, uint32_t node) {
  const auto& h = View<ModelHeader>(base, header);
  const uint32_t type = h.joints, listed = h.special_nodes;
  if (type == kExcludeOneNode && Load32(base, listed) == node) {
    return 0;
  }
  if (type != kExcludeFourNodes) {
    return 1;
  }
  for (uint32_t k = 0; k < 4; ++k) {
    if (Load32(base, listed + 4 * k) == node) {
      return 0;
    }
  }
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(ObjectModelNodeStep, uint32_t object, uint32_t mode) {
  auto& obj = View<ObjectRecord>(base, object);
  // Only modes 1 to 4 have a fraction; any other leaves the extent as it is.
  const uint32_t fractions[] = {kConst3720, kConst4548, kImageHalf, kConst36C0};
  if (mode < 1 || mode > 4) return;
  const uint32_t instance = obj.model, header = View<ModelRecord>(base, instance).header.get();
  const uint32_t node = slots::FindModelNodeKind24.Call(ctx, base, object);
  if (node == 0 || View<ModelNode>(base, node).data.get() == 0) return;
  int32_t lo = 99999, hi = -99999;
  if (slots::NodeNotListed.Call(ctx, base, header, node) != 0) {
    const uint32_t data = View<ModelNode>(base, node).data.get();
    const auto& mesh = View<MeshNodeData>(base, data);
    const uint32_t vertices = mesh.vertices, count = mesh.vertex_count;
    for (uint32_t i = 0; i < count; ++i) {
      const int32_t v = trunc_to_int(LoadF32(base, vertices + kVertexSize * i + 4));
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
  }
  GuestFrame frame(ctx, 16);
  const uint32_t root = frame.locals();
  slots::ModelRootPosition.Call(ctx, base, instance, Load32(base, header), root);
  const float y = View<Vec3>(base, root).y;
  const float u = ImageFloat(base, kConstB80) / LoadF32(base, header + 24);
  // With u 0.5, y 5, lo -10 and hi 30, bottom is -2.5 and top 17.5; a fraction of 0.5 then puts
  // level at 7.5.
  const float bottom = u * (static_cast<float>(lo) + y), top = u * (static_cast<float>(hi) + y);
  const float level = (top - bottom) * ImageFloat(base, fractions[mode - 1]) + bottom;
  const uint32_t position = obj.position;
  auto& pr = View<PositionRecord>(base, position);
  const int16_t model = obj.model_number;
  // The two settings swap roles by model: the two models named here take level in setting_a and
  // bottom in setting_b, the rest the other way round.
  if (model == kModelOffset) {
    const float offset = ImageFloat(base, kModel98Offset);
    pr.setting_a = level + offset;
    pr.setting_b = bottom + offset;
  } else if (model == kModelLowFirst) {
    pr.setting_a = level;
    pr.setting_b = bottom;
  } else {
    pr.setting_a = bottom;
    pr.setting_b = level;
  }
}
