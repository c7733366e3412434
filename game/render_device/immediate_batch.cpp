// Immediate vertex batches split into chunks the device takes, the three
// immediate matrices and their upload, and the built-in vertex shaders.
#include "core_matrix4/matrix4.h"
#include "render_device/render_device.h"
#include "rex/guest_support.h"

namespace {

using namespace tb;

uint32_t device(const uint8_t* base) { return Load32(base, kRenderDeviceWord); }

// A kind not listed gives 0. ImmediateBatchBegin then asks for 0 vertices, and its last division
// traps and leaves chunk_left at 0.
int32_t vertices_per_primitive(int32_t kind) {
  switch (kind) {
    case 1: return 1;   // points
    case 2: return 2;   // lines
    case 4: return 3;   // triangles
    case 13: return 4;  // quads
    default: return 0;
  }
}

// A division as the console's: by zero it traps and gives 0.
int32_t divide(PPCContext& ctx, uint8_t* base, int32_t a, int32_t b) {
  if (b == 0) {
    rex::ppc_trap(ctx, base, 0);
    return 0;
  }
  return a / b;
}

// Opens one device batch; with no room the space is asked after and the
// write pointer stays 0, which the emitters take as "discard".
void begin_vertices(PPCContext& ctx, uint8_t* base, ImmediateDrawState& state, int32_t vertices) {
  const uint32_t write = CallGuest(ctx, base, slots::D3DDevice_BeginVertices,
                                   {device(base), static_cast<uint32_t>(state.kind),
                                    static_cast<uint32_t>(vertices), state.stride});
  state.write = write;
  if (write == 0) {
    // The two output words of the query lie at +0 and +4 of these locals and are not read
    // afterwards.
    GuestFrame frame(ctx, 16);
    CallGuest(ctx, base, slots::D3DDevice_QueryBufferSpace,
              {device(base), frame.locals(), frame.locals() + 4});
  }
}

void set_matrix(PPCContext& ctx, uint8_t* base, uint32_t arg1, uint32_t to) {
  // Eight 8-byte words, first to last, unchanged.
  for (uint32_t i = 0; i < 64; i += 8) Store64(base, to + i, Load64(base, arg1 + i));
  // Each setter uploads at once, so while several matrices are being replaced the device briefly
  // holds a mix of new and old ones. It is right after the last setter.
  TB_CALL(UploadImmediateTransform);
}

}  // namespace

// The kind and count are the registers' signed low words.
TB_GUEST_SIGNED_FUNCTION(ImmediateBatchBegin, uint32_t record, uint32_t kind_word, uint32_t count_word) {
  auto& state = View<ImmediateDrawState>(base, record);
  const int32_t kind = static_cast<int32_t>(kind_word), count = static_cast<int32_t>(count_word);
  const int32_t vpp = vertices_per_primitive(kind);
  const int32_t stride = static_cast<int32_t>(static_cast<uint32_t>(state.stride));
  // Multiplied as unsigned, so a large product wraps instead of being a signed overflow, which C++
  // leaves undefined.
  const int32_t bytes = static_cast<int32_t>(static_cast<uint32_t>(vpp) * uint32_t(stride) *
                                             static_cast<uint32_t>(count));
  int32_t first;
  if (bytes > kImmediateChunkBytes) {
    // Whole primitives that fit in the byte limit, less one. Triangles of stride 32: 250000 / 3 =
    // 83333, / 32 = 2604, - 1 = 2603, which take 249888 bytes.
    first = divide(ctx, base, divide(ctx, base, kImmediateChunkBytes, vpp), stride) - 1;
    state.chunk_primitives = first;
    state.single_chunk = 0;
  } else if (count > kImmediateChunkPrimitives) {
    // Reached by very small vertices: 70000 points of stride 3 are only 210000 bytes but exceed
    // the primitive limit, so they go as 65535 and then 4465.
    first = kImmediateChunkPrimitives;
    state.chunk_primitives = first;
    state.single_chunk = 0;
  } else {
    first = count;
    // chunk_primitives keeps its old value here, as ImmediateBatchAdvance returns before reading
    // it.
    state.single_chunk = 1;
  }
  const int32_t vertices = vpp * first;
  // The kind has to be stored before begin_vertices, which reads it from the record. The stride is
  // read from there too, and the caller must have set it before this function.
  state.kind = kind;
  begin_vertices(ctx, base, state, vertices);
  state.primitives_left = count;
  state.vertices_per_primitive = vpp;
  state.chunk_left = divide(ctx, base, vertices, vpp);
}

TB_GUEST_SIGNED_FUNCTION(ImmediateBatchAdvance, uint32_t state_address) {
  auto& state = View<ImmediateDrawState>(base, state_address);
  // A batch in one chunk needs no counting, so its counters stay as ImmediateBatchBegin left them.
  if (state.single_chunk != 0) return;
  if (state.chunk_left == 0) {
    // The full chunk is closed before the next one is opened.
    CallGuest(ctx, base, slots::D3DDevice_EndVertices, {device(base)});
    // The last chunk takes only what is left: 5000 triangles of stride 32 go as 2603 and then
    // 2397.
    const int32_t n = state.primitives_left < state.chunk_primitives ? int32_t(state.primitives_left)
                                                                     : int32_t(state.chunk_primitives);
    // This replaces the record's write address, so the caller must read it again after each
    // advance and not carry on from its old pointer.
    begin_vertices(ctx, base, state, state.vertices_per_primitive * n);
    state.chunk_left = n;
  }
  state.chunk_left = state.chunk_left - 1;
  state.primitives_left = state.primitives_left - 1;
}

TB_GUEST_SIGNED_FUNCTION(ImmediateBatchEnd) {
  // Closes the chunk still open; earlier ones were closed by ImmediateBatchAdvance. The record is
  // neither read nor reset.
  CallGuest(ctx, base, slots::D3DDevice_EndVertices, {device(base)});
}

TB_GUEST_SIGNED_FUNCTION(SetImmediateWorldMatrix, uint32_t arg1) { set_matrix(ctx, base, arg1, kImmediateWorldMatrix); }
TB_GUEST_SIGNED_FUNCTION(SetImmediateViewMatrix, uint32_t arg1) { set_matrix(ctx, base, arg1, kImmediateViewMatrix); }
TB_GUEST_SIGNED_FUNCTION(SetImmediateProjectionMatrix,
                         uint32_t arg1) { set_matrix(ctx, base, arg1, kImmediateProjectionMatrix); }

TB_GUEST_FUNCTION(UploadImmediateTransform) {
  GuestFrame frame(ctx, 80);
  // The 64-byte matrix is put on a 16-byte boundary. The 80 bytes leave room for that: a start
  // ending in 4 moves up by 12, and 12 + 64 = 76.
  const uint32_t t = (frame.locals() + 15) & ~15u;
  slots::Matrix4MultiplySimd.Call(ctx, base, kImmediateViewMatrix, kImmediateProjectionMatrix, t);
  // The view and projection product must be in t before this call, which reads t and writes its
  // result over it.
  slots::Matrix4MultiplySimdAlt.Call(ctx, base, kImmediateWorldMatrix, t, t);
  SetArguments(ctx, {device(base), 0, t, 4});
  // The fifth argument is a full 64-bit value, so it is written to its register directly.
  ctx.r7.u64 = 0x8000000000000000ull;
  TB_CALL(D3DDevice_SetVertexShaderConstantFN);
}

TB_GUEST_SIGNED_FUNCTION(UseBuiltinVertexShader, uint32_t n) {
  // An entry holds what the shader is created from at +0 and the declaration at +4, then the two
  // created objects at +8 and +12.
  const uint32_t e = kBuiltinVertexShaders + 16 * n;
  // Only the shader word is tested, and it stands for both objects. If creation gives 0, the next
  // use tries again.
  if (Load32(base, e + 8) == 0) {
    Store32(base, e + 8, CallGuest(ctx, base, slots::D3DDevice_CreateVertexShader, {Load32(base, e)}));
    Store32(base, e + 12,
            CallGuest(ctx, base, slots::D3DDevice_CreateVertexDeclaration, {Load32(base, e + 4)}));
  }
  CallGuest(ctx, base, slots::D3DDevice_SetVertexShader, {device(base), Load32(base, e + 8)});
  CallGuest(ctx, base, slots::D3DDevice_SetVertexDeclaration, {device(base), Load32(base, e + 12)});
  // The odd numbers draw in screen positions: no viewport transform and no
  // matrices.
  if (n == 1 || n == 3 || n == 5 || n == 7) {
    CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ViewportEnable, {device(base), 0});
    return;
  }
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ViewportEnable, {device(base), 1});
  TB_CALL(UploadImmediateTransform);
}
