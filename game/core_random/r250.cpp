// One R250 state: draws and seeding, inside the random lock when the state
// asks for it.
#include "consolelib/kernel.h"
#include "core_random/core_random.h"

namespace {

using namespace tb;

void enter_lock(PPCContext& ctx, uint8_t* base) {
  ctx.r3.u64 = kRandomLock;
  TB_CALL(__imp__RtlEnterCriticalSection);
}

void leave_lock(PPCContext& ctx, uint8_t* base) {
  ctx.r3.u64 = kRandomLock;
  TB_CALL(__imp__RtlLeaveCriticalSection);
}

uint32_t next_index(uint32_t k) { return k + 1 == kR250Words ? 0 : k + 1; }

// Table words by 32-bit guest address, as the game indexes them.
uint32_t word_address(uint32_t state, uint32_t k) {
  return state + static_cast<uint32_t>(offsetof(R250State, table)) + 4 * k;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(IntAbs, int32_t v) {
  int32_t s = v >> 31;
  return static_cast<uint32_t>(v ^ s) - static_cast<uint32_t>(s);
}

TB_GUEST_SIGNED_FUNCTION(R250Next, uint32_t address) {
  auto& state = View<R250State>(base, address);
  // The byte is read once so a draw always leaves the lock it entered.
  const bool locked = state.locked != 0;
  if (locked) enter_lock(ctx, base);
  const uint32_t i = state.i, j = state.j;
  const uint32_t word =
      Load32(base, word_address(address, i)) ^ Load32(base, word_address(address, j));
  Store32(base, word_address(address, i), word);
  uint32_t value = slots::IntAbs.Call(ctx, base, static_cast<int32_t>(word));
  state.i = next_index(i);
  state.j = next_index(j);
  if (locked) leave_lock(ctx, base);
  return value;
}

TB_GUEST_SIGNED_FUNCTION(R250Seed, uint32_t seed, uint32_t state_address) {
  auto& state = View<R250State>(base, state_address);
  const bool locked = state.locked != 0;
  if (locked) enter_lock(ctx, base);
  state.seed = seed;
  state.i = 0;
  state.j = kR250Lag;
  // The last word first; each word keeps bits 16..47 of the untruncated
  // next seed. The lock is entered again around every step, as the game's
  // seeding generator does (the critical section is recursive).
  for (int k = kR250Words - 1; k >= 0; --k) {
    if (locked) enter_lock(ctx, base);
    int64_t s = static_cast<int32_t>(state.seed.get());
    int64_t next = s * 1103515245 + 12345;
    state.seed = static_cast<uint32_t>(next);
    if (locked) leave_lock(ctx, base);
    state.table[k] = static_cast<uint32_t>(next >> 16);
  }
  // A diagonal of set bits over 32 words keeps the words independent.
  uint32_t mask = 0xFFFFFFFFu, bit = 0x80000000u;
  for (uint32_t n = 0; n < 32; ++n) {
    auto& word = state.table[3 + 7 * n];
    word = (word & mask) | bit;
    mask >>= 1;
    bit >>= 1;
  }
  if (locked) leave_lock(ctx, base);
}
