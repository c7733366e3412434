// The kernel's thread-local slots. Indices are handed out from one bitmap
// for the process; the values live per thread. Every allocation and release
// of an index advances that index's generation, and a thread's value counts
// only while it was stored under the current generation, so a reused index
// reads 0 on every thread without touching other threads' tables.
#include <atomic>

#include "consolelib/kernel.h"
#include "rex/thread.h"

namespace tb::kernel {
namespace {

constexpr uint32_t kSlots = rex::ThreadState::kTlsSlots;
static_assert(kSlots <= 64, "the index bitmap is one 64-bit word");

std::atomic<uint64_t> g_allocated{0};
std::array<std::atomic<uint32_t>, kSlots> g_generation{};

struct ThreadSlots {
  const void* owner = nullptr;  // the table the generations below describe
  std::array<uint32_t, kSlots> generation{};
  std::array<uint32_t, kSlots> host_values{};  // a thread without guest state
};
thread_local ThreadSlots t_slots;

// The calling thread's values, with generations that belong to them.
std::array<uint32_t, kSlots>& values() {
  rex::ThreadState* state = rex::ThreadState::Get();
  std::array<uint32_t, kSlots>& table = state ? state->tls() : t_slots.host_values;
  if (t_slots.owner != &table) {
    // A table this thread has not used yet: what it holds was stored under
    // the generations of now.
    t_slots.owner = &table;
    for (uint32_t i = 0; i < kSlots; ++i)
      t_slots.generation[i] = g_generation[i].load(std::memory_order_acquire);
  }
  return table;
}

bool allocated(uint32_t index) {
  return index < kSlots && (g_allocated.load(std::memory_order_acquire) >> index) & 1;
}

}  // namespace

uint32_t KeTlsAlloc() {
  uint64_t bits = g_allocated.load(std::memory_order_relaxed);
  while (true) {
    uint64_t free_bits = ~bits & (~0ull >> (64 - kSlots));
    if (!free_bits) return kTlsOutOfIndexes;
    uint32_t index = static_cast<uint32_t>(__builtin_ctzll(free_bits));
    if (g_allocated.compare_exchange_weak(bits, bits | (1ull << index),
                                          std::memory_order_acq_rel)) {
      // Only this caller knows the index yet: moving its generation now
      // hides every value an earlier holder left.
      g_generation[index].fetch_add(1, std::memory_order_acq_rel);
      return index;
    }
  }
}

bool KeTlsFree(uint32_t index) {
  if (!allocated(index)) return false;
  // The generation moves while the index is still held, so a new holder's
  // values can never be hidden by this release.
  g_generation[index].fetch_add(1, std::memory_order_acq_rel);
  uint64_t bit = 1ull << index;
  return g_allocated.fetch_and(~bit, std::memory_order_acq_rel) & bit;
}

uint32_t KeTlsGetValue(uint32_t index) {
  if (!allocated(index)) return 0;
  auto& table = values();
  if (t_slots.generation[index] != g_generation[index].load(std::memory_order_acquire)) return 0;
  return table[index];
}

bool KeTlsSetValue(uint32_t index, uint32_t value) {
  if (!allocated(index)) return false;
  auto& table = values();
  t_slots.generation[index] = g_generation[index].load(std::memory_order_acquire);
  table[index] = value;
  return true;
}

}  // namespace tb::kernel

TB_GUEST_FUNCTION(__imp__KeTlsAlloc) { ctx.r3.u64 = kernel::KeTlsAlloc(); }
TB_GUEST_FUNCTION(__imp__KeTlsFree) { ctx.r3.u64 = kernel::KeTlsFree(ctx.r3.u32) ? 1 : 0; }
TB_GUEST_FUNCTION(__imp__KeTlsGetValue) { ctx.r3.u64 = kernel::KeTlsGetValue(ctx.r3.u32); }
TB_GUEST_FUNCTION(__imp__KeTlsSetValue) {
  ctx.r3.u64 = kernel::KeTlsSetValue(ctx.r3.u32, ctx.r4.u32) ? 1 : 0;
}
