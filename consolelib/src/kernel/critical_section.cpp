// The kernel's critical sections on their guest-memory records. Ownership is
// taken by a compare-and-swap of the owner word; a thread that finds another
// owner spins a little and then sleeps on that word until it changes.
#include <algorithm>
#include <atomic>
#include <thread>

#include "consolelib/kernel.h"
#include "rex/logging.h"
#include "rex/thread.h"

namespace tb::kernel {
namespace {

constexpr uint32_t kLockCountOffset = 16;
constexpr uint32_t kRecursionOffset = 20;
constexpr uint32_t kOwnerOffset = 24;
constexpr int kSpins = 64;

// Host threads without guest state get ids from the top of the id space,
// far from the guest thread ids (which count up from 1).
std::atomic<uint32_t> g_next_host_id{0xF0000000u};

std::atomic_ref<uint32_t> word(uint8_t* base, uint32_t address) {
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(rex::GuestToHost(base, address)));
}

// Guest words are big-endian: atomics compare and store swapped values.
uint32_t swap32(uint32_t v) { return rex::ByteSwap(v); }

// Adds to the lock count and answers the new count. Sequentially consistent,
// as are the owner word's changes: a leaving owner that finds no other entry
// counted is sure that any later waiter sees the section free.
int32_t add_lock_count(uint8_t* base, uint32_t record, int32_t delta) {
  auto count = word(base, record + kLockCountOffset);
  uint32_t raw = count.load(std::memory_order_seq_cst);
  uint32_t next;
  do {
    next = swap32(swap32(raw) + static_cast<uint32_t>(delta));
  } while (!count.compare_exchange_weak(raw, next, std::memory_order_seq_cst));
  return static_cast<int32_t>(swap32(next));
}

// A record must be word aligned (its words are atomics) and lie in one piece
// of guest memory.
bool usable(uint32_t record) {
  constexpr uint32_t kSize = sizeof(CriticalSectionRecord);
  bool in_one_piece = record <= 0xFFFFFFFFu - (kSize - 1) &&
                      (record >= rex::kHighRangeStart || record + kSize <= rex::kHighRangeStart);
  if (record && (record & 3) == 0 && in_one_piece) return true;
  rex::GetLogger("krnl")->error("Critical section at guest 0x{:08X} is not a usable record", record);
  return false;
}

bool try_take(uint8_t* base, uint32_t record, uint32_t me) {
  auto owner = word(base, record + kOwnerOffset);
  uint32_t expected = 0;
  if (!owner.compare_exchange_strong(expected, swap32(me), std::memory_order_seq_cst)) return false;
  Store32(base, record + kRecursionOffset, 1);
  return true;
}

}  // namespace

uint32_t CurrentThreadId() {
  if (rex::ThreadState* state = rex::ThreadState::Get()) return state->thread_id();
  thread_local uint32_t host_id = g_next_host_id.fetch_add(1);
  return host_id;
}

void RtlInitializeCriticalSection(uint8_t* base, uint32_t record) {
  if (!usable(record)) return;
  auto& cs = View<CriticalSectionRecord>(base, record);
  std::fill(std::begin(cs.header), std::end(cs.header), uint8_t{0});
  cs.header[0] = 1;
  cs.lock_count = -1;
  cs.recursion_count = 0;
  word(base, record + kOwnerOffset).store(0, std::memory_order_release);
}

bool RtlTryEnterCriticalSection(uint8_t* base, uint32_t record) {
  if (!usable(record)) return false;
  uint32_t me = CurrentThreadId();
  if (swap32(word(base, record + kOwnerOffset).load(std::memory_order_acquire)) == me) {
    Store32(base, record + kRecursionOffset, Load32(base, record + kRecursionOffset) + 1);
  } else if (!try_take(base, record, me)) {
    return false;
  }
  add_lock_count(base, record, 1);
  return true;
}

void RtlEnterCriticalSection(uint8_t* base, uint32_t record) {
  if (!usable(record)) return;
  uint32_t me = CurrentThreadId();
  auto owner = word(base, record + kOwnerOffset);
  if (swap32(owner.load(std::memory_order_acquire)) == me) {
    Store32(base, record + kRecursionOffset, Load32(base, record + kRecursionOffset) + 1);
    add_lock_count(base, record, 1);
    return;
  }
  // Counted as soon as it waits, as the kernel counts waiters.
  add_lock_count(base, record, 1);
  for (int spin = 0; !try_take(base, record, me); ++spin) {
    if (spin < kSpins) {
      std::this_thread::yield();
      continue;
    }
    uint32_t seen = owner.load(std::memory_order_acquire);
    if (seen != 0) owner.wait(seen, std::memory_order_acquire);
  }
}

bool RtlLeaveCriticalSection(uint8_t* base, uint32_t record) {
  if (!usable(record)) return false;
  auto owner = word(base, record + kOwnerOffset);
  if (swap32(owner.load(std::memory_order_acquire)) != CurrentThreadId()) return false;
  uint32_t depth = Load32(base, record + kRecursionOffset) - 1;
  Store32(base, record + kRecursionOffset, depth);
  if (depth != 0) {
    add_lock_count(base, record, -1);
    return true;
  }
  owner.store(0, std::memory_order_seq_cst);
  // Entries still counted are waiters: wake them to race for the section.
  if (add_lock_count(base, record, -1) >= 0) owner.notify_all();
  return true;
}

}  // namespace tb::kernel

TB_GUEST_FUNCTION(__imp__RtlInitializeCriticalSection) {
  kernel::RtlInitializeCriticalSection(base, ctx.r3.u32);
}

TB_GUEST_FUNCTION(__imp__RtlInitializeCriticalSectionAndSpinCount) {
  // Waiters spin on their own before they sleep; the count is not needed.
  kernel::RtlInitializeCriticalSection(base, ctx.r3.u32);
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(__imp__RtlEnterCriticalSection) {
  kernel::RtlEnterCriticalSection(base, ctx.r3.u32);
}

TB_GUEST_FUNCTION(__imp__RtlTryEnterCriticalSection) {
  ctx.r3.u64 = kernel::RtlTryEnterCriticalSection(base, ctx.r3.u32) ? 1 : 0;
}

TB_GUEST_FUNCTION(__imp__RtlLeaveCriticalSection) {
  kernel::RtlLeaveCriticalSection(base, ctx.r3.u32);
}
