// The sync state objects of a property: how its value stays in step between
// the consoles, and what each peer holds. Three families, each with a set-up
// (when the owner is built) and a switch (when ownership moves).
#include <cstring>

#include "game_pools/pools.h"
#include "net_transport/property_core.h"
#include "net_transport/property_sync.h"
#include "net_transport/property_walks.h"
#include "net_transport/sync_states.h"
#include "net_records/properties.h"

using namespace tb;

namespace {

// Builds, replaces and frees the state object a property points to, and implements the per-peer
// operations of the SyncToAll classes. The family and a flag choose the object: A gives to-all or
// owner, B to-one or from-each-peer, C to-each-peer or owner with another class word. A set-up
// puts the property at its default and attaches a state; a switch releases the old state, keeps
// the value and attaches a new one that may be announced or marked dirty. Release cancels queued
// values, takes the property off the dirty list and then frees the state, an order the teardown
// routines share.
enum Family { kFamilyA, kFamilyB, kFamilyC };

uint32_t seq_index(PPCContext& ctx, uint32_t arg2) { return arg2; }

uint8_t* values(uint8_t* base, uint32_t state) { return rex::GuestToHost(base, state + kSyncValues); }

// Writes the high byte first, the order guest memory uses, for fields that are plain byte arrays:
// 0x01020304 becomes 01 02 03 04.
void put_word(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v >> 24);
  at[1] = static_cast<uint8_t>(v >> 16);
  at[2] = static_cast<uint8_t>(v >> 8);
  at[3] = static_cast<uint8_t>(v);
}

// Zeroes what lies between the class word and the per-peer values, and leaves the values
// themselves for the caller to fill.
void clear_header(uint8_t* base, uint32_t state, uint32_t class_word) {
  std::memset(rex::GuestToHost(base, state + 4), 0, kSyncValues - 4);
  Store32(base, state, class_word);
}

// Reads the default's four value bytes as one word whatever the kind. A one-byte value sits in the
// top byte, so 0x05000000 stands for 5 and byte-sized users shift right by 24.
uint32_t default_word(uint8_t* base, uint32_t definition) {
  return Load32(base, definition + kDefinitionDefaultAt + kValueBytesAt);
}
uint32_t value_kind(uint8_t* base, uint32_t definition) {
  return View<PropertyDefinition>(base, definition).default_value.kind;
}

// One byte for each of 64 peers.
void fill_bytes(uint8_t* base, uint32_t state, uint32_t definition) {
  std::memset(values(base, state), static_cast<int>(default_word(base, definition) >> 24), 64);
}
void fill_words(uint8_t* base, uint32_t state, uint32_t definition) {
  const uint32_t v = default_word(base, definition);
  for (uint32_t i = 0; i < 64; ++i) put_word(values(base, state) + 4 * i, v);
}

uint32_t allocate(PPCContext& ctx, uint8_t* base, uint32_t size) {
  return slots::PoolAllocRaw.Call(ctx, base, size, static_cast<uint32_t>(0));
}

// The SyncToAll object of the definition's value kind, every peer at the
// default; 0 when it cannot be allocated.
uint32_t build_to_all(PPCContext& ctx, uint8_t* base, uint32_t definition) {
  const uint32_t kind = value_kind(base, definition);
  // The kind decides how much a peer's entry takes: a bit, a byte or a word. The size chosen here
  // must match the class initialised below, since the fill writes all 64 entries.
  const uint32_t size = kind == kValueBool ? kSyncToAllBoolSize
                        : kind == kValueInt8 || kind == kValueUInt8 ? kSyncToAllByteSize
                                                                    : kSyncToAllWordSize;
  const uint32_t s = allocate(ctx, base, size);
  if (s == 0) return 0;
  switch (kind) {
    case kValueBool:
      clear_header(base, s, kSyncToAllBoolClass);
      // 64 peers at one bit each make 8 bytes, so a true default is all ones and a false one all
      // zeros.
      std::memset(values(base, s), (default_word(base, definition) >> 24) != 0 ? 0xFF : 0x00, 8);
      break;
    case kValueInt8: CallGuest(ctx, base, slots::SyncToAllInt8Init, {s, definition}); break;
    case kValueUInt8: CallGuest(ctx, base, slots::SyncToAllUInt8Init, {s, definition}); break;
    default: CallGuest(ctx, base, slots::SyncToAllWordInit, {s, definition}); break;
  }
  return s;
}

// Serves families A and C, which differ only in the class word. It keeps no per-peer values, just
// the owner and a sequence.
uint32_t build_owner(PPCContext& ctx, uint8_t* base, uint32_t class_word, uint32_t owner) {
  const uint32_t s = allocate(ctx, base, sizeof(SyncOwnerState));
  if (s == 0) return 0;
  auto& o = View<SyncOwnerState>(base, s);
  o.class_word = class_word;
  o.owner = owner;
  o.sequence = 0;
  return s;
}

// The last sent value starts at the default, in line with a switch announcing only a value that
// differs from the default.
uint32_t build_to_one(PPCContext& ctx, uint8_t* base, uint32_t definition, uint32_t owner) {
  const uint32_t s = allocate(ctx, base, sizeof(SyncToOneState));
  if (s == 0) return 0;
  auto& o = View<SyncToOneState>(base, s);
  o.class_word = kSyncToOneClass;
  o.destination = owner;
  o.outstanding = 0;
  o.sequence = 0;
  put_word(o.sent, default_word(base, definition));
  return s;
}

// Peer index `own` holds `own_value`, every other one the default.
uint32_t build_from_each(PPCContext& ctx, uint8_t* base, uint32_t definition, uint32_t own, uint32_t own_value) {
  const uint32_t s = allocate(ctx, base, sizeof(SyncFromEachPeerState));
  if (s == 0) return 0;
  auto& e = View<SyncFromEachPeerState>(base, s);
  e.class_word = kSyncFromEachPeerClass;
  std::memset(e.sequence, 0, sizeof e.sequence);
  const uint32_t d = default_word(base, definition);
  // An own index of 64 or more matches no entry, so all 64 peers get the default.
  for (uint32_t i = 0; i < 64; ++i) put_word(e.values[i], i == own ? own_value : d);
  return s;
}

// A peer's value and held word start out equal with nothing outstanding. The own entry gets
// own_value in both, the others the default.
uint32_t build_to_each(PPCContext& ctx, uint8_t* base, uint32_t definition, uint32_t own, uint32_t own_value) {
  const uint32_t s = allocate(ctx, base, sizeof(SyncToEachPeerState));
  if (s == 0) return 0;
  auto& e = View<SyncToEachPeerState>(base, s);
  e.class_word = kSyncToEachPeerClass;
  std::memset(e.outstanding, 0, sizeof e.outstanding);
  std::memset(e.sequence, 0, sizeof e.sequence);
  const uint32_t d = default_word(base, definition);
  for (uint32_t i = 0; i < 64; ++i) {
    put_word(e.values[i], i == own ? own_value : d);
    put_word(e.held[i], i == own ? own_value : d);
  }
  e.default_word = d;
  return s;
}

// Copies the kind along with the bytes, since the kind tells how the four bytes are to be read.
void copy_default(uint8_t* base, uint32_t property) {
  auto& p = View<Property>(base, property);
  const uint32_t d = p.definition;
  p.value.kind = value_kind(base, d);
  put_word(p.value.bytes, default_word(base, d));
}

// Overwrites the state pointer without releasing what it held, so it is for a property that has no
// state yet; state_switch is the one that releases first. The value is put back to the default,
// which is why nothing is announced here.
void state_init(PPCContext& ctx, uint8_t* base, uint32_t arg1, uint8_t arg2, uint32_t arg3, Family family) {
  const uint32_t property = arg1, owner = arg3;
  const bool flag = arg2 != 0;
  auto& p = View<Property>(base, property);
  const uint32_t d = p.definition;
  copy_default(base, property);
  uint32_t s = 0;
  switch (family) {
    case kFamilyA: s = flag ? build_to_all(ctx, base, d) : build_owner(ctx, base, kSyncOwnerClass, owner); break;
    case kFamilyB: s = flag ? build_to_one(ctx, base, d, owner) : build_from_each(ctx, base, d, kPeerIndexLimit, 0); break;
    case kFamilyC:
      s = flag ? build_to_each(ctx, base, d, kPeerIndexLimit, 0) : build_owner(ctx, base, kSyncOwnerTableClass, owner);
      break;
  }
  // A failed allocation stores 0, which the cancel, free and forget routines take as having no
  // state.
  View<Property>(base, property).sync_state = s;
}

// A receiving or one-peer state starts out announcing a value that is not
// the default.
void announce_if_not_default(PPCContext& ctx, uint8_t* base, uint32_t property) {
  const uint32_t d = View<Property>(base, property).definition;
  // Compares the property's current value with the definition's default, so a state that starts at
  // the default causes no traffic from here.
  const uint32_t differs = slots::PropertyValueDiffers.Call(ctx, base, property + kPropertyValueAt,
                                                            d + kDefinitionDefaultAt);
  if (differs == 0) return;
  View<Property>(base, property).announce_pending = 1;
  slots::PropertyMarkDirty.Call(ctx, base, property);
}

// Unlike the set-up it leaves the property's value alone, so the new state has to take account of
// a value that may differ from the default.
void state_switch(PPCContext& ctx, uint8_t* base, uint32_t arg1, uint8_t arg2, uint32_t arg3, Family family) {
  const uint32_t property = arg1, owner = arg3;
  const bool flag = arg2 != 0;
  // Has to come first: it needs the old state to find the queued values, and it unlinks the
  // property from the dirty list, which would undo a mark made earlier.
  slots::PropertyStateRelease.Call(ctx, base, property);
  auto& p = View<Property>(base, property);
  const uint32_t d = p.definition;
  // The owner's record index picks the entry that already holds the current value; without an
  // owner the limit is passed as the index.
  const uint32_t k = owner != 0 ? static_cast<uint32_t>(Peer(base, owner).record_index.get()) : kPeerIndexLimit;
  const uint32_t current = Load32(base, property + kPropertyValueAt + kValueBytesAt);
  switch (family) {
    case kFamilyA:
      if (flag) {
        const uint32_t s = build_to_all(ctx, base, d);
        View<Property>(base, property).sync_state = s;
        // The object was built with every entry at the default, so the property's value is now
        // stored for the owner. With owner index 5, value 7 and default 0, entry 5 holds 7 and the
        // others 0. An index at the limit has no entry to write.
        if (s != 0 && k < kPeerIndexLimit) CallVirtual(ctx, base, s, kSyncStoreSlot, {k, property + 4});
        slots::PropertyMarkDirty.Call(ctx, base, property);
        return;
      }
      View<Property>(base, property).sync_state = build_owner(ctx, base, kSyncOwnerClass, owner);
      announce_if_not_default(ctx, base, property);
      return;
    case kFamilyB:
      if (flag) {
        View<Property>(base, property).sync_state = build_to_one(ctx, base, d, owner);
        announce_if_not_default(ctx, base, property);
        return;
      }
      // The one branch that neither announces nor marks the property dirty; the current value is
      // kept in the owner's entry.
      View<Property>(base, property).sync_state = build_from_each(ctx, base, d, k, current);
      return;
    case kFamilyC:
      if (flag) {
        // The current value goes into the owner's entry and the other peers start at the default,
        // so the property is marked dirty without a comparison.
        View<Property>(base, property).sync_state = build_to_each(ctx, base, d, k, current);
        slots::PropertyMarkDirty.Call(ctx, base, property);
        return;
      }
      View<Property>(base, property).sync_state = build_owner(ctx, base, kSyncOwnerTableClass, owner);
      announce_if_not_default(ctx, base, property);
      return;
  }
}

// Must run while the state is still attached, because the state's class tells where values may be
// queued: with each live peer for to-all and to-each-peer, or with the single destination for
// to-one. For the other classes it does nothing.
void cancel_queued(PPCContext& ctx, uint8_t* base, uint32_t property) {
  const uint32_t s = View<Property>(base, property).sync_state;
  if (s == 0) return;
  if (SyncStateAs(base, s, SyncKind::kToAll) || SyncStateAs(base, s, SyncKind::kToEachPeer)) {
    WalkLivePeers(ctx, base, 0, [&](uint32_t peer) {
      slots::PropertyQueuedValueCancel.Call(ctx, base, property, peer);
      return true;
    });
  } else if (SyncStateAs(base, s, SyncKind::kToOne)) {
    slots::PropertyQueuedValueCancelOne.Call(ctx, base, property);
  }
}

void free_state(PPCContext& ctx, uint8_t* base, uint32_t property) {
  auto& p = View<Property>(base, property);
  const uint32_t s = p.sync_state;
  if (s == 0) return;
  // The definition's mode chooses the routine that takes the memory back, so the definition must
  // still be readable here. A property without one counts as mode 0 and goes to GameFree.
  const uint32_t mode = p.definition != 0 ? View<PropertyDefinition>(base, p.definition).sync_mode.get() : 0;
  if (mode >= 1 && mode <= 3) slots::PoolFree.Call(ctx, base, s, static_cast<uint32_t>(0));
  else slots::GameFree.Call(ctx, base, s);
  // Clearing the pointer makes a second release harmless, as it then returns at the zero test.
  View<Property>(base, property).sync_state = 0;
}

// SyncToAll per-peer values, by class.
bool bool_value(uint8_t* base, uint32_t state, uint32_t i) { return PeerBit(values(base, state), i); }

}  // namespace

// The plain, Owned and Table entry points pass families A, B and C and are otherwise the same.
TB_GUEST_SIGNED_FUNCTION(PropertyStateInit, uint32_t arg1, uint8_t arg2,
                         uint32_t arg3) { state_init(ctx, base, arg1, arg2, arg3, kFamilyA); }
TB_GUEST_SIGNED_FUNCTION(PropertyStateInitOwned, uint32_t arg1, uint8_t arg2,
                         uint32_t arg3) { state_init(ctx, base, arg1, arg2, arg3, kFamilyB); }
TB_GUEST_SIGNED_FUNCTION(PropertyStateInitTable, uint32_t arg1, uint8_t arg2,
                         uint32_t arg3) { state_init(ctx, base, arg1, arg2, arg3, kFamilyC); }
TB_GUEST_SIGNED_FUNCTION(PropertyStateSwitch, uint32_t arg1, uint8_t arg2,
                         uint32_t arg3) { state_switch(ctx, base, arg1, arg2, arg3, kFamilyA); }
TB_GUEST_SIGNED_FUNCTION(PropertyStateSwitchOwned, uint32_t arg1, uint8_t arg2,
                         uint32_t arg3) { state_switch(ctx, base, arg1, arg2, arg3, kFamilyB); }
TB_GUEST_SIGNED_FUNCTION(PropertyStateSwitchTable, uint32_t arg1, uint8_t arg2,
                         uint32_t arg3) { state_switch(ctx, base, arg1, arg2, arg3, kFamilyC); }

// The object comes in r3 and the definition in r4. The signed and unsigned versions fill the same
// bytes and differ only in the class word, which selects the operations used later.
TB_GUEST_FUNCTION(SyncToAllInt8Init) {
  clear_header(base, ctx.r3.u32, kSyncToAllInt8Class);
  fill_bytes(base, ctx.r3.u32, ctx.r4.u32);
}
TB_GUEST_FUNCTION(SyncToAllUInt8Init) {
  clear_header(base, ctx.r3.u32, kSyncToAllUInt8Class);
  fill_bytes(base, ctx.r3.u32, ctx.r4.u32);
}
TB_GUEST_FUNCTION(SyncToAllWordInit) {
  clear_header(base, ctx.r3.u32, kSyncToAllWordClass);
  fill_words(base, ctx.r3.u32, ctx.r4.u32);
}

// Every per-peer operation below takes an index under 64; callers stop first.
TB_GUEST_SIGNED_FUNCTION(SyncToAllSeqGet, uint32_t arg1,
                         uint32_t arg2) { return View<SyncToAllState>(base, arg1).sequence[seq_index(ctx, arg2) & 63]; }
TB_GUEST_SIGNED_FUNCTION(SyncToAllSeqClear, uint32_t arg1,
                         uint32_t arg2) { View<SyncToAllState>(base, arg1).sequence[seq_index(ctx, arg2) & 63] = 0; }
TB_GUEST_SIGNED_FUNCTION(SyncToAllSeqBump, uint32_t arg1, uint32_t arg2) {
  uint8_t& s = View<SyncToAllState>(base, arg1).sequence[seq_index(ctx, arg2) & 63];
  // The counter is one byte wide, so it goes from 255 back to 0.
  s = static_cast<uint8_t>(s + 1);
}

// The Bool, Int8 and UInt8 stores go through the object's own set slot with the first value byte,
// whereas the word store writes the entry directly.
TB_GUEST_FUNCTION(SyncToAllBoolStore) {
  const uint32_t s = ctx.r3.u32, i = ctx.r4.u32, v = ctx.r5.u32;
  CallVirtual(ctx, base, s, kSyncBoolSetSlot, {i, View<PropertyValue>(base, v).bytes[0]});
}
TB_GUEST_FUNCTION(SyncToAllInt8Store) {
  const uint32_t s = ctx.r3.u32, i = ctx.r4.u32, v = ctx.r5.u32;
  CallVirtual(ctx, base, s, kSyncInt8SetSlot, {i, View<PropertyValue>(base, v).bytes[0]});
}
TB_GUEST_FUNCTION(SyncToAllUInt8Store) {
  const uint32_t s = ctx.r3.u32, i = ctx.r4.u32, v = ctx.r5.u32;
  CallVirtual(ctx, base, s, kSyncUInt8SetSlot, {i, View<PropertyValue>(base, v).bytes[0]});
}
// Copies four raw bytes, so it serves integers and floats alike.
TB_GUEST_SIGNED_FUNCTION(SyncToAllWordStore, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  const uint32_t s = arg1, i = arg2 & 63, v = arg3;
  Store32(base, s + kSyncValues + 4 * i, View<PropertyValue>(base, v).word);
}

// Any nonzero argument sets the peer's bit; the mask of 63 keeps the index within the 8 bytes of
// bits.
TB_GUEST_SIGNED_FUNCTION(SyncToAllBoolSet, uint32_t arg1, uint32_t arg2, uint8_t arg3) {
  SetPeerBit(values(base, arg1), arg2 & 63, arg3 != 0);
}
TB_GUEST_SIGNED_FUNCTION(SyncToAllByteSet, uint32_t arg1, uint32_t arg2,
                         uint8_t arg3) { values(base, arg1)[arg2 & 63] = arg3; }
TB_GUEST_SIGNED_FUNCTION(SyncToAllBoolGet, uint32_t arg1,
                         uint32_t arg2) { return bool_value(base, arg1, arg2 & 63) ? 1 : 0; }
TB_GUEST_FUNCTION(SyncToAllByteGet) { ctx.r3.u64 = values(base, ctx.r3.u32)[ctx.r4.u32 & 63]; }

TB_GUEST_FUNCTION(SyncToAllBoolEquals) {
  const uint32_t s = ctx.r3.u32, i = ctx.r4.u32, v = ctx.r5.u32;
  const uint8_t want = View<PropertyValue>(base, v).bytes[0];
  const uint32_t held = CallVirtual(ctx, base, s, kSyncBoolGetSlot, {i}) & 0xFF;
  ctx.r3.u64 = held == want ? 1 : 0;
}
// Both sides are narrowed to a signed byte before comparing, so 0xFF is -1 on either side.
TB_GUEST_FUNCTION(SyncToAllInt8Equals) {
  const uint32_t s = ctx.r3.u32, i = ctx.r4.u32, v = ctx.r5.u32;
  const auto want = static_cast<int8_t>(View<PropertyValue>(base, v).bytes[0]);
  const auto held = static_cast<int8_t>(CallVirtual(ctx, base, s, kSyncInt8GetSlot, {i}) & 0xFF);
  ctx.r3.u64 = held == want ? 1 : 0;
}
TB_GUEST_FUNCTION(SyncToAllUInt8Equals) {
  const uint32_t s = ctx.r3.u32, i = ctx.r4.u32, v = ctx.r5.u32;
  const uint8_t want = View<PropertyValue>(base, v).bytes[0];
  const auto held = static_cast<uint8_t>(CallVirtual(ctx, base, s, kSyncUInt8GetSlot, {i}));
  ctx.r3.u64 = held == want ? 1 : 0;
}
// Compares bits, not numbers: for floats 0.0 and -0.0 count as different, and a NaN equals itself
// when the bits match.
TB_GUEST_SIGNED_FUNCTION(SyncToAllWordEquals, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  const uint32_t s = arg1, i = arg2 & 63, v = arg3;
  return std::memcmp(values(base, s) + 4 * i, View<PropertyValue>(base, v).bytes, 4) == 0 ? 1 : 0;
}

// Marking stale stores something sure to differ from the given value, so that a later comparison
// with that value fails. For a bool that is the opposite.
TB_GUEST_FUNCTION(SyncToAllBoolMarkStale) {
  const uint32_t s = ctx.r3.u32, i = ctx.r4.u32, v = ctx.r5.u32;
  CallVirtual(ctx, base, s, kSyncBoolSetSlot, {i, View<PropertyValue>(base, v).bytes[0] == 0 ? 1u : 0u});
}
TB_GUEST_FUNCTION(SyncToAllInt8MarkStale) {
  const uint32_t s = ctx.r3.u32, i = ctx.r4.u32, v = ctx.r5.u32;
  // Adding one can never give the same byte back, and 255 wraps to 0: for a value of 7 the entry
  // becomes 8.
  CallVirtual(ctx, base, s, kSyncInt8SetSlot, {i, (View<PropertyValue>(base, v).bytes[0] + 1u) & 0xFF});
}
TB_GUEST_FUNCTION(SyncToAllUInt8MarkStale) {
  const uint32_t s = ctx.r3.u32, i = ctx.r4.u32, v = ctx.r5.u32;
  CallVirtual(ctx, base, s, kSyncUInt8SetSlot, {i, (View<PropertyValue>(base, v).bytes[0] + 1u) & 0xFF});
}
TB_GUEST_SIGNED_FUNCTION(SyncToAllWordMarkStale, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  const uint32_t s = arg1, i = arg2 & 63, v = arg3;
  // The same step on the raw word; for a float it changes the bit pattern, which is enough for the
  // bytewise comparison.
  Store32(base, s + kSyncValues + 4 * i, View<PropertyValue>(base, v).word + 1);
}
TB_GUEST_SIGNED_FUNCTION(SyncToAllWordSet, uint32_t arg1, uint32_t arg2,
                         uint32_t arg3) { Store32(base, arg1 + kSyncValues + 4 * (arg2 & 63), arg3); }
TB_GUEST_SIGNED_FUNCTION(SyncToAllWordGet, uint32_t arg1,
                         uint32_t arg2) { return Load32(base, arg1 + kSyncValues + 4 * (arg2 & 63)); }
// The argument arrives as a double and is narrowed to the 32-bit float the entry holds.
TB_GUEST_SIGNED_FUNCTION(SyncToAllWordSetFloat, uint32_t arg1, uint32_t arg2, double float1) {
  StoreF32(base, arg1 + kSyncValues + 4 * (arg2 & 63), static_cast<float>(float1));
}
TB_GUEST_SIGNED_FUNCTION(SyncToAllWordGetFloat, uint32_t arg1,
                         uint32_t arg2) { return LoadF32(base, arg1 + kSyncValues + 4 * (arg2 & 63)); }
// Touches only the first byte of the four-byte entry, the place where a one-byte value lies; the
// other three keep what they had.
TB_GUEST_SIGNED_FUNCTION(SyncToAllWordSetByte, uint32_t arg1, uint32_t arg2,
                         uint8_t arg3) { values(base, arg1)[4 * (arg2 & 63)] = arg3; }
TB_GUEST_FUNCTION(SyncToAllWordGetByte) { ctx.r3.u64 = values(base, ctx.r3.u32)[4 * (ctx.r4.u32 & 63)]; }

// Cancelling reads the state, so freeing comes last. The property itself stays and can be given a
// new state afterwards.
TB_GUEST_SIGNED_FUNCTION(PropertyStateRelease, uint32_t property) {
  cancel_queued(ctx, base, property);
  UnlinkDirty(base, property);
  free_state(ctx, base, property);
}

TB_GUEST_SIGNED_FUNCTION(PropertyDestroy, uint32_t property) {
  // The base class word is put in before the teardown, as a destructor does, so virtual calls on
  // the property from here on resolve to the base class.
  View<Property>(base, property).class_word = kPropertyBaseClass;
  cancel_queued(ctx, base, property);
  if (const uint32_t m = View<Property>(base, property).announcement; m != 0) {
    DestroyMessage(ctx, base, m);
    // Cleared once the message is destroyed, so the property keeps no address of a dead message.
    View<Property>(base, property).announcement = 0;
  }
  UnlinkDirty(base, property);
  free_state(ctx, base, property);
  View<Property>(base, property).value.class_word = kPropertyValueClass;
}

// Bit 0 of flags asks for the memory to be freed as well. The address is returned either way, and
// must not be read through when that bit was set.
TB_GUEST_SIGNED_FUNCTION(PropertyDelete, uint32_t property, uint32_t flags) {
  slots::PropertyDestroy.Call(ctx, base, property);
  if (flags & 1) slots::GameFree.Call(ctx, base, property);
  return property;
}

TB_GUEST_SIGNED_FUNCTION(PropertyForgetPeer, uint32_t property, uint32_t peer) {
  const uint32_t s = View<Property>(base, property).sync_state;
  if (s == 0) return;
  // These states serve many peers, so only the value queued for the departing one is cancelled and
  // the state stays in place.
  if (SyncStateAs(base, s, SyncKind::kToAll) || SyncStateAs(base, s, SyncKind::kToEachPeer)) {
    slots::PropertyQueuedValueCancel.Call(ctx, base, property, peer);
  } else if (const uint32_t o = SyncStateAs(base, s, SyncKind::kToOne)) {
    // The destination is the peer's record address. When it is the one leaving, the state has
    // nobody left to send to and is released whole; another peer's leaving changes nothing.
    if (View<SyncToOneState>(base, o).destination == peer) {
      slots::PropertyQueuedValueCancelOne.Call(ctx, base, property);
      slots::PropertyStateRelease.Call(ctx, base, property);
    }
  } else if (const uint32_t w = SyncStateAs(base, s, SyncKind::kFromOwner) | SyncStateAs(base, s, SyncKind::kFromOwnerAlt)) {
    // The same rule for the two owner classes: the state goes only when its owner is the peer
    // being forgotten. A from-each-peer state matches no branch and is left untouched.
    if (View<SyncOwnerState>(base, w).owner == peer) slots::PropertyStateRelease.Call(ctx, base, property);
  }
}
