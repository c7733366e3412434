// Slot strings over the eight block pools, the fixed-block pool routines,
// the module's text copies and the save data's checksum.
#include <algorithm>

#include "consolelib/crt.h"
#include "game_pools/pools.h"
#include "players/slot_strings.h"
#include "rex/logging.h"

namespace {

using namespace tb;

// Ties a pool header in guest memory to the size and number of its blocks; the pool takes
// block_size * count bytes, for example 32 * 512 = 16384.
struct PoolClass {
  uint32_t header;
  uint32_t block_size;
  uint32_t count;
};
// In the order the pools are made and searched; 12 first.
constexpr PoolClass kPools[] = {
    {kStringPool12, 12, 512},     {kStringPool32, 32, 512},     {kStringPool64, 64, 1024},
    {kStringPool128, 128, 512},   {kStringPool256, 256, 256},   {kStringPool512, 512, 256},
    {kStringPool1024, 1024, 128}, {kStringPool2048, 2048, 10},
};

SlotString& string_at(uint8_t* base, uint32_t s) { return View<SlotString>(base, s); }

// A borrowed text belongs to someone else and must not go back to a pool, so the capacity mark is
// tested as well as the address.
bool owns_block(const SlotString& s) { return s.chars != 0 && s.capacity != kBorrowedText; }

// Points the string at the shared empty text through StringAssign, which first frees a block the
// string owns. This overwrites r3 to r6, so callers set their own result afterwards.
void borrow_empty(PPCContext& ctx, uint8_t* base, uint32_t s) {
  ctx.r3.u64 = s;
  ctx.r4.u64 = kEmptyWideText;
  ctx.r5.u64 = 0;
  ctx.r6.u64 = 1;
  TB_CALL(StringAssign);
}

uint32_t reserve(PPCContext& ctx, uint8_t* base, uint32_t s, int32_t length, bool keep) {
  slots::StringReserve.Call(ctx, base, s, length, static_cast<uint8_t>(keep ? 1 : 0));
  return ctx.r3.u32;
}

void make_pools(PPCContext& ctx, uint8_t* base) {
  // Set before the allocations, so the pools are made once even if some of the memory is refused.
  Store8(base, kStringPoolsReady, 1);
  slots::CreateSmallBlockPool.Call(ctx, base, kStringPool12, kPools[0].count);
  for (size_t i = 1; i < std::size(kPools); ++i) {
    const auto& p = kPools[i];
    const uint32_t memory = slots::PoolAllocRaw.Call(ctx, base, p.block_size * p.count, static_cast<uint32_t>(0));
    if (memory == 0) continue;  // that class stays empty
    View<FixedBlockPool>(base, p.header).memory = memory;
    slots::SlotListInit.Call(ctx, base, p.header, p.block_size, p.count, memory);
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(StringInit, uint32_t s) {
  // StringAssign looks at the old fields to decide whether to free a block, so they must be zero
  // before the first assignment.
  rex::FillBytes(base, s, 0, sizeof(SlotString));
  borrow_empty(ctx, base, s);
  return s;
}

TB_GUEST_FUNCTION(StringConstructWide) {
  const uint32_t s = ctx.r3.u32;
  const uint32_t text = ctx.r4.u32;
  rex::FillBytes(base, s, 0, sizeof(SlotString));
  ctx.r3.u64 = s;
  ctx.r4.u64 = text;
  ctx.r5.s64 = -1;
  ctx.r6.u64 = 0;
  TB_CALL(StringAssign);
  // StringAssign leaves 1 in r3; a constructor returns the string's address.
  ctx.r3.u64 = s;
}

TB_GUEST_SIGNED_FUNCTION(StringConstructNarrow, uint32_t s, uint32_t text) {
  rex::FillBytes(base, s, 0, sizeof(SlotString));
  slots::StringAssignNarrow.Call(ctx, base, s, text);
  return s;
}

// r3 is the string, r4 the text, r5 its length in 16-bit units or a negative value to have it
// measured, r6 nonzero to borrow instead of copy. The result is 1 on every path, even when no
// block was free and the string became empty.
TB_GUEST_FUNCTION(StringAssign) {
  const uint32_t s = ctx.r3.u32;
  const uint32_t text = ctx.r4.u32;
  int32_t length = ctx.r5.s32;
  const bool borrow = ctx.r6.u8 != 0;
  if (text == 0) {
    borrow_empty(ctx, base, s);
    ctx.r3.u64 = 1;
    return;
  }
  if (length < 0) length = static_cast<int32_t>(crt::WideLength(base, text));
  auto& str = string_at(base, s);
  // Only the address is stored, so the text must outlive the string or its next assignment.
  if (borrow) {
    if (owns_block(str)) slots::FreeStringBlock.Call(ctx, base, static_cast<uint32_t>(str.chars));
    str.chars = text;
    str.length = length;
    str.capacity = kBorrowedText;
    ctx.r3.u64 = 1;
    return;
  }
  if (reserve(ctx, base, s, length, false) != 0) {
    // Copies one unit more than the length, for the terminator: a length of 5 copies 12 bytes.
    crt::Memcpy(base, str.chars, text, 2 * static_cast<uint32_t>(length) + 2);
    str.length = length;
  } else {
    borrow_empty(ctx, base, s);
  }
  ctx.r3.u64 = 1;
}

// r4 passes through untouched as the text, which is measured and copied.
TB_GUEST_FUNCTION(StringAssignCopy) {
  const uint32_t s = ctx.r3.u32;
  ctx.r5.s64 = -1;
  ctx.r6.u64 = 0;
  TB_CALL(StringAssign);
  ctx.r3.u64 = s;
}

TB_GUEST_SIGNED_FUNCTION(StringAssignNarrow, uint32_t s, uint32_t text) {
  if (text == 0) {
    borrow_empty(ctx, base, s);
    return 1;
  }
  uint32_t length = 0;
  while (Load8(base, text + length) != 0) ++length;
  if (reserve(ctx, base, s, static_cast<int32_t>(length), false) != 0) {
    auto& str = string_at(base, s);
    // The count includes the terminator: three characters are copied with a count of 4.
    slots::CopySlotString.Call(ctx, base, static_cast<uint32_t>(str.chars), text, length + 1);
    str.length = static_cast<int32_t>(length);
  } else {
    borrow_empty(ctx, base, s);
  }
  return 1;
}

// Makes room for length units and a terminator. With keep the old text stays, cut to length if
// need be; without it the string is emptied. Gives 1 when the room is there.
TB_GUEST_SIGNED_FUNCTION(StringReserve, uint32_t s, int32_t length, uint8_t keep_word) {
  const bool keep = keep_word != 0;
  if (length < 0) {
    return 0;
  }
  auto& str = string_at(base, s);
  const int32_t old_capacity = str.capacity;
  const bool borrowed = old_capacity == kBorrowedText;
  // Computed in 64 bits: a length near the 32-bit limit is refused, never wrapped.
  const int64_t needed = 2 * static_cast<int64_t>(length) + 2;
  // Rounds up to a multiple of 16: a length of 10 needs 22 bytes and gets 32, a length of 7 needs
  // exactly 16.
  const int64_t wanted = (needed + 15) / 16 * 16;
  const int32_t capacity = static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX & ~15));
  str.capacity = capacity;
  // The block is reused only at an equal rounded size; a smaller size also takes a new block.
  if (capacity == old_capacity && str.chars != 0 && !borrowed) {
    if (!keep) {
      Store16(base, str.chars, 0);
      str.length = 0;
    }
    return 1;
  }
  const uint32_t block = slots::StringBlockAlloc.Call(ctx, base, static_cast<uint32_t>(capacity));
  auto& now = string_at(base, s);
  if (block != 0) {
    const uint32_t old = now.chars;
    if (keep && old != 0) {
      const int32_t n = std::min(length, now.length.get());
      crt::Memcpy(base, block, old, 2 * static_cast<uint32_t>(n) + 2);
      now.length = n;
    } else {
      now.length = 0;
    }
    // Needed when the text was cut: shortening 10 units to 3 copies 4 units, and the fourth is a
    // character rather than a terminator.
    Store16(base, block + 2 * static_cast<uint32_t>(now.length.get()), 0);
    // Freed after the copy, because putting a block back on the free list overwrites its first
    // four bytes.
    if (old != 0 && !borrowed) slots::FreeStringBlock.Call(ctx, base, old);
    now.chars = block;
    return 1;
  }
  // No block was found, so the capacity written earlier is undone and the string describes its old
  // block again.
  now.capacity = old_capacity;
  if (now.chars == 0 || borrowed) {
    return 0;
  }
  if (!keep) {
    now.length = 0;
    Store16(base, now.chars, 0);
    return 0;
  }
  Store16(base, now.chars + 2 * static_cast<uint32_t>(now.length.get()), 0);
  // With keep, the old block still serves if the wanted length does not exceed the text already in
  // it.
  return length <= now.length ? 1 : 0;
}

// The fields keep their values, so the string must be initialised again before further use; a
// second release would free the same block twice.
TB_GUEST_SIGNED_FUNCTION(StringRelease, uint32_t str_address) {
  const auto& str = string_at(base, str_address);
  if (owns_block(str)) slots::FreeStringBlock.Call(ctx, base, static_cast<uint32_t>(str.chars));
}

// A string with no text address equals nothing, not even another such string.
TB_GUEST_SIGNED_FUNCTION(StringsEqual, uint32_t a_address, uint32_t b_address) {
  const auto& a = string_at(base, a_address);
  const auto& b = string_at(base, b_address);
  return a.chars != 0 && b.chars != 0 && crt::WideCompare(base, a.chars, b.chars) == 0 ? 1 : 0;
}

// An exhausted pool or an over-long text gives 0; callers then fall back to
// the empty text, which the log line tells apart from a real empty name.
TB_GUEST_SIGNED_FUNCTION(StringBlockAlloc, uint32_t size) {
  if (Load8(base, kStringPoolsReady) == 0) make_pools(ctx, base);
  uint32_t block = 0;
  const PoolClass* from = nullptr;
  if (size == 12) {
    from = &kPools[0];
    block = CallGuest(ctx, base, slots::SlotListTakeForward, {kStringPool12});
  } else {
    for (size_t i = 1; i < std::size(kPools); ++i) {
      // A text may fill at most half a block: 16 bytes take a 32-byte block, 32 take a 64-byte
      // one. The limit is thus 1024 bytes, or 511 units and the terminator. The search stops at
      // the first class that fits and does not move on to a larger one when it is exhausted.
      if (size <= kPools[i].block_size / 2) {
        from = &kPools[i];
        block = slots::SlotListTake.Call(ctx, base, kPools[i].header);
        break;
      }
    }
  }
  if (block == 0) {
    if (from)
      rex::GetLogger("players")->warn("String pool of {}-byte blocks is exhausted; a text of {} bytes is dropped",
                                      from->block_size, size);
    else
      rex::GetLogger("players")->warn("A text of {} bytes is longer than any string block", size);
  }
  return block;
}

TB_GUEST_SIGNED_FUNCTION(CreateSmallBlockPool, uint32_t pool, uint32_t count) {
  const uint32_t memory = slots::PoolAllocRaw.Call(ctx, base, count * 12, static_cast<uint32_t>(0));
  if (memory == 0) {
    return 0;
  }
  View<FixedBlockPool>(base, pool).memory = memory;
  slots::SlotListInit.Call(ctx, base, pool, 12u, count, memory);
  return 1;
}

// The block's address alone tells its pool. An address that is not the start of a block in any
// pool is ignored.
TB_GUEST_SIGNED_FUNCTION(FreeStringBlock, uint32_t block) {
  for (const auto& p : kPools) {
    if (slots::SlotListOwns.Call(ctx, base, p.header, block) != 0) {
      slots::SlotListRemoveFirst.Call(ctx, base, p.header, block);
      return;
    }
  }
}

// Builds the free list inside the blocks: the first word of each holds the address of the next,
// and the last holds 0. Three blocks of 32 bytes at M link M, M + 32, M + 64, 0.
TB_GUEST_SIGNED_FUNCTION(SlotListInit, uint32_t pool_address, uint32_t size, uint32_t count, uint32_t memory) {
  auto& pool = View<FixedBlockPool>(base, pool_address);
  pool.first_block = memory;
  pool.block_size = size;
  pool.block_count = count;
  pool.taken = 0;
  for (uint32_t i = 0; i < count; ++i)
    Store32(base, memory + size * i, i + 1 < count ? memory + size * (i + 1) : 0);
  pool.free_head = memory;
}

// Takes the head of the free list. The link is read before the block is handed out, since the user
// will overwrite it; an empty pool gives 0.
TB_GUEST_SIGNED_FUNCTION(SlotListTake, uint32_t pool_address) {
  auto& pool = View<FixedBlockPool>(base, pool_address);
  const uint32_t block = pool.free_head;
  if (block != 0) {
    pool.free_head = Load32(base, block);
    pool.taken += 1;
  }
  return block;
}

TB_GUEST_FUNCTION(SlotListTakeForward) { slots::SlotListTake.Call(ctx, base, ctx.r3.u32); }

// Puts a block back at the head of the free list, so it is the next one taken. Nothing is checked
// here: FreeStringBlock first confirms the pool with SlotListOwns.
TB_GUEST_SIGNED_FUNCTION(SlotListRemoveFirst, uint32_t pool_address, uint32_t block) {
  auto& pool = View<FixedBlockPool>(base, pool_address);
  Store32(base, block, pool.free_head);
  pool.free_head = block;
  pool.taken -= 1;
}

TB_GUEST_SIGNED_FUNCTION(SlotListClear, uint32_t pool_address) { rex::FillBytes(base, pool_address, 0, 20); }

TB_GUEST_SIGNED_FUNCTION(SlotListOwns, uint32_t pool_address, uint32_t address) {
  const auto& pool = View<FixedBlockPool>(base, pool_address);
  const uint64_t first = pool.first_block;
  const uint64_t size = pool.block_size;
  const uint64_t end = first + size * pool.block_count;
  // The size test guards the division for a pool that was not set up. An address inside a block is
  // refused: with 32-byte blocks, first + 40 leaves 8. The 64-bit sums keep the end from wrapping.
  return size != 0 && address >= first && address < end && (address - first) % size == 0 ? 1 : 0;
}

TB_GUEST_SIGNED_FUNCTION(CopySlotString, uint32_t dst, uint32_t src, uint32_t count) {
  if (count == 0) return;
  for (uint32_t i = 0; i < count; ++i) {
    const auto c = static_cast<int8_t>(Load8(base, src + i));
    // Each byte is widened with its sign, so 0xE9 becomes 0xFFE9, not 0x00E9.
    Store16(base, dst + 2 * i, static_cast<uint16_t>(static_cast<int16_t>(c)));
    if (c == 0) break;
  }
  Store16(base, dst + 2 * (count - 1), 0);
}

// count is the size of the target in units, terminator included: six characters with a count of 4
// leave three and a terminator. A count of zero or less writes nothing.
TB_GUEST_SIGNED_FUNCTION(BoundedWideCopy, uint32_t dst, uint32_t src, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t c = Load16(base, src + 2 * static_cast<uint32_t>(i));
    Store16(base, dst + 2 * static_cast<uint32_t>(i), c);
    if (c == 0) break;
  }
  if (count > 0) Store16(base, dst + 2 * static_cast<uint32_t>(count - 1), 0);
}

TB_GUEST_SIGNED_FUNCTION(BoundedNarrowCopy, uint32_t dst, uint32_t src, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t c = Load8(base, src + static_cast<uint32_t>(i));
    Store8(base, dst + static_cast<uint32_t>(i), c);
    if (c == 0) break;
  }
  if (count > 0) Store8(base, dst + static_cast<uint32_t>(count - 1), 0);
}

// Starts from all ones, takes one table word for each byte and inverts the result; an empty block
// gives 0. save_data_good compares this value with the one stored in the save, so a change here
// would make existing saves fail.
TB_GUEST_SIGNED_FUNCTION(Crc32Block, uint32_t data, uint32_t count) {
  if (count == 0) {
    return 0;
  }
  uint32_t crc = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t b = Load8(base, data + i);
    crc = ImageWord(base, kCrc32Table + 4 * ((crc ^ b) & 0xFF)) ^ (crc >> 8);
  }
  return ~crc;
}

TB_GUEST_SIGNED_FUNCTION(SlotModuleNoOp) {}

// The values follow the format in r5 on; a text longer than the buffer is cut.
TB_GUEST_FUNCTION(StringFormat) {
  constexpr uint32_t kFormatUnits = 8193;
  const uint32_t s = ctx.r3.u32;
  const uint32_t format = ctx.r4.u32;
  if (format == 0) {
    borrow_empty(ctx, base, s);
    ctx.r3.u64 = 1;
    return;
  }
  const uint32_t format_chars = string_at(base, format).chars;
  const crt::GuestArgs values = crt::GuestArgs::FromCall(ctx, 2);
  GuestFrame frame(ctx, 2 * kFormatUnits);
  const uint32_t text = frame.locals();
  // Leaves a valid empty text when the format string has no characters to format.
  Store16(base, text, 0);
  if (format_chars != 0) crt::FormatBoundedWide(base, text, kFormatUnits, format_chars, values);
  ctx.r3.u64 = s;
  ctx.r4.u64 = text;
  ctx.r5.s64 = -1;
  ctx.r6.u64 = 0;
  TB_CALL(StringAssign);
  ctx.r3.u64 = 1;
}
