// Part matrices of the joints: the main matrix of a joint's rotation, and on
// request a second one turned by part of the rotation (flag 0x100) and a
// third whose third row is stretched by the bend (flag 0x200), so skin near a
// bending joint follows part of the bend.
#include "character_models/character_models.h"
#include "character_models/node_tree.h"
#include "tb_pch/math_types.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::model_tree;

constexpr uint32_t kSecondMatrix = 0x100;
constexpr uint32_t kThirdMatrix = 0x200;

// Scratch of a builder in its guest frame.
constexpr uint32_t kScratch = 0;     // a matrix placed under the parent
constexpr uint32_t kDropped = 64;    // where a part outside the block is built
constexpr uint32_t kTurned = 128;    // the part-turned quaternion
constexpr uint32_t kOwnQuat = 144;   // the quaternion of Euler angles
constexpr uint32_t kFrameSize = 160;

struct Joint {
  uint32_t context, record, node, data, parent, frame;
};

Joint joint_of(const uint8_t* base, uint32_t context, uint32_t record, uint32_t node, uint32_t frame) {
  return {context, record, node, Data(base, node), ParentMatrix(base, context, record, node), frame};
}

uint32_t part_slot(const uint8_t* base, const Joint& j, uint32_t field) {
  const uint32_t slot =
      WritablePart(base, j.record, static_cast<int16_t>(Load16(base, j.data + field)));
  return slot != 0 ? slot : j.frame + kDropped;
}

// Where to build a matrix meant for `target`: the target itself without a
// parent, else scratch that place() then multiplies into it.
uint32_t build_at(const Joint& j, uint32_t target) { return j.parent ? j.frame + kScratch : target; }
void place(PPCContext& ctx, uint8_t* base, const Joint& j, uint32_t target) {
  if (j.parent) slots::MatrixMultiply.Call(ctx, base, j.parent, j.frame + kScratch, target);
}

// Half of a bend angle the shorter way round.
float half_bend(const uint8_t* base, float a) {
  const float h = ImageFloat(base, kImageHalf), t = ImageFloat(base, kHalfTurn);
  const float k = ImageFloat(base, kFullTurnRadians);
  if (a < t) return a * h;
  return -FusedMulAdd(k - a, h, -k);
}

// The third matrix: a rotation about Y by the half bend, its third row
// stretched by how far the bend folds.
void build_bend(PPCContext& ctx, uint8_t* base, const Joint& j, float half) {
  const uint32_t target = part_slot(base, j, 18);
  const uint32_t x = build_at(j, target);
  slots::MatrixRotationY.Call(ctx, base, half, x);
  const float t = ImageFloat(base, kHalfTurn), k = ImageFloat(base, kFullTurnRadians);
  const float folded = half < t ? half : k - half;
  const float stretch = folded < ImageFloat(base, kImageBendLimit)
                            ? static_cast<float>(slots::SqrtOnePlusTangent.Call(ctx, base, folded))
                            : ImageFloat(base, kImageOneAndHalf);
  slots::MatrixScaleRow2.Call(ctx, base, stretch, x);
  slots::MatrixSetTranslation.Call(ctx, base, j.data, x);
  place(ctx, base, j, target);
}

void call_hook(PPCContext& ctx, uint8_t* base, const Joint& j) {
  const uint32_t hook = Load32(base, kJointMatrixHook);
  const int32_t part = View<JointNodeData>(base, j.data).part;
  const uint32_t m0 = WritablePart(base, j.record, part);
  if (j.parent == 0 || hook == 0 || m0 == 0) return;
  CallGuestAddress(ctx, base, hook, {static_cast<uint32_t>(part), m0});
}

// The three-axis joint's main matrix, built by `build` (translation,
// rotation, out) from the rotation at `rotation`, placed under the parent and
// handed to the hook.
template <typename Signature>
void main_matrix(PPCContext& ctx, uint8_t* base, const Joint& j, const SignedGuestSlot<Signature>& build,
                 uint32_t rotation) {
  const uint32_t m0 = part_slot(base, j, 14);
  build.Call(ctx, base, j.data, rotation, build_at(j, m0));
  place(ctx, base, j, m0);
  call_hook(ctx, base, j);
}

// The three-axis joint's matrices from its rotation quaternion `q` (in guest
// memory); `bend` is the angle the third matrix bends by, before halving.
void quaternion_joint(PPCContext& ctx, uint8_t* base, const Joint& j, uint32_t q, float bend) {
  const uint32_t flags = Flags(base, j.node);
  if (flags & kSecondMatrix) {
    slots::QuaternionSlerpAlt.Call(ctx, base, q, ImageFloat(base, kImageHalf), j.frame + kTurned);
    const uint32_t target = part_slot(base, j, 16);
    slots::MatrixFromQuaternionTranslated.Call(ctx, base, j.data, j.frame + kTurned, build_at(j, target));
    place(ctx, base, j, target);
  }
  if (flags & kThirdMatrix) build_bend(ctx, base, j, half_bend(base, bend));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(BuildJointMatricesFromQuaternion, uint32_t context, uint32_t record, uint32_t joint_node,
                         uint32_t quat) {
  GuestFrame frame(ctx, kFrameSize);
  const Joint j = joint_of(base, context, record, joint_node, frame.locals());
  const uint32_t q = quat;
  main_matrix(ctx, base, j, slots::MatrixFromQuaternionTranslated, q);
  if (Flags(base, j.node) & kThirdMatrix) {
    // The bend is the whole rotation's angle, from the quaternion's w.
    const float angle =
        static_cast<float>(slots::AngleFromCosine.Call(ctx, base, LoadF32(base, q))) * ImageFloat(base, kImageTwo);
    quaternion_joint(ctx, base, j, q, angle);
  } else {
    quaternion_joint(ctx, base, j, q, 0.0f);
  }
}

TB_GUEST_SIGNED_FUNCTION(ModelBoneMatrices, uint32_t context, uint32_t record, uint32_t joint_node, uint32_t angles) {
  GuestFrame frame(ctx, kFrameSize);
  const Joint j = joint_of(base, context, record, joint_node, frame.locals());
  main_matrix(ctx, base, j, slots::MatrixFromEulerAnglesTranslated, angles);
  const uint32_t q = frame.locals() + kOwnQuat;
  if (Flags(base, j.node) & kSecondMatrix)
    slots::MatrixFromEulerAnglesAlt.Call(ctx, base, angles, q);
  // The bend of the Euler form is its second angle.
  quaternion_joint(ctx, base, j, q, View<Vec3>(base, angles).y);
}

TB_GUEST_SIGNED_FUNCTION(BuildJointMatricesFromAngle, uint32_t context, uint32_t record, uint32_t joint_node,
                         double angle) {
  GuestFrame frame(ctx, kFrameSize);
  const Joint j = joint_of(base, context, record, joint_node, frame.locals());
  const float a = static_cast<float>(angle);
  const uint32_t m0 = part_slot(base, j, 14);
  slots::MatrixRotationYTranslation.Call(ctx, base, j.data, a, build_at(j, m0));
  place(ctx, base, j, m0);
  const uint32_t flags = Flags(base, j.node);
  if ((flags & (kSecondMatrix | kThirdMatrix)) == 0) return;
  const float half = half_bend(base, a);
  if (flags & kSecondMatrix) {
    const uint32_t m1 = part_slot(base, j, 16);
    slots::MatrixRotationYTranslation.Call(ctx, base, j.data, half, build_at(j, m1));
    place(ctx, base, j, m1);
  }
  if (flags & kThirdMatrix) build_bend(ctx, base, j, half);
}
