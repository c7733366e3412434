// Definition blocks (one per owner kind) and the owners' property lists,
// with the walks the lobby handlers run over every list of their domain.
#include "game_pools/pools.h"
#include "net_transport/property_lists.h"
#include "net_transport/property_sync.h"
#include "net_transport/property_walks.h"
#include "net_transport/sync_states.h"
#include "net_records/properties.h"

using namespace tb;

namespace {

// Keeps two kinds of table in step: a block is a growing array of definitions, and a list bound to
// it holds one property address per definition, at the same index. PropertyListInit sizes the
// list's array from the block's count at that moment, while later bounds checks use the block's
// current count, so definitions must be appended before a list is initialised on the block. The
// walks visit the filled entries and pass each property on to the routine that does the work.
uint32_t byte_size(uint32_t words) { return words > 0x3FFFFFFF ? 0xFFFFFFFF : 4 * words; }

// Block 0 counts as empty, so a list with no block, as PropertyListBaseInit and PropertyListClear
// leave it, can be walked without effect.
uint32_t block_count(uint8_t* base, uint32_t block) { return block != 0 ? View<PropertyBlock>(base, block).count.get() : 0; }

// Entry i of a list, 0 past the block's count or when the list has no array.
uint32_t list_entry(uint8_t* base, uint32_t list, uint32_t i) {
  const auto& l = View<PropertyList>(base, list);
  if (l.array == 0 || i >= block_count(base, l.block)) return 0;
  return Load32(base, l.array + 4 * i);
}

// op(property) for every property of the list, the count read once and
// each index checked against the block's current count.
template <typename F>
void each_property(uint8_t* base, uint32_t list, F&& op) {
  // Zero entries are skipped. Since list_entry looks up the array and the block again each time,
  // an op that empties the list midway only makes the remaining indices yield 0.
  const uint32_t n = block_count(base, View<PropertyList>(base, list).block);
  for (uint32_t i = 0; i < n; ++i)
    if (const uint32_t p = list_entry(base, list, i)) op(i, p);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PropertyBlockInit, uint32_t b_address, uint32_t arg2, uint32_t arg3) {
  auto& b = View<PropertyBlock>(base, b_address);
  b.class_word = kPropertyBlockClass;
  b.domain = arg2;
  b.second = arg3;
  b.count = 0;
  b.capacity = 0;
  b.buffer = 0;
}

TB_GUEST_SIGNED_FUNCTION(PropertyBlockDestroy, uint32_t block) {
  View<PropertyBlock>(base, block).class_word = kPropertyBlockClass;
  // The buffer is zeroed after it is freed, so destroying the block again does not free it twice.
  // The definitions it pointed to are left alone.
  if (const uint32_t buffer = View<PropertyBlock>(base, block).buffer) {
    slots::GameFree.Call(ctx, base, buffer);
    View<PropertyBlock>(base, block).buffer = 0;
  }
}

TB_GUEST_SIGNED_FUNCTION(PropertyBlockDelete, uint32_t block, uint32_t flags) {
  slots::PropertyBlockDestroy.Call(ctx, base, block);
  // Bit 0 of flags asks for the block's own memory to be freed too. The address is returned either
  // way, so with the bit set it is no longer usable.
  if (flags & 1) slots::GameFree.Call(ctx, base, block);
  return block;
}

TB_GUEST_SIGNED_FUNCTION(PropertyBlockAppend, uint32_t block, uint32_t definition) {
  const uint32_t count = View<PropertyBlock>(base, block).count, capacity = View<PropertyBlock>(base, block).capacity;
  if (count >= capacity) {
    // Grows by a quarter plus 8, so capacity runs 0, 8, 18, 30; the constant is what gets an empty
    // block started.
    const uint32_t grown = capacity + capacity / 4 + 8;
    // byte_size saturates because 0x40000000 words times 4 would wrap to 0 bytes, and the copy
    // below would then run past a tiny buffer.
    const uint32_t buffer = slots::PoolAlloc.Call(ctx, base, byte_size(grown), static_cast<uint32_t>(0));
    // A block that cannot grow stays as it was: the definition is not appended.
    if (buffer == 0) return;
    auto& b = View<PropertyBlock>(base, block);
    const uint32_t old = b.buffer;
    // Entries past the old capacity are zeroed, and the old buffer is freed only once it has been
    // copied.
    for (uint32_t i = 0; i < grown; ++i) Store32(base, buffer + 4 * i, i < capacity && old != 0 ? Load32(base, old + 4 * i) : 0);
    if (old != 0) slots::GameFree.Call(ctx, base, old);
    View<PropertyBlock>(base, block).buffer = buffer;
    View<PropertyBlock>(base, block).capacity = grown;
  }
  auto& b = View<PropertyBlock>(base, block);
  b.count = count + 1;
  Store32(base, b.buffer + 4 * count, definition);
  auto& d = View<PropertyDefinition>(base, definition);
  // The definition remembers the slot it was just given, which is also where each list on this
  // block keeps the matching property.
  d.index = static_cast<int32_t>(count);
  d.domain = b.domain;
}

TB_GUEST_SIGNED_FUNCTION(PropertyBlockGet, uint32_t b_address, uint32_t i) {
  const auto& b = View<PropertyBlock>(base, b_address);
  return i < b.count && b.buffer != 0 ? Load32(base, b.buffer + 4 * i) : 0;
}

TB_GUEST_SIGNED_FUNCTION(PropertyListInit, uint32_t list, uint32_t block, uint32_t arg3) {
  auto& l = View<PropertyList>(base, list);
  l.block = block;
  l.context = arg3;
  const uint32_t n = block_count(base, block);
  const uint32_t array = slots::PoolAlloc.Call(ctx, base, byte_size(n), static_cast<uint32_t>(0));
  View<PropertyList>(base, list).array = array;
  // Entries are zeroed before the create slot runs, so whatever it leaves unfilled reads as 0. If
  // the allocation failed, array is 0 and later gets and sets do nothing.
  if (array != 0)
    for (uint32_t i = 0; i < n; ++i) Store32(base, array + 4 * i, 0);
  CallVirtual(ctx, base, list, kListCreateSlot);
}

TB_GUEST_SIGNED_FUNCTION(PropertyListGet, uint32_t arg1, uint32_t arg2) { return list_entry(base, arg1, arg2); }

TB_GUEST_SIGNED_FUNCTION(PropertyListSet, uint32_t list, uint32_t property, uint32_t i) {
  const auto& l = View<PropertyList>(base, list);
  // An index past the block's count, or a list without an array, drops the store silently.
  if (l.array != 0 && i < block_count(base, l.block)) Store32(base, l.array + 4 * i, property);
}

TB_GUEST_SIGNED_FUNCTION(PropertyListResetAll, uint32_t list, uint32_t peer) {
  each_property(base, list, [&](uint32_t, uint32_t p) { CallGuest(ctx, base, slots::PropertyPeerReset, {p, peer}); });
}

TB_GUEST_SIGNED_FUNCTION(NoneFlaggedTest, uint32_t list) {
  uint32_t none = 1;
  // Starts from 1, so an empty list answers that nothing is pending.
  each_property(base, list, [&](uint32_t, uint32_t p) {
    if (View<Property>(base, p).announce_pending != 0) none = 0;
  });
  return none;
}

TB_GUEST_SIGNED_FUNCTION(PropertyListDiscardPending, uint32_t list) {
  each_property(base, list, [&](uint32_t, uint32_t p) {
    if (const uint32_t m = View<Property>(base, p).announcement) DestroyMessage(ctx, base, m);
    View<Property>(base, p).announcement = 0;
    View<Property>(base, p).announce_pending = 0;
  });
}

TB_GUEST_SIGNED_FUNCTION(PropertyListReleaseAll, uint32_t list) {
  each_property(base, list, [&](uint32_t i, uint32_t p) {
    slots::PropertyStateRelease.Call(ctx, base, p);
    // Each entry is zeroed once its property is released, so later walks skip it. The array itself
    // stays allocated, which PropertyListRebuild relies on when it fills it again.
    Store32(base, View<PropertyList>(base, list).array + 4 * i, 0);
  });
}

TB_GUEST_SIGNED_FUNCTION(PropertyListRebuild, uint32_t list) {
  slots::PropertyListReleaseAll.Call(ctx, base, list);
  CallVirtual(ctx, base, list, kListCreateSlot);
}

TB_GUEST_SIGNED_FUNCTION(PropertyListForgetPeer, uint32_t list, uint32_t peer) {
  each_property(base, list, [&](uint32_t, uint32_t p) { slots::PropertyForgetPeer.Call(ctx, base, p, peer); });
}

TB_GUEST_SIGNED_FUNCTION(PropertyListBaseInit, uint32_t l_address) {
  auto& l = View<PropertyList>(base, l_address);
  l.class_word = kPropertyListBaseClass;
  l.block = 0;
  l.context = 0;
  l.array = 0;
}

TB_GUEST_SIGNED_FUNCTION(PropertyListBaseDestroy, uint32_t list) {
  View<PropertyList>(base, list).class_word = kPropertyListBaseClass;
  // Frees only the array. The properties in it are not released here; PropertyListReleaseAll does
  // that and has to run while the array still exists.
  if (const uint32_t array = View<PropertyList>(base, list).array) {
    slots::GameFree.Call(ctx, base, array);
    View<PropertyList>(base, list).array = 0;
  }
}

TB_GUEST_SIGNED_FUNCTION(IndexArrayDelete, uint32_t list, uint32_t flags) {
  slots::PropertyListBaseDestroy.Call(ctx, base, list);
  if (flags & 1) slots::GameFree.Call(ctx, base, list);
  return list;
}

TB_GUEST_SIGNED_FUNCTION(PropertyListClear, uint32_t list) {
  if (const uint32_t array = View<PropertyList>(base, list).array) slots::GameFree.Call(ctx, base, array);
  auto& l = View<PropertyList>(base, list);
  l.array = 0;
  l.block = 0;
  l.context = 0;
}
