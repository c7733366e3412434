// Matrices of the scene node tree: the node-to-model matrix of the walk's
// position from the node stack, the per-instance matrices of attach nodes,
// and the three scene matrices that place everything the tree draws.
#include <cmath>

#include "core_matrix4/matrix4.h"
#include "scene/scene.h"

using namespace tb;
using namespace tb::scene;

namespace {

// out = x then y (the first factor acts first on a row vector).
void multiply(PPCContext& ctx, uint8_t* base, uint32_t x, uint32_t y, uint32_t out) {
  // The product routine takes the second factor first, hence the swap. Callers here also pass the
  // same address as x and out, so the routine has to allow that.
  slots::Matrix4MultiplySimd.Call(ctx, base, y, x, out);
}

// The uniform scaling by the model scale.
void model_scaling(PPCContext& ctx, uint8_t* base, uint32_t out) {
  const double s = LoadF32(base, kSceneModelScale);
  slots::Matrix4Scaling.Call(ctx, base, out, static_cast<float>(s), static_cast<float>(s), static_cast<float>(s));
}

void copy_matrix(uint8_t* base, uint32_t from, uint32_t to) {
  for (uint32_t i = 0; i < 64; i += 8) Store64(base, to + i, Load64(base, from + i));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ComposeNodeStackMatrix, uint32_t out, uint32_t d, uint32_t flag) {
  GuestFrame frame(ctx, 128);
  // Each depth of the recursion has its own two matrices, since the call for d - 1 runs while this
  // frame is in use.
  const uint32_t acc = frame.locals(), t = frame.locals() + 64;
  if (d == 0)
    slots::Matrix4Identity.Call(ctx, base, acc);
  else
    slots::ComposeNodeStackMatrix.Call(ctx, base, acc, d - 1, flag);
  const uint32_t node = Load32(base, kNodeStack + 4 * d);
  switch (View<SceneNode>(base, node).type) {
    case kNodeTransform:
    case kNodeTransformAlt:
      // The node acts first and everything below it on the stack after it: for d = 1 the result is
      // node 1, then node 0.
      multiply(ctx, base, node + kNodeMatrix, acc, out);
      break;
    case kNodeAttach: {
      // An attach node's matrix comes from the current table, not from the node: the table's first
      // word is an array of addresses, indexed by the node's 16-bit copy index.
      const uint32_t copy =
          Load32(base, Load32(base, kCurrentAttachTable) + 4 * Load16(base, node + kAttachCopyIndex));
      model_scaling(ctx, base, t);
      multiply(ctx, base, t, acc, t);
      multiply(ctx, base, t, copy + kNodeMatrix, out);
      // Tells ComputeNodeWorldMatrix that the model scale is already in. The flag is never cleared
      // here, so the outermost caller must zero it.
      Store32(base, flag, 1);
      break;
    }
    default:
      break;
  }
}

TB_GUEST_SIGNED_FUNCTION(ComputeNodeWorldMatrix, uint32_t out, uint32_t scaled) {
  GuestFrame frame(ctx, 80);
  const uint32_t s = frame.locals(), flag = frame.locals() + 64;
  const uint32_t d = Load32(base, kNodeStackDepth);
  // With an empty stack the model matrix stands alone, after the scaling if one is wanted.
  if (d == 0) {
    if (scaled == 0) {
      copy_matrix(base, kModelMatrix, out);
    } else {
      model_scaling(ctx, base, s);
      multiply(ctx, base, s, kModelMatrix, out);
    }
    return;
  }
  Store32(base, flag, 0);
  slots::ComposeNodeStackMatrix.Call(ctx, base, out, d - 1, flag);
  // The scale enters once per path: inside the first attach node, or here.
  if (Load32(base, flag) == 0 && scaled != 0) {
    // The scale goes after the node matrices and before the model matrix. With two transform nodes
    // and no attach node the order is node 1, node 0, scale, model.
    model_scaling(ctx, base, s);
    multiply(ctx, base, out, s, out);
  }
  multiply(ctx, base, out, kModelMatrix, out);
}

TB_GUEST_FUNCTION(LoadNodeMatrix) {
  const uint32_t scaled = ctx.r3.u32;
  GuestFrame frame(ctx, 64);
  const uint32_t m = frame.locals();
  // The result is only stored as scene matrix B; it reaches the shape drawing when
  // ApplySceneMatrices next runs.
  slots::ComputeNodeWorldMatrix.Call(ctx, base, m, scaled);
  slots::SetSceneMatrixB.Call(ctx, base, m);
}

// Places attach node i at its offset within the frame of x, or at the bare scaled offset when x is
// null.
TB_GUEST_SIGNED_FUNCTION(SetAttachMatrix, uint32_t record, uint32_t x, uint32_t i) {
  const auto& tree = View<SceneTreeRecord>(base, record);
  const auto& root = tree.root.at(base);
  const uint32_t scene = Load32(base, kCurrentScene);
  // Without a current scene there is no instance, and the matrix is written into the shared node
  // itself.
  const uint32_t inst = scene != 0 ? scene + root.node.data_offset : 0;
  // The offset always comes from the shared node.
  const uint32_t shared = Load32(base, root.attaches + 4 * i);
  const float vx = LoadF32(base, shared + kAttachOffset), vy = LoadF32(base, shared + kAttachOffset + 4),
              vz = LoadF32(base, shared + kAttachOffset + 8);
  const float s = tree.scale;
  float v[3];
  if (x != 0) {
    // Turns the offset by the upper 3x3 of x, as a row vector. If row 0 of x is (0, 1, 0), an
    // offset of (2, 0, 0) at scale 0.5 gives (0, 1, 0). The order of the fused steps affects the
    // rounding.
    for (uint32_t k = 0; k < 3; ++k) {
      float t = LoadF32(base, x + 4 * (4 + k)) * vy;
      t = std::fma(LoadF32(base, x + 4 * (8 + k)), vz, t);
      t = std::fma(LoadF32(base, x + 4 * k), vx, t);
      v[k] = t * s;
    }
  } else {
    v[0] = vx * s;
    v[1] = vy * s;
    v[2] = vz * s;
  }
  const uint32_t target = inst != 0 ? Load32(base, Load32(base, inst) + 4 * i) : shared;
  const uint32_t m = target + kNodeMatrix;
  GuestFrame frame(ctx, 64);
  const uint32_t t = frame.locals();
  slots::Matrix4Translation.Call(ctx, base, x != 0 ? t : m, v[0], v[1], v[2]);
  // Because the offset was turned first, x followed by this translation equals moving by the
  // scaled offset and then applying x.
  if (x != 0) multiply(ctx, base, x, t, m);
}

TB_GUEST_SIGNED_FUNCTION(SetSceneMatrixA, uint32_t arg1) { copy_matrix(base, arg1, kSceneMatrixA); }
TB_GUEST_SIGNED_FUNCTION(SetSceneMatrixB, uint32_t arg1) { copy_matrix(base, arg1, kSceneMatrixB); }
TB_GUEST_SIGNED_FUNCTION(SetSceneMatrixC, uint32_t arg1) { copy_matrix(base, arg1, kSceneMatrixC); }
TB_GUEST_SIGNED_FUNCTION(GetSceneMatrixB, uint32_t arg1) { copy_matrix(base, kSceneMatrixB, arg1); }

TB_GUEST_SIGNED_FUNCTION(ApplySceneMatrices) {
  GuestFrame frame(ctx, 64);
  const uint32_t t = frame.locals();
  // B and C are joined into the view argument, B acting first, while A is passed as the world
  // matrix.
  multiply(ctx, base, kSceneMatrixB, kSceneMatrixC, t);
  slots::ShapeDrawPrepare.Call(ctx, base, t, kSceneMatrixA);
}
