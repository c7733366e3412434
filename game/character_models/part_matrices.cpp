// Where a model stands and which part matrix a node uses: the root's position
// and heading, part lookups, the kind-21 part step, the eye direction, and
// the small tree queries of the character and object code.
#include <cmath>

#include "character_models/character_models.h"
#include "character_models/node_tree.h"
#include "tb_pch/math_types.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_view/view.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::model_tree;

constexpr uint32_t kRootKind = 1;
// Byte offset from the address held in the kCurrentPlayerWord word, not from that word itself.
constexpr uint32_t kPlayerViewIndex = 4420;

float zero_of(const uint8_t* base) { return ImageFloat(base, kConstA80); }

uint32_t root_state(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t node) {
  return slots::ModelNodeState.Call(ctx, base, record, node);
}

// Part field of a positioned kind for the variant (0x100 / 0x200 pick the
// second / third matrix of a joint).
int32_t part_for_variant(const uint8_t* base, uint32_t node, uint32_t variant) {
  // Only kinds 2 and 3 carry several parts, so for other kinds the variant is ignored.
  const uint32_t kind = Kind(base, node);
  if (kind != 2 && kind != 3) return MainPart(base, node);
  const uint32_t field = variant == 0x200 ? 18 : variant == 0x100 ? 16 : 14;
  // The field is a signed 16-bit number: 0xFFFF reads as part -1, not 65535. A variant other than
  // exactly 0x100 or 0x200 reads the field at 14.
  return static_cast<int16_t>(Load16(base, Data(base, node) + field));
}

// Gives 0 for a record without nodes, so callers test the address before they view a matrix
// through it.
uint32_t root_matrix(const uint8_t* base, uint32_t record) {
  const uint32_t first = FirstNode(base, record);
  return first ? PartMatrix(base, record, NearestPart(base, first)) : 0;
}

// Adds `d` to a heading in [0, K) and wraps it once.
float turn_heading(float heading, float d, float full) {
  float r = heading + d;
  // One subtraction is enough only while both heading and d lie in [0, full). With a full turn of
  // 6.283, 5.0 + 2.0 = 7.0 becomes 0.717. A negative sum is not corrected, so callers make d
  // non-negative first.
  if (!(r < full)) r -= full;
  return r;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ModelFindPartNumber, uint32_t start, uint32_t variant) {
  int32_t part = -1;
  // The search begins at the start node itself and climbs through its parents, so a node without a
  // part of its own takes that of its nearest positioned ancestor. If there is none, or start is
  // 0, the answer stays -1.
  for (uint32_t node = start; node != 0; node = Parent(base, node)) {
    if (IsPositioned(Kind(base, node))) {
      part = part_for_variant(base, node, variant);
      break;
    }
  }
  return static_cast<uint64_t>(int64_t(part));
}

TB_GUEST_SIGNED_FUNCTION(ModelPartMatrix, uint32_t record, uint32_t node, uint32_t variant) {
  const int32_t part =
      static_cast<int32_t>(static_cast<uint32_t>(slots::ModelFindPartNumber.Call(ctx, base, node, variant)));
  return PartMatrix(base, record, part);
}

TB_GUEST_SIGNED_FUNCTION(ModelRootMatrix, uint32_t record) { return root_matrix(base, record); }

// A kind-1 node keeps its position in the state looked up for this record. Kinds 2, 3 and 21 keep
// it at the start of the node's own data, where the record plays no part. Other kinds give the
// zero vector.
TB_GUEST_SIGNED_FUNCTION(ModelRootPosition, uint32_t record, uint32_t node, uint32_t out) {
  auto& o = View<Vec3>(base, out);
  switch (Kind(base, node)) {
    case kRootKind: {
      o = View<RootState>(base, root_state(ctx, base, record, node)).position;
      break;
    }
    case 2: case 3: case 21: o = View<Vec3>(base, Data(base, node)); break;
    default: {
      const float zero = zero_of(base);
      o.x = zero;
      o.y = zero;
      o.z = zero;
    }
  }
}

TB_GUEST_SIGNED_FUNCTION(ModelGetRootPosition, uint32_t record, uint32_t out) {
  slots::ModelRootPosition.Call(ctx, base, record, FirstNode(base, record), out);
}

TB_GUEST_SIGNED_FUNCTION(ModelSetNodePosition, uint32_t record, uint32_t node, uint32_t point) {
  // Copied before anything is written, so the point may lie inside the very state that is being
  // changed.
  const Vec3 in = View<Vec3>(base, point);
  switch (Kind(base, node)) {
    case kRootKind: {
      auto& root = View<RootState>(base, root_state(ctx, base, record, node));
      // The shift has to be taken before position is overwritten, or it would come out as 0.
      // Moving the root from x 10 to 12 turns a key_b.x of 15 into 17.
      const float dx = in.x - root.position.x;
      const float dz = in.z - root.position.z;
      root.position = in;
      // The key points move with the root in the ground plane only.
      for (Vec3* key : {&root.key_b, &root.key_a, &root.prev_key_b, &root.prev_key_a}) {
        // All four points get the same shift, so the differences key_b - key_a and prev_key_b -
        // prev_key_a, which root motion uses as steps, are unchanged.
        key->x += dx;
        key->z += dz;
      }
      break;
    }
    case 2: case 3: case 21: View<Vec3>(base, Data(base, node)) = in; break;
    default: break;
  }
}

TB_GUEST_SIGNED_FUNCTION(ModelSetRootPosition, uint32_t record, uint32_t in) {
  slots::ModelSetNodePosition.Call(ctx, base, record, FirstNode(base, record), in);
}

// Turns the root to heading a and both key headings by the same amount, so that interpolation
// between them continues from the new heading. Does nothing unless the first node is of kind 1.
TB_GUEST_SIGNED_FUNCTION(ModelSetRootAngle, uint32_t record, float a) {
  const uint32_t first = FirstNode(base, record);
  if (first == 0 || Kind(base, first) != kRootKind) return;
  auto& root = View<RootState>(base, root_state(ctx, base, record, first));
  const float full = ImageFloat(base, kFullTurnRadians);
  float d = a - root.angle;
  // Brings the turn into [0, full), as turn_heading needs. From 6.0 to 0.5 the difference -5.5
  // becomes 0.783, and an angle_a of 5.8 then goes to 6.583 and wraps to 0.300.
  if (d < zero_of(base)) d += full;
  root.angle_a = turn_heading(root.angle_a, d, full);
  root.angle_b = turn_heading(root.angle_b, d, full);
  root.angle = a;
}

TB_GUEST_SIGNED_FUNCTION(ModelUpdateRootNode, uint32_t model) {
  const uint32_t first = FirstNode(base, model);
  if (first != 0 && Kind(base, first) == kRootKind)
    slots::ModelRootMotionStep.Call(ctx, base, model, first);
}

TB_GUEST_FUNCTION(ModelPartNodeStep) {
  // The arguments are read out of the registers first, because the calls below reuse them.
  const uint32_t context = ctx.r3.u32, record = ctx.r4.u32, node = ctx.r5.u32;
  const uint32_t data = Data(base, node);
  // Room for two 64-byte matrices: the local translation at 0 and the dropped result at 64.
  GuestFrame frame(ctx, 128);
  const uint32_t scratch = frame.locals();
  uint32_t target = WritablePart(base, record, MainPart(base, node));
  if (target == 0) target = scratch + 64;  // outside the block: built and dropped
  const uint32_t parent = ParentMatrix(base, context, record, node);
  if (parent == 0) {
    slots::MatrixTranslation.Call(ctx, base, data, target);
    return;
  }
  // With a parent, the translation is built apart from the target and then combined with the
  // parent matrix. Without one, the translation is already the result.
  slots::MatrixTranslation.Call(ctx, base, data, scratch);
  slots::MatrixMultiply.Call(ctx, base, parent, scratch, target);
}

// The result points from the root matrix's translation back to the origin and has length kConstAD8
// / scale in both branches. For a translation of (0, 0, -5) and scale 2, len is 5 and out.z is 5 *
// kConstAD8 / 10, the same as the fallback gives.
TB_GUEST_SIGNED_FUNCTION(ModelEyeDirection, uint32_t record, uint32_t out_address) {
  auto& out = View<Vec3>(base, out_address);
  const float scale = View<ModelRecord>(base, record).scale;
  const uint32_t w = root_matrix(base, record);
  if (w != 0) {
    const auto& row3 = View<Matrix4x4>(base, w).m[3];
    const float vx = -row3[0], vy = -row3[1], vz = -row3[2];
    const float len = std::sqrt(FusedMulAdd(vx, vx, FusedMulAdd(vz, vz, vy * vy)));
    // This test also keeps len = 0 out of the division.
    if (len > zero_of(base)) {
      const float f = ImageFloat(base, kConstAD8) / (scale * len);
      out.x = vx * f;
      out.y = vy * f;
      out.z = vz * f;
      return;
    }
  }
  // No root matrix, or the root at the origin: straight ahead.
  const float zero = zero_of(base);
  out.x = zero;
  out.y = zero;
  out.z = ImageFloat(base, kConstAD8) / scale;
}

TB_GUEST_SIGNED_FUNCTION(ModelFindNodeByPart, uint32_t record, int32_t part) {
  uint32_t found = 0;
  const uint32_t first = FirstNode(base, record);
  // The walk starts after the first node, so the root itself is never returned. The first match in
  // walk order wins, and 0 means no match.
  for (uint32_t node = first ? NextInWalk(base, first) : 0; node != 0; node = NextInWalk(base, node)) {
    if (IsPositioned(Kind(base, node)) && MainPart(base, node) == part) {
      found = node;
      break;
    }
  }
  return found;
}

TB_GUEST_SIGNED_FUNCTION(ModelRootStateValue, uint32_t record) {
  const uint32_t first = FirstNode(base, record);
  if (first != 0 && Kind(base, first) == kRootKind)
    return View<RootState>(base, root_state(ctx, base, record, first)).angle;
  return zero_of(base);
}

TB_GUEST_SIGNED_FUNCTION(ModelEffectiveScale, uint32_t record) {
  const auto& r = View<ModelRecord>(base, record);
  return r.scale * r.header.at(base).base_scale;
}

TB_GUEST_SIGNED_FUNCTION(NodeStateByKind412, uint32_t record, uint32_t node) {
  const uint32_t s = slots::ModelNodeState.Call(ctx, base, record, node);
  // The child link is written to the node, without the record, so it stays as the last call for
  // this node left it. A zero first word in the state detaches the subtree; otherwise the link is
  // restored from offset 8 of the node's data.
  SetChild(base, node, Load32(base, s) != 0 ? Load32(base, Data(base, node) + 8) : 0);
}

TB_GUEST_SIGNED_FUNCTION(ModelRootNegatedZ, uint32_t record) {
  const uint32_t m = root_matrix(base, record);
  return m == 0 ? zero_of(base) : -View<Matrix4x4>(base, m).m[3][2];
}

TB_GUEST_SIGNED_FUNCTION(SetCurrentPlayerViewIndex, uint32_t view_index) {
  // The player's address is loaded at each call, so the index goes to whichever player is current
  // at that moment.
  Store32(base, Load32(base, tb::kCurrentPlayerWord) + kPlayerViewIndex, view_index);
}
