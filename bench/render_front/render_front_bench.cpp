// The per-vertex emitters of the menu and effect batches, and a whole
// coloured rectangle, written into one batch chunk and started again when
// the chunk is full.
#include <benchmark/benchmark.h>

#include "render_front/render_front.h"
#include "render_immediate/front_immediate.h"
#include "rex/thread.h"
#include "render_immediate/render_immediate.h"
#include "image_constants.h"

namespace {

constexpr uint32_t kSource = 0x20000000;
constexpr uint32_t kWriteArea = 0x21000000;
constexpr uint32_t kChunkBytes = 250000;
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;

struct Batch {
  rex::GuestMemory memory;
  rex::PPCContext ctx{};

  // Lays out one source vertex, six floats 0 to 5 with a colour word at offset 24, then points the
  // batch at its write area. The emitters need all of this in place, so a benchmark runs it before
  // its first call.
  bool Open() {
    if (!memory.Reserve()) return false;
    rex::SetCurrentGuestBase(memory.base());
    ctx.r1.u64 = kStackTop;
    uint8_t* base = memory.base();
    for (uint32_t i = 0; i < 6; ++i) rex::StoreF32(base, kSource + 4 * i, float(i));
    rex::Store32(base, kSource + 24, 0x11223344);
    rex::StoreF32(base, tb::kConst19C4, 255.0f);
    Restart();
    return true;
  }
  // The first word of the draw state is the write position. Setting it back reuses the same chunk,
  // and the old vertices are simply overwritten.
  void Restart() { rex::Store32(memory.base(), tb::kImmediateDrawState, kWriteArea); }
  // Asks whether next more bytes would pass the chunk's end; an exact fit still counts as room.
  // With 24 bytes, 10,416 vertices fit (249,984 bytes) and the next one restarts the chunk. With
  // 144 bytes, 1736 rectangles fit.
  bool Full(uint32_t next) const {
    return rex::Load32(memory.base(), tb::kImmediateDrawState) + next > kWriteArea + kChunkBytes;
  }
  ~Batch() { rex::SetCurrentGuestBase(nullptr); }
};

void BM_ImmediateBatchVertex(benchmark::State& state) {
  Batch batch;
  if (!batch.Open()) return state.SkipWithError("no guest memory");
  for (auto _ : state) {
    if (batch.Full(24)) batch.Restart();
    // r3 is both the first argument and the return register, so the source address is set again
    // before each call.
    batch.ctx.r3.u64 = kSource;
    tb::ImmediateBatchVertex(batch.ctx, batch.memory.base());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ImmediateBatchVertex);

void BM_EmitColouredTexturedRect(benchmark::State& state) {
  Batch batch;
  if (!batch.Open()) return state.SkipWithError("no guest memory");
  for (unsigned i = 1; i <= 12; ++i) batch.ctx.fpr(i).f64 = 0.5 * i;
  for (auto _ : state) {
    // A rectangle is six vertices of 24 bytes, 144 in all. The test comes before the call, so no
    // rectangle is cut by the end of the chunk.
    if (batch.Full(144)) batch.Restart();
    tb::EmitColouredTexturedRect(batch.ctx, batch.memory.base());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmitColouredTexturedRect);

}  // namespace
