// Fixed device configurations set before immediate vertices are written:
// render states, shader pairs, sampler 0 and the three matrix slots, and the
// depth-offset bracket around model drawing.
#include "core_matrix4/matrix4.h"
#include "core_view/view.h"
#include "render_immediate/front_immediate.h"
#include "image_constants.h"
#include "render_immediate/render_immediate.h"
#include "scene/scene.h"

namespace tb::front {

namespace {

void device_call(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot,
                 uint32_t value) {
  CallGuest(ctx, base, slot, {Device(base), value});
}

void sampler_call(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot,
                  uint32_t value) {
  // The 0 between device and value is the sampler index, so these calls reach sampler 0 only.
  CallGuest(ctx, base, slot, {Device(base), 0, value});
}

// A read-modify-write of one field of a device word, then sampler 0's
// fetch constant marked pending.
void set_fetch_field(uint8_t* base, uint32_t offset, unsigned shift, uint32_t mask,
                     uint32_t value) {
  // The mask is unshifted and the value is cut to it, so an oversized value loses its high bits
  // instead of spilling into neighbouring fields. With shift 10, mask 7 and value 2, bits 10 to 12
  // are cleared and 0x800 is set.
  const uint32_t word = Device(base) + offset;
  Store32(base, word, (Load32(base, word) & ~(mask << shift)) | ((value & mask) << shift));
  const uint32_t pending = Device(base) + kDeviceFetchPending;
  // The mark is ORed into a 64-bit word so that changes already pending for other state are kept.
  Store64(base, pending, Load64(base, pending) | kSampler0Pending);
}

// The sources are four guest addresses, one for each component. The words are copied raw, with no
// float conversion, and the caller must still mark the constants pending.
void set_vertex_c7(uint8_t* base, const uint32_t (&sources)[4]) {
  for (unsigned i = 0; i < 4; ++i)
    Store32(base, Device(base) + kDeviceVertexC7 + 4 * i, Load32(base, sources[i]));
}

void mark_vertex_constants(uint8_t* base) {
  const uint32_t pending = Device(base) + kDeviceVertexPending;
  Store64(base, pending, Load64(base, pending) | kVertexC4To7Pending);
}

// A zero view falls back to the same constant matrix that always fills the projection slot.
void view_and_projection(PPCContext& ctx, uint8_t* base, uint32_t view) {
  slots::SetImmediateViewMatrix.Call(ctx, base, view ? view : kConst62EB0);
  slots::SetImmediateProjectionMatrix.Call(ctx, base, kConst62EB0);
}

void textured_shaders(PPCContext& ctx, uint8_t* base) {
  slots::UseBuiltinVertexShader.Call(ctx, base, 6u);
  slots::UseBuiltinPixelShader.Call(ctx, base, 3u);
}

void flat_shaders(PPCContext& ctx, uint8_t* base) {
  slots::UseBuiltinVertexShader.Call(ctx, base, 4u);
  slots::UseBuiltinPixelShader.Call(ctx, base, 0u);
}

}  // namespace

void SetImmediateRenderStates(PPCContext& ctx, uint8_t* base, uint32_t flags) {
  // Bit 0 of flags picks cull mode 2 over 0. Bit 1 swaps the destination factor from 7, one minus
  // source alpha, to 1, the factor AdditiveBlendPreset uses. Flags 3 gives both.
  device_call(ctx, base, slots::D3DDevice_SetRenderState_CullMode, (flags & 1) ? 2 : 0);
  device_call(ctx, base, slots::D3DDevice_SetRenderState_SrcBlend, 6);
  device_call(ctx, base, slots::D3DDevice_SetRenderState_DestBlend, (flags & 2) ? 1 : 7);
  device_call(ctx, base, slots::D3DDevice_SetRenderState_AlphaBlendEnable, 1);
  device_call(ctx, base, slots::D3DDevice_SetRenderState_AlphaTestEnable, 0);
  // Depth testing stays as the caller left it.
  device_call(ctx, base, slots::D3DDevice_SetRenderState_ZWriteEnable, 0);
}

// A zero world is resolved by whether a view was given: with a view, the current player's word
// 4496 supplies the matrix address, and without one the screen pixel matrix does. A nonzero world
// is used as it stands, even when view is zero.
void ApplyMatrixSlots(PPCContext& ctx, uint8_t* base, uint32_t view, uint32_t world) {
  uint32_t world_slot = world;
  if (world_slot == 0)
    world_slot = view ? slots::CurrentPlayerWord4496.Call(ctx, base) : kScreenPixelMatrix;
  slots::SetImmediateWorldMatrix.Call(ctx, base, world_slot);
  view_and_projection(ctx, base, view);
}

// One filter value serves magnification and minification, and one address mode goes to both
// three-bit fields. The mip filter is separate because its field has two bits: a 4 there would be
// stored as 0.
void SetupSampler0(PPCContext& ctx, uint8_t* base, uint32_t filter, uint32_t mip,
                   uint32_t address) {
  sampler_call(ctx, base, slots::D3DDevice_SetSamplerState_MagFilter, filter);
  sampler_call(ctx, base, slots::D3DDevice_SetSamplerState_MinFilter, filter);
  set_fetch_field(base, kDeviceSampler0Fetch3, 23, 3, mip);
  set_fetch_field(base, kDeviceSampler0Fetch0, 10, 7, address);
  set_fetch_field(base, kDeviceSampler0Fetch0, 13, 7, address);
}

void SetStride(PPCContext& ctx, uint8_t* base, uint32_t stride) {
  slots::StoreWordAt4.Call(ctx, base, kImmediateDrawState, stride);
}

// The count is in triangles, not vertices: DrawQuadImmediate passes 2 and then writes six
// vertices.
void BeginTriangles(PPCContext& ctx, uint8_t* base, uint32_t count) {
  slots::ImmediateBatchBegin.Call(ctx, base, kImmediateDrawState, kTriangleList, count);
}

void EndBatch(PPCContext& ctx, uint8_t* base) {
  slots::ImmediateBatchEnd.Call(ctx, base);
}

}  // namespace tb::front

using namespace tb::front;

TB_GUEST_SIGNED_FUNCTION(ApplyImmediateRenderStates, uint32_t arg1) { SetImmediateRenderStates(ctx, base, arg1); }

TB_GUEST_SIGNED_FUNCTION(ApplyFlatDrawStates, uint32_t view, uint32_t world, uint32_t flags) {
  // 24 bytes a vertex, matching ColourTexVertex: position, colour, then u and v.
  SetStride(ctx, base, 24);
  SetImmediateRenderStates(ctx, base, flags);
  flat_shaders(ctx, base);
  ApplyMatrixSlots(ctx, base, view, world);
}

TB_GUEST_SIGNED_FUNCTION(ApplyFlatDrawStatesNoUv, uint32_t view, uint32_t world) {
  SetImmediateRenderStates(ctx, base, 0);
  flat_shaders(ctx, base);
  ApplyMatrixSlots(ctx, base, view, world);
  // 16 bytes a vertex, matching ColourVertex, which ends after the colour word.
  SetStride(ctx, base, 16);
}

TB_GUEST_SIGNED_FUNCTION(ApplyTextureAndShaders, uint32_t texture, uint32_t view, uint32_t world, uint32_t filter,
                         uint32_t address) {
  slots::BindTexture.Call(ctx, base, texture, static_cast<uint32_t>(0));
  SetupSampler0(ctx, base, filter, filter, address);
  SetImmediateRenderStates(ctx, base, 0);
  textured_shaders(ctx, base);
  ApplyMatrixSlots(ctx, base, view, world);
  SetStride(ctx, base, 24);
}

TB_GUEST_FUNCTION(ApplyTexturedDrawStates) {
  // All six arguments are read out first, since the guest calls below run on the same register
  // context.
  const uint32_t texture = ctx.r3.u32, view = ctx.r4.u32, world = ctx.r5.u32;
  const uint32_t filter = ctx.r6.u32, address = ctx.r7.u32, flags = ctx.r8.u32;
  SetStride(ctx, base, 24);
  slots::BindTexture.Call(ctx, base, texture, static_cast<uint32_t>(0));
  // Anisotropic filtering takes a linear mip filter.
  SetupSampler0(ctx, base, filter, filter == 4 ? 1 : filter, address);
  SetImmediateRenderStates(ctx, base, flags);
  textured_shaders(ctx, base);
  // The flag is raised by ApplyModelRenderStatesA and lowered by ApplyModelRenderStatesB. While it
  // is down, the usual fallbacks for a zero view or world apply.
  if (Load8(base, kDepthOffsetActive) == 0) {
    ApplyMatrixSlots(ctx, base, view, world);
    return;
  }
  // Inside the model bracket the caller always gives a world matrix; its
  // copy is drawn a little nearer.
  slots::Matrix4Copy.Call(ctx, base, world, kDepthOffsetWorldMatrix);
  // Byte 56 is float 14 of the sixteen, the third value of the last group of four. Only the
  // scratch copy is changed, so the caller's matrix stays intact and repeated draws do not add up
  // the raise.
  const uint32_t z = kDepthOffsetWorldMatrix + 56;
  StoreF32(base, z, LoadF32(base, z) + ImageFloat(base, kImageDepthOffsetRaise));
  slots::SetImmediateWorldMatrix.Call(ctx, base, kDepthOffsetWorldMatrix);
  // The world slot is already filled from the raised copy, so only the other two are set. Going
  // through ApplyMatrixSlots with the original world would undo the raise.
  view_and_projection(ctx, base, view);
}

// Only the two factors change; whether blending is enabled stays as the device has it.
TB_GUEST_SIGNED_FUNCTION(AdditiveBlendPreset) {
  device_call(ctx, base, slots::D3DDevice_SetRenderState_SrcBlend, 6);
  device_call(ctx, base, slots::D3DDevice_SetRenderState_DestBlend, 1);
}

// Opens the bracket: until ApplyModelRenderStatesB runs, ApplyTexturedDrawStates also draws with
// the raised world matrix. The bias is read from guest memory at each call, so a changed value
// takes effect at the next opening.
TB_GUEST_SIGNED_FUNCTION(ApplyModelRenderStatesA) {
  device_call(ctx, base, slots::D3DDevice_SetRenderState_DepthBias, Load32(base, kDepthOffsetBias));
  set_vertex_c7(base, kImageC7On);
  Store8(base, kDepthOffsetActive, 1);
  mark_vertex_constants(base);
}

// Closes the bracket by setting the bias to 0 rather than restoring an earlier value, so brackets
// do not nest: the first close ends them all.
TB_GUEST_SIGNED_FUNCTION(ApplyModelRenderStatesB) {
  device_call(ctx, base, slots::D3DDevice_SetRenderState_DepthBias, 0);
  set_vertex_c7(base, kImageC7Off);
  Store8(base, kDepthOffsetActive, 0);
  // The closing values of c7 need the pending mark as much as the opening ones, because
  // set_vertex_c7 writes the device's words without flagging them.
  mark_vertex_constants(base);
}
