// The calling thread's random state: its own through the thread slot, else
// the shared default state.
#include "consolelib/kernel.h"
#include "core_random/core_random.h"

namespace {

using namespace tb;

uint32_t thread_state(PPCContext& ctx, uint8_t* base) {
  ctx.r3.u64 = Load32(base, kRandomTlsSlot);
  TB_CALL(__imp__KeTlsGetValue);
  uint32_t state = ctx.r3.u32;
  return state != 0 ? state : kDefaultRandomState;
}

}  // namespace

TB_GUEST_FUNCTION(InitRandom) {
  if (Load32(base, kRandomTlsSlot) != kNoRandomTlsSlot) return;
  TB_CALL(__imp__KeTlsAlloc);
  Store32(base, kRandomTlsSlot, ctx.r3.u32);
  ctx.r3.u64 = kRandomLock;
  TB_CALL(__imp__RtlInitializeCriticalSection);
  auto& state = View<R250State>(base, kDefaultRandomState);
  state.locked = 1;
  ctx.r3.u64 = 1;
  ctx.r4.u64 = kDefaultRandomState;
  TB_CALL(R250Seed);
  state.seeded = 1;
}

TB_GUEST_FUNCTION(RandomInt) {
  ctx.r3.u64 = thread_state(ctx, base);
  TB_CALL(R250Next);
}

TB_GUEST_FUNCTION(SeedRandom) {
  const uint32_t seed = ctx.r3.u32;
  const uint32_t state = thread_state(ctx, base);
  ctx.r3.u64 = seed;
  ctx.r4.u64 = state;
  TB_CALL(R250Seed);
}
