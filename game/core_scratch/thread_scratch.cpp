// The per-thread scratch slot and its float readers.
#include "core_scratch/thread_scratch.h"

#include <atomic>

#include "consolelib/kernel.h"

namespace {

using namespace tb;

void copy_pair(uint8_t* base, uint32_t record, uint32_t offset, uint32_t a, uint32_t b) {
  StoreF32(base, a, LoadF32(base, record + offset));
  StoreF32(base, b, LoadF32(base, record + offset + 4));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(EnsureThreadScratchSlot) {
  uint32_t current = Load32(base, kThreadScratchSlot);
  if (current != kNoThreadScratchSlot) {
    // Allocated already, by this thread or another.
    return current;
  }
  TB_CALL(__imp__KeTlsAlloc);
  uint32_t index = ctx.r3.u32;
  // Publish once: the word is compared and stored as the guest sees it.
  std::atomic_ref<uint32_t> word(
      *reinterpret_cast<uint32_t*>(rex::GuestToHost(base, kThreadScratchSlot)));
  uint32_t expected = rex::ByteSwap(kNoThreadScratchSlot);
  if (!word.compare_exchange_strong(expected, rex::ByteSwap(index))) {
    ctx.r3.u64 = index;
    TB_CALL(__imp__KeTlsFree);
  }
  return Load32(base, kThreadScratchSlot);
}

TB_GUEST_SIGNED_FUNCTION(GetThreadScratchBuffer, uint32_t out) {
  const uint32_t slot = slots::EnsureThreadScratchSlot.Call(ctx, base);
  // The slot's value on this thread: its record, or 0 before one is set.
  const uint32_t record = CallGuest(ctx, base, slots::__imp__KeTlsGetValue, {slot});
  Store32(base, out, record);
}

TB_GUEST_SIGNED_FUNCTION(ThreadScratchFloats228, uint32_t record, uint32_t out_a, uint32_t out_b) {
  copy_pair(base, record, 228, out_a, out_b);
}

TB_GUEST_SIGNED_FUNCTION(ThreadScratchFloats236, uint32_t record, uint32_t out_a, uint32_t out_b) {
  copy_pair(base, record, 236, out_a, out_b);
}
