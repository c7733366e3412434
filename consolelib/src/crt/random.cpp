// The C library's rand: the standard's linear congruential generator,
// 0..32767 per draw, seeded with 1 until srand. One generator for the process,
// advanced atomically, so draws from several threads never repeat a state.
#include <atomic>

#include "consolelib/crt.h"

namespace tb::crt {
namespace {

std::atomic<uint32_t> g_rand_state{1};

uint32_t next_state(uint32_t s) { return s * 1103515245u + 12345u; }

}  // namespace

uint32_t Rand() {
  uint32_t s = g_rand_state.load(std::memory_order_relaxed);
  uint32_t n;
  do {
    n = next_state(s);
  } while (!g_rand_state.compare_exchange_weak(s, n, std::memory_order_relaxed));
  return (n >> 16) & 0x7FFFu;
}

void Srand(uint32_t seed) { g_rand_state.store(seed, std::memory_order_relaxed); }

}  // namespace tb::crt

TB_GUEST_FUNCTION(CrtRand) { ctx.r3.u64 = crt::Rand(); }
TB_GUEST_FUNCTION(CrtSrand) { crt::Srand(ctx.r3.u32); }
