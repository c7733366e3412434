// A full immediate batch of coloured, textured quads on the Direct3D
// stand-in: opened, advanced per triangle, emitted and closed; next to
// copying the same vertex bytes into the device's ring with memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "consolelib/d3d/device_record.h"
#include "render_device/render_device.h"
#include "render_front/render_front.h"
#include "render_immediate/front_immediate.h"
#include "rex/thread.h"
#include "render_immediate/render_immediate.h"
#include "image_constants.h"

namespace {

using namespace tb;

constexpr uint32_t kParams = 0x20000000;
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr uint32_t kStride = 24;
// As many triangles as one 250,000-byte chunk holds, two per quad.
constexpr uint32_t kTriangles = kImmediateChunkBytes / (3 * kStride);
// 250,000 / (3 * 24) gives 3472 triangles, so 1736 quads. At six vertices of 24 bytes a quad takes
// 144 bytes, and the batch fills 249,984 bytes, just inside the chunk.
constexpr uint32_t kQuads = kTriangles / 2;

struct Device {
  rex::GuestMemory memory;
  rex::PPCContext ctx{};
  uint32_t device = 0;

  // Reserves guest memory, makes it current and creates the device through the guest call. A false
  // result means either step failed, and the benchmark then skips. The guest stack pointer has to
  // be in r1 before the first guest call.
  bool Open() {
    if (!memory.Reserve()) return false;
    uint8_t* base = memory.base();
    rex::SetCurrentGuestBase(base);
    ctx.r1.u64 = kStackTop;
    Store32(base, kParams, 1280);
    Store32(base, kParams + 4, 720);
    CallGuest(ctx, base, slots::Direct3D_CreateDevice, {0, 1, 0, 0, kParams, kRenderDeviceWord});
    // The creation call was given kRenderDeviceWord as its last argument and leaves the device
    // address there. Zero means that no device was made.
    device = Load32(base, kRenderDeviceWord);
    StoreF32(base, tb::kConst19C4, 255.0f);
    for (unsigned i = 1; i <= 12; ++i) ctx.fpr(i).f64 = 0.25 * i;
    return device != 0;
  }
  // The destructor body runs before the members are destroyed, so the current base is cleared
  // while the memory it points to still exists.
  ~Device() {
    d3d::ResetStandIn();
    rex::SetCurrentGuestBase(nullptr);
  }
};

void BM_EmitQuadBatch(benchmark::State& state) {
  Device d;
  if (!d.Open()) return state.SkipWithError("no device");
  uint8_t* base = d.memory.base();
  // The second word of the draw state is the vertex stride. It is set before the batch opens, so
  // that 3472 triangles come to the byte count worked out above.
  Store32(base, tb::kImmediateDrawState + 4, kStride);
  for (auto _ : state) {
    slots::ImmediateBatchBegin.Call(d.ctx, base, tb::kImmediateDrawState, 4u, kTriangles);
    for (uint32_t q = 0; q < kQuads; ++q) {
      // One advance per triangle, so two go before the six vertices of a quad are emitted.
      slots::ImmediateBatchAdvance.Call(d.ctx, base, tb::kImmediateDrawState);
      slots::ImmediateBatchAdvance.Call(d.ctx, base, tb::kImmediateDrawState);
      // f1 to f12 are argument registers that a PowerPC callee may overwrite, so they are loaded
      // again for each quad.
      for (unsigned i = 1; i <= 12; ++i) d.ctx.fpr(i).f64 = 0.25 * i;
      tb::EmitColouredTexturedRect(d.ctx, base);
    }
    slots::ImmediateBatchEnd.Call(d.ctx, base);
    d3d::ResetStandIn();  // the call log would grow without end
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kQuads * 6 * kStride);
}
BENCHMARK(BM_EmitQuadBatch);

void BM_MemcpyQuadBatch(benchmark::State& state) {
  Device d;
  if (!d.Open()) return state.SkipWithError("no device");
  uint8_t* base = d.memory.base();
  // Sized with the same product as the quad batch, 1736 * 6 * 24 bytes, so the bytes per second of
  // the two benchmarks compare directly.
  const std::vector<uint8_t> vertices(size_t(kQuads) * 6 * kStride, 0x3F);
  const uint32_t ring = Load32(base, d.device + d3d::kVertexRing);
  for (auto _ : state) {
    std::memcpy(rex::GuestToHost(base, ring), vertices.data(), vertices.size());
    // Makes the compiler treat the copied bytes as read, so that the memcpy cannot be dropped as a
    // dead store.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(vertices.size()));
}
BENCHMARK(BM_MemcpyQuadBatch);

}  // namespace
