// Drawing: immediate vertices out of the device's ring, draws from user
// memory, streams and indices, and texture binding into the fetch constants.
#include "stand_in_internal.h"

namespace tb::d3d {
namespace {

// Fetch-constant bits that belong to the sampler (address modes in word 0,
// filters in word 3), kept when a texture is bound.
constexpr uint32_t kSamplerBitsWord0 = 0x0007FC00u;
constexpr uint32_t kSamplerBitsWord3 = 0x0FF80000u;
constexpr uint32_t kStreamCount = 16;

// A non-zero pointer is what marks a batch as open. The other pending fields keep their old values
// and mean nothing while it is 0.
void drop_pending(uint8_t* base, uint32_t device) { Store32(base, device + kPendingPointer, 0); }

}  // namespace
}  // namespace tb::d3d

using namespace tb::d3d;

// Hands out the address where the caller writes its vertices and notes the batch in the device
// record; EndVertices records the draw from those notes. The answer is 0 when no batch opens.
TB_GUEST_FUNCTION(D3DDevice_BeginVertices) {
  if (!LiveDevice("D3DDevice_BeginVertices", ctx)) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t device = ctx.r3.u32, primitive = ctx.r4.u32, count = ctx.r5.u32,
                 stride = ctx.r6.u32;
  auto log = rex::GetLogger("gpu");
  if (Load32(base, device + kPendingPointer) != 0)
    log->error("BeginVertices while a batch is open; the open batch is dropped");
  drop_pending(base, device);
  ctx.r3.u64 = 0;
  // Computed in 64 bits so the size check holds: 0x10000 vertices of 0x10000 bytes would wrap to 0
  // in 32 bits and pass.
  const uint64_t bytes = uint64_t(count) * stride;
  const uint32_t ring = Load32(base, device + kVertexRing);
  const uint32_t size = Load32(base, device + kVertexRingSize);
  if (bytes > size) {
    log->error("BeginVertices of {} vertices of {} bytes does not fit the {}-byte ring", count,
               stride, size);
    return;
  }
  // An empty batch is legitimate (a flat batch of 0 triangles): it opens at
  // the ring's next place, takes no room and its End draws nothing.
  uint32_t next = Load32(base, device + kVertexRingNext);
  // A batch has to be contiguous, so one that would cross the end starts over at offset 0 and the
  // tail is skipped. In a 1024-byte ring with the next place at 960, 100 bytes go to 0, while 64
  // bytes still fit exactly. Earlier vertices there get overwritten.
  if (next + bytes > size) next = 0;
  const uint32_t pointer = ring + next;
  // The next place is rounded up to 16 bytes: 100 bytes from offset 0 leave it at 112. If the ring
  // size is no multiple of 16, the result can lie past the end.
  Store32(base, device + kVertexRingNext, (next + static_cast<uint32_t>(bytes) + 15) & ~15u);
  Store32(base, device + kPendingPrimitive, primitive);
  Store32(base, device + kPendingCount, count);
  Store32(base, device + kPendingStride, stride);
  Store32(base, device + kPendingPointer, pointer);
  ctx.r3.u64 = pointer;
}

TB_GUEST_FUNCTION(D3DDevice_EndVertices) {
  if (!LiveDevice("D3DDevice_EndVertices", ctx)) return;
  const uint32_t device = ctx.r3.u32;
  const uint32_t pointer = Load32(base, device + kPendingPointer);
  // A batch that never opened (or was dropped) draws nothing.
  if (pointer == 0) return;
  // An empty batch has a valid pointer, so it is recognised by its count or stride and closed
  // without a record.
  if (Load32(base, device + kPendingCount) == 0 || Load32(base, device + kPendingStride) == 0) {
    drop_pending(base, device);
    return;
  }
  RecordDraw({"vertices", Load32(base, device + kPendingPrimitive),
              Load32(base, device + kPendingCount), Load32(base, device + kPendingStride),
              pointer});
  drop_pending(base, device);
}

TB_GUEST_FUNCTION(D3DDevice_QueryBufferSpace) {
  if (!LiveDevice("D3DDevice_QueryBufferSpace", ctx)) return;
  const uint32_t device = ctx.r3.u32;
  const uint32_t used = Load32(base, device + kVertexRingNext);
  const uint32_t size = Load32(base, device + kVertexRingSize);
  if (ctx.r4.u32) Store32(base, ctx.r4.u32, used);
  // This is the room up to the ring's end, not a limit for the next batch, which may wrap to the
  // start and be larger. The comparison keeps the unsigned subtraction from wrapping when the next
  // place lies past the end.
  if (ctx.r5.u32) Store32(base, ctx.r5.u32, size > used ? size - used : 0);
}

TB_GUEST_FUNCTION(D3DDevice_DrawVerticesUP) {
  if (!LiveDevice("D3DDevice_DrawVerticesUP", ctx)) return;
  // The open batch is abandoned even if the draw itself is then skipped for a null address or a
  // zero count.
  drop_pending(base, ctx.r3.u32);
  if (ctx.r6.u32 == 0 || ctx.r5.u32 == 0) return;
  RecordDraw({"up", ctx.r4.u32, ctx.r5.u32, ctx.r7.u32, ctx.r6.u32});
}

TB_GUEST_FUNCTION(D3DDevice_DrawVertices) {
  if (!LiveDevice("D3DDevice_DrawVertices", ctx)) return;
  const uint32_t device = ctx.r3.u32;
  const uint32_t buffer = Load32(base, device + kStreams);
  // Stream 0's entry is read as SetStreamSource laid it out: buffer, byte offset, stride. The
  // start vertex is added further down in strides, so vertex 10 at stride 32 lies 320 bytes on.
  const uint32_t data = buffer ? BufferData(base, buffer) + Load32(base, device + kStreams + 4) : 0;
  const uint32_t stride = Load32(base, device + kStreams + 8);
  RecordDraw({"stream", ctx.r4.u32, ctx.r6.u32, stride, data + ctx.r5.u32 * stride});
}

TB_GUEST_FUNCTION(D3DDevice_DrawIndexedVertices) {
  if (!LiveDevice("D3DDevice_DrawIndexedVertices", ctx)) return;
  const uint32_t device = ctx.r3.u32;
  const auto indices = BoundIndices(base, device, ctx.r6.u32);
  if (!indices || ctx.r7.u32 == 0) return;
  // The record describes the indices, not the vertices: its stride is the index size, 4 bytes for
  // wide indices and 2 otherwise.
  RecordDraw({"indexed", ctx.r4.u32, ctx.r7.u32, indices->wide ? 4u : 2u, indices->address});
}

TB_GUEST_FUNCTION(D3DDevice_SetStreamSource) {
  if (!LiveDevice("D3DDevice_SetStreamSource", ctx)) return;
  const uint32_t stream = ctx.r4.u32;
  // Entries are 12 bytes each, stream 2 at byte 24. A larger stream number would write over other
  // fields of the device record, so it is ignored.
  if (stream >= kStreamCount) return;
  const uint32_t entry = ctx.r3.u32 + kStreams + 12 * stream;
  Store32(base, entry, ctx.r5.u32);
  Store32(base, entry + 4, ctx.r6.u32);
  Store32(base, entry + 8, ctx.r7.u32);
}

TB_GUEST_FUNCTION(D3DDevice_SetIndices) {
  if (!LiveDevice("D3DDevice_SetIndices", ctx)) return;
  Store32(base, ctx.r3.u32 + kIndexBuffer, ctx.r4.u32);
}

namespace {
tb::d3d::TextureBindHook g_texture_bind_hook = nullptr;
}  // namespace
void tb::d3d::SetTextureBindHook(TextureBindHook hook) { g_texture_bind_hook = hook; }

TB_GUEST_FUNCTION(D3DDevice_SetTexture) {
  // Runs before the device and sampler checks, so the hook also sees binds that are refused below.
  // Unbinding with a null texture does not reach it.
  if (g_texture_bind_hook != nullptr && ctx.r5.u32 != 0) g_texture_bind_hook(base, ctx.r5.u64);
  if (!LiveDevice("D3DDevice_SetTexture", ctx)) return;
  const uint32_t device = ctx.r3.u32, sampler = ctx.r4.u32, texture = ctx.r5.u32;
  if (sampler >= kSamplerCount) {
    rex::GetLogger("gpu")->warn("Texture for sampler {} ignored: out of range", sampler);
    return;
  }
  Store32(base, device + kTextures + 4 * sampler, texture);
  // The texture's fetch words replace the sampler's, but for the sampler's
  // own address and filter fields.
  const uint32_t fetch = device + kFetchConstants + kFetchConstantSize * sampler;
  // A sampler word 0 of 0x00040001 and a texture word of 0x80000402 give 0x80040002: the sampler
  // keeps 0x00040000 and the texture supplies the bits outside the mask. With no texture those
  // other bits become 0, while the sampler's fields survive.
  for (unsigned w = 0; w < 6; ++w) {
    const uint32_t keep = w == 0 ? kSamplerBitsWord0 : w == 3 ? kSamplerBitsWord3 : 0;
    // The texture's six fetch words begin 28 bytes into its header.
    const uint32_t from = texture ? Load32(base, texture + 28 + 4 * w) : 0;
    Store32(base, fetch + 4 * w, (Load32(base, fetch + 4 * w) & keep) | (from & ~keep));
  }
  // Marks the changed constant for upload, counting down from bit 31: sampler 0 is 0x80000000,
  // sampler 3 is 0x10000000.
  MarkPending(base, device, kFetchPending, 0x80000000ull >> sampler);
}

TB_GUEST_FUNCTION(D3DDevice_UnsetAll) {
  if (!LiveDevice("D3DDevice_UnsetAll", ctx)) return;
  const uint32_t device = ctx.r3.u32;
  // Zero is the unbound value in these tables; DrawVertices tests the stream's buffer for it.
  rex::FillBytes(base, device + kTextures, 0, 4 * kSamplerCount);
  rex::FillBytes(base, device + kStreams, 0, 12 * kStreamCount);
  for (uint32_t word : {kVertexShader, kPixelShader, kVertexDeclaration, kIndexBuffer})
    Store32(base, device + word, 0);
}
