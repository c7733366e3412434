// One frame of full debris: the particles of 100 explosions (a ring of 400)
// stepped and emitted as six batch vertices each, against copying the same
// vertex bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core_quaternion/quaternion.h"
#include "core_view/view.h"
#include "effects/effects.h"
#include "effects/debris_particles.h"
#include "game_audio/game_audio.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "game_state.h"
#include "image_constants.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "rex/thread.h"

namespace {

using namespace tb;

// Spawns a full ring of debris in guest memory, then times the guest's update and draw of it frame
// by frame. Doubles replace the functions around the particle code: one hands out memory, several
// return fixed answers, and the batch ones gather vertex bytes in g_emitted. Open must install
// them before any guest call, and the benchmark removes them when it ends. The copy benchmark
// moves the same number of bytes, 400 x 6 x 28 = 67200, to show the least such a frame could cost.
constexpr uint32_t kPoolArea = 0x3B000000, kTable = 0x3C000000, kPoint = 0x3C100000;
constexpr uint32_t kStackTop = 0x7FF40000 - rex::kGuestStackTopReserve;
constexpr uint32_t kTableWords = 4096;
constexpr int kExplosions = 100, kDebrisEach = 4;
constexpr size_t kVertexBytes = 28;

// The next free guest address for the allocation double. It only moves up, and nothing is ever
// given back.
uint32_t g_next_block = kPoolArea;
std::vector<uint8_t> g_emitted;

struct Frame {
  rex::GuestMemory memory;
  PPCContext ctx{};

  bool Open() {
    if (!memory.Reserve()) return false;
    uint8_t* base = memory.base();
    rex::SetCurrentGuestBase(base);
    StoreF32(base, kConstA80, 0.0f);
    StoreF32(base, kConstAD8, 1.0f);
    // One over 2 to the 32nd, the factor that scales a 32-bit word to a fraction below one.
    StoreF32(base, kConst36CC, 1.0f / 4294967296.0f);
    StoreF32(base, kImageTwo, 2.0f);
    StoreF32(base, kConst3258, 8.0f);
    StoreF32(base, kConst325C, 0.1f);
    StoreF32(base, kConst368C, 0.05f);
    StoreF32(base, kFullTurnRadians, 6.2831853f);
    StoreF32(base, kConst4544, 1.0f / 1024.0f);
    StoreF32(base, kConst3764, -1.0e9f);
    StoreF32(base, kConst3768, 1.0e9f);
    StoreF32(base, 0x82006F8C, 1.0f);
    StoreF32(base, 0x82016138, -2.0f);
    // The product wraps at 32 bits and scatters the words: entry 1 is 2654435761, entry 2 is
    // 1013904226. The multiplier is odd, so no two entries are equal, and every run gets the same
    // table.
    for (uint32_t i = 0; i < kTableWords; ++i) Store32(base, kTable + 4 * i, i * 2654435761u);
    Store32(base, kRandomCursor, kTable);
    // The end word points just past the last entry, and the size below is in bytes: 4 x 4096 =
    // 16384.
    Store32(base, kRandomEndWord, kTable + 4 * kTableWords);
    Store32(base, draw::kRandomTableSize, 4 * kTableWords);
    rex::SetDouble(slots::PoolAllocRaw, [](PPCContext& c, uint8_t*) {
      const uint32_t bytes = c.r3.u32;
      c.r3.u64 = g_next_block;
      // Rounds the size up to a multiple of 16, so every block starts on a 16-byte boundary: 100
      // bytes advance the address by 112.
      g_next_block += (bytes + 15) & ~15u;
    });
    rex::SetDouble(slots::CountPlayers, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    rex::SetDouble(slots::GameWordE704, [](PPCContext& c, uint8_t*) { c.r3.u64 = 3; });
    rex::SetDouble(slots::PickAlternateOrDefault, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    rex::SetDouble(slots::CurrentPlayerWord4484, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    rex::SetDouble(slots::CurrentPlayerWord4496, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    // Each new batch empties the buffer but keeps its capacity, so later frames write into memory
    // already held.
    rex::SetDouble(slots::ImmediateBatchBeginTextured, [](PPCContext&, uint8_t*) { g_emitted.clear(); });
    rex::SetDouble(slots::ImmediateBatchFinish, [](PPCContext&, uint8_t*) {});
    rex::SetDouble(slots::MatrixFromEulerAnglesTranslated, [](PPCContext&, uint8_t*) {});
    // The batch takes each vertex's bytes.
    rex::SetDouble(slots::ImmediateBatchVertexTransformed, [](PPCContext& c, uint8_t* b) {
      // r4 holds the vertex's guest address; 28 bytes are copied from it as they stand, in guest
      // byte order.
      const uint8_t* v = rex::GuestToHost(b, c.r4.u32);
      g_emitted.insert(g_emitted.end(), v, v + kVertexBytes);
    });
    ctx.r1.u64 = kStackTop;
    slots::EffectPoolSetupA.Call(ctx, base);
    StoreF32(base, kPoint, 0.0f);
    for (int i = 0; i < kExplosions * kDebrisEach; ++i) {
      // Arguments are set again for every spawn, since a guest call may change the registers. The
      // point goes in r3 and the four floats in f1 to f4.
      SetArguments(ctx, {kPoint});
      ctx.f1.f64 = 10.0;
      ctx.f2.f64 = 1.0;
      ctx.f3.f64 = 2.0;
      ctx.f4.f64 = 3.0;
      slots::ExplosionDebrisSpawn.CallPlaced(ctx, base);
    }
    Store32(base, kFrameStep, 1);
    // Room for six vertices from each of the 400 particles, so the buffer need not grow while the
    // frames are timed.
    g_emitted.reserve(static_cast<size_t>(kExplosions * kDebrisEach) * 6 * kVertexBytes);
    return true;
  }
  // The particles stay young, so every frame steps and draws all of them.
  void Rejuvenate() {
    uint8_t* base = memory.base();
    // The pool's address is read from its guest word, and the ages are then written straight into
    // the records there.
    const uint32_t pool = Load32(base, kDebrisParticles);
    for (int32_t i = 0; i < kExplosions * kDebrisEach; ++i)
      View<DebrisParticle>(base, pool + sizeof(DebrisParticle) * static_cast<uint32_t>(i)).age = 1;
  }
};

void BM_FullDebrisFrame(benchmark::State& state) {
  Frame f;
  if (!f.Open()) {
    state.SkipWithError("no guest memory");
    return;
  }
  for (auto _ : state) {
    // Part of the timed work: 400 small writes per frame. Without them the particles would grow
    // older with each iteration, and later frames might have fewer to draw.
    f.Rejuvenate();
    slots::UpdateParticles.Call(f.ctx, f.memory.base());
    slots::DrawParticles.Call(f.ctx, f.memory.base());
    benchmark::DoNotOptimize(g_emitted.data());
  }
  state.SetItemsProcessed(state.iterations() * kExplosions * kDebrisEach);
  // Doubles are global, so leaving them in place would affect any guest code run later in this
  // program.
  rex::ClearAllDoubles();
}
BENCHMARK(BM_FullDebrisFrame);

// The floor: the same vertex bytes copied once.
void BM_CopyVertexBytes(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(kExplosions * kDebrisEach) * 6 * kVertexBytes;
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    // Keeps the compiler from dropping copies whose result is never read.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kExplosions * kDebrisEach);
}
BENCHMARK(BM_CopyVertexBytes);

}  // namespace
