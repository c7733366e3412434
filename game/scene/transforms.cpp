// The transform commands of model drawing: node, joint and skinned
// transforms on the context's stack of 128 entries, and the constant
// registers that receive them (uploaded transposed, one column a register).
#include "core_matrix4/matrix4.h"
#include "record_reads.h"
#include "scene/draw_internal.h"
#include "scene/scene.h"
#include "scene/scene_device.h"

using namespace tb;
using namespace tb::scene;

namespace {

// out = x then y: the product's first factor is applied first.
void multiply(PPCContext& ctx, uint8_t* base, uint32_t x, uint32_t y, uint32_t out) {
  // The routine takes the later transform as its first operand, hence the swap.
  slots::Matrix4MultiplySimd.Call(ctx, base, y, x, out);
}
// out = transpose of (x then y).
void multiply_transposed(PPCContext& ctx, uint8_t* base, uint32_t x, uint32_t y, uint32_t out) {
  slots::Matrix4MultiplySimdAlt.Call(ctx, base, y, x, out);
}
void transpose(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t out) {
  slots::Matrix4Transpose.Call(ctx, base, m, out);
}

// Writes registers into the device's vertex constant shadow and marks them.
void write_registers(uint8_t* base, uint32_t device, uint32_t first, uint32_t data, uint32_t count) {
  // A register is 16 bytes, or four words, copied as raw bits.
  for (uint32_t i = 0; i < 4 * count; ++i)
    Store32(base, device + kDeviceVertexConstants + 16 * first + 4 * i, Load32(base, data + 4 * i));
  // The mask is merged so that groups already pending from earlier writes stay marked.
  Store64(base, device + kDeviceVertexPending,
          Load64(base, device + kDeviceVertexPending) | ConstantGroupMask(first, count));
}

// The palette must be computed first, because that step stores the palette pointer in the current
// entry and the upload reads it from there. The upload reuses the map remembered from the last
// UploadSkinPalette.
void skin_and_upload(PPCContext& ctx, uint8_t* base, uint32_t context) {
  const auto& c = View<DrawContext>(base, context);
  slots::ComputeSkinPalette.Call(ctx, base, context, static_cast<uint32_t>(c.skin_count),
                                 static_cast<uint32_t>(c.skin_list));
  UploadPalette(ctx, base, context, c.palette_map, c.palette_map_count);
}

}  // namespace

namespace tb::scene {

void UploadVertexConstants(PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t first, uint32_t data,
                           uint32_t count) {
  SetArguments(ctx, {device, first, data, count});
  // The mask is 64 bits wide, so it is put in its register separately from the 32-bit arguments.
  ctx.r7.u64 = ConstantGroupMask(first, count);
  slots::D3DDevice_SetVertexShaderConstantFN.Call(ctx, base);
}

// Sends the current entry's matrices to the shader. View-projection goes up on each call; the
// world and combined matrices go only if a register is assigned to them. One scratch matrix serves
// all three, so each upload must finish before the next is built.
void UploadTransforms(PPCContext& ctx, uint8_t* base, uint32_t context) {
  const auto& c = View<DrawContext>(base, context);
  const uint32_t device = c.device;
  const uint32_t entry = CurrentEntry(base, context);
  GuestFrame frame(ctx, 64);
  const uint32_t t = frame.locals();
  transpose(ctx, base, context + kCtxViewProjection, t);
  UploadVertexConstants(ctx, base, device, c.view_projection_register, t, 4);
  const uint32_t world = c.world_register;
  if (world != kNoRegister) {
    transpose(ctx, base, entry + kEntryM1, t);
    // Three registers suffice for the world matrix: after transposing, the fourth holds the column
    // that is constant in an affine transform.
    UploadVertexConstants(ctx, base, device, world, t, 3);
  }
  const uint32_t wvp = c.wvp_register;
  if (wvp != kNoRegister) {
    multiply_transposed(ctx, base, entry + kEntryM1, context + kCtxViewProjection, t);
    UploadVertexConstants(ctx, base, device, wvp, t, 4);
  }
}

// Loads the k-th shader slot with the palette matrix named by byte k of the map. With first = 20,
// k = 2 and a map byte of 5, registers 26 to 28 receive the matrix at palette + 320. The palette
// is stored transposed already, so it is not turned here.
void UploadPalette(PPCContext& ctx, uint8_t* base, uint32_t context, uint32_t map, uint32_t count) {
  const auto& c = View<DrawContext>(base, context);
  const uint32_t device = c.device;
  const uint32_t palette = View<TransformEntry>(base, CurrentEntry(base, context)).palette;
  const uint32_t first = c.palette_register;
  for (uint32_t k = 0; k < count; ++k)
    UploadVertexConstants(ctx, base, device, first + 3 * k, palette + 64 * Load8(base, map + k), 3);
}

// Copies the current entry to the next one, so a child starts from its parent's transforms. At the
// depth limit it returns false and changes nothing.
bool PushTransform(uint8_t* base, uint32_t context) {
  auto& c = View<DrawContext>(base, context);
  const uint32_t depth = c.stack_depth;
  if (depth + 1 >= kTransformStackDepthLimit) return false;
  const uint32_t from = context + kCtxTransformStack + kTransformEntrySize * depth;
  for (uint32_t i = 0; i < kTransformEntrySize; i += 4)
    Store32(base, from + kTransformEntrySize + i, Load32(base, from + i));
  c.stack_depth = depth + 1;
  return true;
}

// Just lowers the depth; the parent's entry was never altered by the child and becomes current
// again. A depth of zero or beyond the limit is refused.
bool DropTransform(uint8_t* base, uint32_t context) {
  auto& c = View<DrawContext>(base, context);
  const uint32_t depth = c.stack_depth;
  if (depth == 0 || depth >= kTransformStackDepthLimit) return false;
  c.stack_depth = depth - 1;
  return true;
}

}  // namespace tb::scene

// Starts a model by storing the pre-matrix followed by the model matrix in the current entry's M1.
// The constants go straight into the device's shadow instead of through the device call used by
// UploadTransforms.
TB_GUEST_SIGNED_FUNCTION(BeginModelTransforms, uint32_t context) {
  const auto& c = View<DrawContext>(base, context);
  const uint32_t device = c.device;
  const uint32_t entry = CurrentEntry(base, context);
  multiply(ctx, base, context + kCtxPreMatrix, context + kCtxModelMatrix, entry + kEntryM1);
  GuestFrame frame(ctx, 64);
  const uint32_t t = frame.locals();
  transpose(ctx, base, entry + kEntryM1, t);
  write_registers(base, device, 0, t, 4);
  transpose(ctx, base, context + kCtxViewProjection, t);
  // Register 3 is written twice: the world matrix fills 0 to 3, then view-projection fills 3 to 6.
  // Swapping the two writes would lose the first column of view-projection.
  write_registers(base, device, 3, t, 4);
  const uint32_t wvp = c.wvp_register;
  if (wvp != kNoRegister) {
    multiply_transposed(ctx, base, entry + kEntryM1, context + kCtxViewProjection, t);
    write_registers(base, device, wvp, t, 4);
  }
}

// Combines a node's local matrix with the current entry. M2 gathers node transforms and M1 is the
// matrix that leads to the world. With accumulate set the local matrix is folded into M2;
// otherwise it affects M1 alone and M2 keeps its value.
TB_GUEST_FUNCTION(SetNodeTransform) {
  const uint32_t context = ctx.r3.u32, command = ctx.r4.u32, block = ctx.r5.u32;
  const uint32_t entry = CurrentEntry(base, context);
  const auto c = ReadRecord<NodeTransformCommand>(base, command);
  const uint32_t record = block + c.record_offset;
  // The record's low flag bit selects the matrix held in the record itself; otherwise the matrix
  // follows the 16-byte command header.
  const uint32_t source = (ReadRecord<NodeTransformRecord>(base, record).flags & 1) ? record : command + 16;
  const bool skinned = c.skinned != 0, accumulate = c.accumulate != 0;
  GuestFrame frame(ctx, 192);
  const uint32_t model = frame.locals(), t = model + 64, local = model + 128;
  // The matrix products read whole aligned rows; list data is only 4-aligned.
  for (uint32_t i = 0; i < 64; i += 4) Store32(base, local + i, Load32(base, source + i));
  multiply(ctx, base, context + kCtxPreMatrix, context + kCtxModelMatrix, model);
  if (skinned) {
    if (accumulate) {
      // The gathered transform stays out of M1 here, because ComputeSkinPalette applies M2 before
      // the bone and M1 after it. Including it in both would apply it twice. The product is
      // written over one of its own inputs.
      multiply(ctx, base, local, entry + kEntryM2, entry + kEntryM2);
      slots::Matrix4Copy.Call(ctx, base, model, entry + kEntryM1);
    } else {
      multiply(ctx, base, local, model, entry + kEntryM1);
    }
    // The palette is built from M1 and M2, so both must be final by now.
    skin_and_upload(ctx, base, context);
  } else if (accumulate) {
    multiply(ctx, base, local, entry + kEntryM2, entry + kEntryM2);
    multiply(ctx, base, entry + kEntryM2, model, entry + kEntryM1);
  } else {
    multiply(ctx, base, local, model, t);
    // The order is M2, then local, then model, with M2 only read.
    multiply(ctx, base, entry + kEntryM2, t, entry + kEntryM1);
  }
  UploadTransforms(ctx, base, context);
}

// Takes the joint's matrix from its record and its bone matrix, both found by index g. M1 is then
// that matrix followed by the model matrix; the pre-matrix used by SetNodeTransform takes no part.
TB_GUEST_FUNCTION(SetJointTransform) {
  const uint32_t context = ctx.r3.u32, g = ReadRecord<DrawCommand>(base, ctx.r4.u32).word4;
  const uint32_t entry = CurrentEntry(base, context);
  const auto& c = View<DrawContext>(base, context);
  slots::Matrix4OffsetOrigin.Call(ctx, base, c.joints + kJointRecordSize * g, c.bone_matrices + 64 * g,
                                  entry + kEntryM2);
  multiply(ctx, base, entry + kEntryM2, context + kCtxModelMatrix, entry + kEntryM1);
  UploadTransforms(ctx, base, context);
}

TB_GUEST_FUNCTION(PopNodeTransform) {
  const uint32_t context = ctx.r3.u32, command = ctx.r4.u32;
  // A pop at the bottom of the stack is refused; the entry stays current.
  if (!DropTransform(base, context)) return;
  // The context has a single palette buffer, which a deeper node may have overwritten, so a
  // skinned parent's palette is rebuilt from its own entry. Setting palette_uploaded then lets a
  // later once-only command skip its work.
  if (ReadRecord<DrawCommand>(base, command).word4 != 0) {
    skin_and_upload(ctx, base, context);
    View<DrawContext>(base, context).palette_uploaded = 1;
  }
  UploadTransforms(ctx, base, context);
}

// Builds one matrix per list item as M2, then bone, then M1, stored transposed for direct upload.
// Items are 8 bytes apart and begin with a 16-bit bone index. At most 256 are written, however
// large count is.
TB_GUEST_SIGNED_FUNCTION(ComputeSkinPalette, uint32_t context, uint32_t count, uint32_t list) {
  const uint32_t entry = CurrentEntry(base, context);
  const auto& c = View<DrawContext>(base, context);
  const uint32_t palette = c.palette_buffer;
  const uint32_t bones = c.bone_matrices;
  GuestFrame frame(ctx, 64);
  const uint32_t t = frame.locals();
  for (uint32_t k = 0; k < count && k < 256; ++k) {
    const uint32_t bone = bones + 64 * Load16(base, list + 8 * k);
    multiply(ctx, base, bone, entry + kEntryM1, t);
    multiply_transposed(ctx, base, entry + kEntryM2, t, palette + 64 * k);
  }
  // UploadPalette finds the matrices through this pointer, so it must be set before an upload.
  View<TransformEntry>(base, entry).palette = palette;
}

TB_GUEST_FUNCTION(UploadSkinPalette) {
  const uint32_t context = ctx.r3.u32;
  const auto command = ReadRecord<PaletteCommand>(base, ctx.r4.u32);
  auto& c = View<DrawContext>(base, context);
  // A once-only command that finds a palette already uploaded leaves the remembered map as it was.
  if (command.once != 0 && c.palette_uploaded != 0) return;
  const uint32_t map = command.map, count = command.count;
  UploadPalette(ctx, base, context, map, count);
  c.palette_uploaded = 1;
  // The map is remembered so that skin_and_upload can repeat the upload after a node change or a
  // pop.
  c.palette_map = map;
  c.palette_map_count = count;
}

// Makes a matrix that first moves the joint's pivot to the origin and then applies m. Only the
// translation row changes: with no rotation, a translation of 10 and a pivot of 2 on x give 8.
// Everything is read before the first store, so out may be the same matrix as m.
TB_GUEST_SIGNED_FUNCTION(PivotMatrix, uint32_t joint, uint32_t m, uint32_t out) {
  float a[16], p[3];
  for (int i = 0; i < 16; ++i) a[i] = LoadF32(base, m + 4 * i);
  for (int i = 0; i < 3; ++i) p[i] = LoadF32(base, joint + kJointPivot + 4 * i);
  for (int j = 0; j < 3; ++j) a[12 + j] = a[12 + j] - (p[0] * a[j] + p[1] * a[4 + j] + p[2] * a[8 + j]);
  for (int i = 0; i < 16; ++i) StoreF32(base, out + 4 * i, a[i]);
}
