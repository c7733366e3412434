#pragma once
// The player-slot module's own string type, whose characters live in eight
// fixed-block pools made on first use; the fixed-block pool routines (the
// network object code uses them too); narrow and wide copies; and the
// table-driven checksum of the save data.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// UTF-16 characters, zero-terminated. A capacity of -1 marks borrowed
// characters (the shared empty text among them), which are never freed.
struct SlotString {
  be<uint32_t> chars;     // +0, 0 only before the first assignment
  be<int32_t> length;     // +4, characters, terminator not counted
  be<int32_t> capacity;   // +8, bytes of the owned block, a multiple of 16
};
static_assert(sizeof(SlotString) == 12);

inline constexpr int32_t kBorrowedText = -1;

// A pool of equal blocks; a free block holds the address of the next free one.
struct FixedBlockPool {
  be<uint32_t> first_block;  // +0
  be<uint32_t> free_head;    // +4, 0 when none is free
  be<uint32_t> block_size;   // +8
  be<uint32_t> block_count;  // +12
  be<uint32_t> taken;        // +16
  be<uint32_t> memory;       // +20, kept by the pool's creator
};
static_assert(sizeof(FixedBlockPool) == 24);

inline constexpr uint32_t kStringPoolsReady = 0x83087BA0;  // u8
inline constexpr uint32_t kEmptyWideText = 0x83087BA4;     // one zero character
// The eight pool headers, one per block size.
inline constexpr uint32_t kStringPool128 = 0x83087BA8;
inline constexpr uint32_t kStringPool12 = 0x83087BC0;
inline constexpr uint32_t kStringPool32 = 0x83087BD8;
inline constexpr uint32_t kStringPool1024 = 0x83087BF0;
inline constexpr uint32_t kStringPool256 = 0x83087C08;
inline constexpr uint32_t kStringPool512 = 0x83087C20;
inline constexpr uint32_t kStringPool64 = 0x83087C38;
inline constexpr uint32_t kStringPool2048 = 0x83087C50;
// The checksum's 256-word table in the image.
inline constexpr uint32_t kCrc32Table = 0x8201A770;


}  // namespace tb

// (string) -> string: empty, borrowing the shared empty text.
TB_DECLARE_GUEST_SIGNED(StringInit, 0x82183230, uint32_t(uint32_t))
// (string, UTF-16 text) -> string; (string, narrow text) -> string.
TB_DECLARE_GUEST(StringConstructWide, 0x821832C0)
TB_DECLARE_GUEST_SIGNED(StringConstructNarrow, 0x82183280, uint32_t(uint32_t, uint32_t))
// (string, UTF-16 text or 0, length or -1 to count, borrow) -> 1. A text
// that cannot be stored leaves the string empty.
TB_DECLARE_GUEST(StringAssign, 0x82183080)
// (string, UTF-16 text) -> string
TB_DECLARE_GUEST(StringAssignCopy, 0x82183308)
// (string, narrow text or 0) -> 1
TB_DECLARE_GUEST_SIGNED(StringAssignNarrow, 0x82182FE0, uint32_t(uint32_t, uint32_t))
// (string, length, keep) -> 1 when room for the length is there, else 0.
TB_DECLARE_GUEST_SIGNED(StringReserve, 0x82182E40, uint32_t(uint32_t, int32_t, uint8_t))
// (string): an owned block back to its pool; the words stay.
TB_DECLARE_GUEST_SIGNED(StringRelease, 0x82182BA0, void(uint32_t))
// (string, string) -> 1 when both have characters and the texts are equal.
TB_DECLARE_GUEST_SIGNED(StringsEqual, 0x82182AE0, uint32_t(uint32_t, uint32_t))

// (size) -> a block of the size's class, or 0; the pools are made first.
TB_DECLARE_GUEST_SIGNED(StringBlockAlloc, 0x82182BD0, uint32_t(uint32_t))
// (pool header, count) -> 1, or 0 when its memory cannot be had.
TB_DECLARE_GUEST_SIGNED(CreateSmallBlockPool, 0x82182B38, uint32_t(uint32_t, uint32_t))
// (block): back to the first pool that owns it; other addresses are ignored.
TB_DECLARE_GUEST_SIGNED(FreeStringBlock, 0x821829A0, void(uint32_t))
// (pool, block size, count, memory)
TB_DECLARE_GUEST_SIGNED(SlotListInit, 0x82183410, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (pool) -> the first free block, or 0
TB_DECLARE_GUEST_SIGNED(SlotListTake, 0x82183348, uint32_t(uint32_t))
TB_DECLARE_GUEST(SlotListTakeForward, 0x82183340)
// (pool, block): the block is free again.
TB_DECLARE_GUEST_SIGNED(SlotListRemoveFirst, 0x82183378, void(uint32_t, uint32_t))
// (pool)
TB_DECLARE_GUEST_SIGNED(SlotListClear, 0x82183470, void(uint32_t))
// (pool, address) -> 1 when the address is one of the pool's blocks
TB_DECLARE_GUEST_SIGNED(SlotListOwns, 0x82183398, uint32_t(uint32_t, uint32_t))

// (UTF-16 destination, narrow source, count): bytes widened with their sign.
TB_DECLARE_GUEST_SIGNED(CopySlotString, 0x82183530, void(uint32_t, uint32_t, uint32_t))
// (destination, source, count): at most count units, the last one 0.
TB_DECLARE_GUEST_SIGNED(BoundedWideCopy, 0x821834E0, void(uint32_t, uint32_t, int32_t))
TB_DECLARE_GUEST_SIGNED(BoundedNarrowCopy, 0x82183490, void(uint32_t, uint32_t, int32_t))
// (data, count) -> the checksum; 0 for no bytes.
TB_DECLARE_GUEST_SIGNED(Crc32Block, 0x821828F0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(SlotModuleNoOp, 0x82182BCC, void())
// (destination string, format string or 0, values...) -> 1
TB_DECLARE_GUEST(StringFormat, 0x82183170)
