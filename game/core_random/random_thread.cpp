// The calling thread's random state: its own through the thread slot, else
// the shared default state.
#include "consolelib/kernel.h"
#include "core_random/core_random.h"

namespace {

using namespace tb;

// Picks the random state for the calling thread and routes draws and reseeding to it; InitRandom
// has to run first, because it allocates the thread slot looked up here and seeds the fallback
// state.
uint32_t thread_state(PPCContext& ctx, uint8_t* base) {
  ctx.r3.u64 = Load32(base, kRandomTlsSlot);
  TB_CALL(__imp__KeTlsGetValue);
  uint32_t state = ctx.r3.u32;
  return state != 0 ? state : kDefaultRandomState;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(InitRandom) {
  if (Load32(base, kRandomTlsSlot) != kNoRandomTlsSlot) return;
  TB_CALL(__imp__KeTlsAlloc);
  Store32(base, kRandomTlsSlot, ctx.r3.u32);
  ctx.r3.u64 = kRandomLock;
  TB_CALL(__imp__RtlInitializeCriticalSection);
  auto& state = View<R250State>(base, kDefaultRandomState);
  // Set after the critical section is initialised and before seeding, because R250Seed reads this
  // byte to decide whether to enter the lock.
  state.locked = 1;
  slots::R250Seed.Call(ctx, base, 1u, kDefaultRandomState);
  state.seeded = 1;
}

TB_GUEST_SIGNED_FUNCTION(RandomInt) { return slots::R250Next.Call(ctx, base, thread_state(ctx, base)); }

TB_GUEST_SIGNED_FUNCTION(SeedRandom, uint32_t seed) {
  const uint32_t state = thread_state(ctx, base);
  slots::R250Seed.Call(ctx, base, seed, state);
}
