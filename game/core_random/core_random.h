#pragma once
// The game's shared random number generator: a table of 250 words combined
// by exclusive-or at a lag of 103, seeded by a linear congruential step. A
// thread may have a state of its own through a thread-local slot; without
// one it draws from the default state under its lock.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kRandomTlsSlot = 0x82F04350;  // 0xFFFFFFFF until InitRandom
inline constexpr uint32_t kNoRandomTlsSlot = 0xFFFFFFFF;
inline constexpr uint32_t kRandomLock = 0x83092FA8;  // a kernel critical section
inline constexpr uint32_t kDefaultRandomState = 0x83092FC8;

inline constexpr uint32_t kR250Words = 250;
inline constexpr uint32_t kR250Lag = 103;

struct R250State {
  be<uint32_t> seeded;  // 1 once InitRandom has seeded the default state
  be<uint32_t> seed;    // the seeding generator's word
  be<uint32_t> i;       // the word the next draw replaces
  be<uint32_t> j;       // the word it is combined with, kR250Lag further on
  be<uint32_t> table[kR250Words];
  uint8_t locked;  // non-zero: every access runs inside the random lock
};
static_assert(offsetof(R250State, table) == 16 && offsetof(R250State, locked) == 1016);

}  // namespace tb

// () -> none: allocates the thread slot and seeds the default state once.
TB_DECLARE_GUEST_SIGNED(InitRandom, 0x8238CF90, void())
// () -> the next value of the calling thread's state, 0..0x7FFFFFFF (or
// 0x80000000 when the table word drawn is exactly that).
TB_DECLARE_GUEST_SIGNED(RandomInt, 0x8238CE40, uint32_t())
// (seed) -> none: reseeds the calling thread's state.
TB_DECLARE_GUEST_SIGNED(SeedRandom, 0x8238D000, void(uint32_t))
// (state) -> its next value.
TB_DECLARE_GUEST_SIGNED(R250Next, 0x8238CD80, uint32_t(uint32_t))
// (seed, state) -> none.
TB_DECLARE_GUEST_SIGNED(R250Seed, 0x8238CE80, void(uint32_t, uint32_t))
// (value) -> its absolute value; 0x80000000 stays 0x80000000.
TB_DECLARE_GUEST_SIGNED(IntAbs, 0x8238C7E0, uint32_t(int32_t))

namespace tb {

// A 32-bit random word from two draws: the low bit of the first, the second
// shifted up by one (RandomInt answers 31 bits).
inline uint32_t RandomWord32(PPCContext& ctx, uint8_t* base) {
  const uint32_t low = slots::RandomInt.Call(ctx, base) & 1u;
  return low + 2u * slots::RandomInt.Call(ctx, base);
}

}  // namespace tb
