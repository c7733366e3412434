// The table of named allocators, its default slot, and the I/O and general
// allocation routine words.
#include "core_resources/core_resources.h"
#include "rex/logging.h"
#include "image_constants.h"

namespace {

using tb::AllocatorEntry;

// Names compare byte for byte up to and including the NUL; a table name is
// never longer than its field.
bool names_equal(const uint8_t* base, uint32_t entry_name, uint32_t name) {
  // The entry address doubles as the address of the name, because the name field opens each entry.
  // When every byte of the field matches without a NUL, the names count as different.
  for (uint32_t i = 0; i < tb::kAllocatorNameSize; ++i) {
    uint8_t a = tb::Load8(base, entry_name + i);
    if (a != tb::Load8(base, name + i)) return false;
    if (a == 0) return true;
  }
  return false;
}

// The stored count is capped at the table capacity, so a damaged count cannot lead the scan past
// the table. The result is the guest address of the entry, and 0 means that no entry has this
// name.
uint32_t find_allocator(const uint8_t* base, uint32_t name) {
  uint32_t count = tb::Load8(base, tb::kAllocatorCount);
  for (uint32_t i = 0; i < count && i < tb::kAllocatorCapacity; ++i) {
    uint32_t entry = tb::kAllocatorTable + tb::kAllocatorEntrySize * i;
    if (names_equal(base, entry, name)) return entry;
  }
  return 0;
}

}  // namespace

// The result goes to the guest word whose address is in r4, not into r3. Callers lend a word of
// their guest stack and load it after the call; 0 there means not found.
TB_GUEST_FUNCTION(FindAllocator) {
  uint32_t out = ctx.r4.u32;
  Store32(base, out, 0);
  Store32(base, out, find_allocator(base, ctx.r3.u32));
}

// A ninth name is refused (it would land on the default slot), and a name is
// cut to its field.
TB_GUEST_SIGNED_FUNCTION(RegisterNamedEntry, uint32_t name, uint32_t alloc, uint32_t free, uint32_t shrink) {
  // Registering a known name again replaces its three routines in place and leaves the count as it
  // is, so a full table still accepts updates.
  uint32_t entry = find_allocator(base, name);
  if (entry == 0) {
    uint32_t count = Load8(base, tb::kAllocatorCount);
    if (count >= tb::kAllocatorCapacity) {
      rex::GetLogger("core")->warn("Allocator table is full; \"{}\" is not registered",
                                      reinterpret_cast<const char*>(rex::GuestToHost(base, name)));
      return;
    }
    entry = tb::kAllocatorTable + tb::kAllocatorEntrySize * count;
    auto& e = tb::View<AllocatorEntry>(base, entry);
    e.alloc = alloc;
    e.free = free;
    e.shrink = shrink;
    Store8(base, tb::kAllocatorCount, static_cast<uint8_t>(count + 1));
    uint32_t i = 0;
    // The loop stops one byte short of the field, so the memset below always has at least one byte
    // to clear and the stored name ends in NUL.
    for (; i + 1 < tb::kAllocatorNameSize; ++i) {
      uint8_t c = Load8(base, name + i);
      if (c == 0) break;
      e.name[i] = static_cast<char>(c);
    }
    std::memset(e.name + i, 0, tb::kAllocatorNameSize - i);
  } else {
    auto& e = tb::View<AllocatorEntry>(base, entry);
    e.alloc = alloc;
    e.free = free;
    e.shrink = shrink;
  }
  // The default slot holds a copy, not a reference. It therefore has to be refreshed each time
  // this one name is registered, whether the entry is new or updated.
  if (names_equal(base, entry, tb::kConst918))
    std::memcpy(rex::GuestToHost(base, tb::kAllocatorDefaultSlot), rex::GuestToHost(base, entry),
                tb::kAllocatorEntrySize);
}

TB_GUEST_SIGNED_FUNCTION(AllocZeroedDefault, uint32_t io, uint32_t size) {
  auto& slot = tb::View<AllocatorEntry>(base, tb::kAllocatorDefaultSlot);
  uint32_t block = tb::CallRoutine(ctx, base, slot.alloc, {io, size});
  // Clearing the block is part of the contract: CreatePackageHandle sets only some fields and
  // relies on the rest being zero. A failed allocation is passed on as 0.
  if (block != 0) rex::FillBytes(base, block, 0, size);
  return block;
}

TB_GUEST_SIGNED_FUNCTION(FreeDefault, uint32_t io, uint32_t block) {
  auto& slot = tb::View<AllocatorEntry>(base, tb::kAllocatorDefaultSlot);
  tb::CallRoutine(ctx, base, slot.free, {io, block});
}

TB_GUEST_SIGNED_FUNCTION(RegisterIoCallbacks, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t arg4,
                         uint32_t arg5) {
  // While a load is counted, the call is dropped without a report, so a running load never sees
  // its open, read or close routine change between two steps.
  if (Load32(base, tb::kLoadsInProgress) != 0) return;
  Store32(base, tb::kIoOpenWord, arg1);
  Store32(base, tb::kIoReadWord, arg2);
  Store32(base, tb::kIoDecompressWord, arg3);
  Store32(base, tb::kIoCloseWord, arg4);
  Store32(base, tb::kIoReadDecompressWord, arg5);
}

TB_GUEST_SIGNED_FUNCTION(SetResourceAllocCallbacks, uint32_t arg1, uint32_t arg2) {
  Store32(base, tb::kResourceAllocWord, arg1);
  Store32(base, tb::kResourceFreeWord, arg2);
}

TB_GUEST_SIGNED_FUNCTION(AllocThroughCallback, uint32_t, uint32_t arg2) {
  uint32_t alloc = Load32(base, tb::kResourceAllocWord);
  // With no routine registered the caller gets 0, the same value as a refused allocation. The
  // first argument is ignored and only the second reaches the routine.
  if (alloc == 0) {
    return 0;
  }
  return tb::CallRoutine(ctx, base, alloc, {arg2});
}
