// The property record, its typed setters and getters, the dirty list and
// the value comparison.
#include <bit>

#include "net_transport/property_core.h"
#include "net_records/properties.h"
#include "net_records/peer_table.h"
#include "net_records/peer_slots.h"

using namespace tb;

namespace tb {

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// counts live in host memory, not in the guest's.
PropertyDropCounts& PropertyDrops() {
  static PropertyDropCounts counts;
  return counts;
}

}  // namespace tb

namespace {

// This console's own peer index, 64 or more when it has none.
uint32_t local_index(PPCContext& ctx, uint8_t* base) {
  const uint32_t own = slots::NetSessionObjectGetAlias.Call(ctx, base);
  // Having no own peer gives the limit itself, so a caller's single test against the limit covers
  // this case too. A negative index would also fail that test once cast to unsigned.
  return own != 0 ? static_cast<uint32_t>(Peer(base, own).record_index.get()) : kPeerIndexLimit;
}

// Where a set stores: the property's own value while it is owned here, the
// local peer's slot where each peer owns one, else nowhere.
uint8_t* set_target(PPCContext& ctx, uint8_t* base, uint32_t property) {
  // Both sending states that share one value write the property itself. A property that sends a
  // separate value to each peer yields null here and is set through set_for_peer instead.
  auto& p = View<Property>(base, property);
  if (PropertySyncAs(base, property, SyncKind::kToAll) || PropertySyncAs(base, property, SyncKind::kToOne))
    return p.value.bytes;
  if (const uint32_t e = PropertySyncAs(base, property, SyncKind::kFromEachPeer)) {
    const uint32_t i = local_index(ctx, base);
    if (i >= kPeerIndexLimit) return nullptr;
    return View<SyncFromEachPeerState>(base, e).values[i];
  }
  return nullptr;
}

// Common end of the plain setters. An equal value returns early, so repeated sets neither call the
// change handler nor queue the property. A property this console may not set is left alone without
// an error.
void store_if_changed(PPCContext& ctx, uint8_t* base, uint32_t property, uint32_t v, bool word) {
  uint8_t* target = set_target(ctx, base, property);
  if (target == nullptr) return;
  if (word) {
    // Words are kept big-endian byte by byte, whatever the host's order: 0x12345678 is stored as
    // 12 34 56 78.
    const uint32_t stored = (uint32_t{target[0]} << 24) | (uint32_t{target[1]} << 16) | (uint32_t{target[2]} << 8) | target[3];
    if (stored == v) return;
    target[0] = static_cast<uint8_t>(v >> 24);
    target[1] = static_cast<uint8_t>(v >> 16);
    target[2] = static_cast<uint8_t>(v >> 8);
    target[3] = static_cast<uint8_t>(v);
  } else {
    if (target[0] == static_cast<uint8_t>(v)) return;
    target[0] = static_cast<uint8_t>(v);
  }
  // The value is stored before this call so that the handler finds the new one.
  CallVirtual(ctx, base, property, kPropertyChangedSlot);
  slots::PropertyMarkDirty.Call(ctx, base, property);
}

// The definition holds the limits. Byte and word definitions are two layouts over the same
// address, so the caller must pick the one that fits the property's type.
const ByteDefinition* byte_definition(uint8_t* base, uint32_t property) {
  const uint32_t d = View<Property>(base, property).definition;
  return d != 0 ? &View<ByteDefinition>(base, d) : nullptr;
}
const WordDefinition* word_definition(uint8_t* base, uint32_t property) {
  const uint32_t d = View<Property>(base, property).definition;
  return d != 0 ? &View<WordDefinition>(base, d) : nullptr;
}

// Both value and limits are compared as signed bytes: 0xFE is -2 and passes limits of -5 to 5,
// though unsigned it would be 254. A property without a definition accepts nothing.
bool int8_in_limits(uint8_t* base, uint32_t property, uint32_t v) {
  const ByteDefinition* d = byte_definition(base, property);
  const auto s = static_cast<int8_t>(v);
  return d && s >= static_cast<int8_t>(d->minimum) && s <= static_cast<int8_t>(d->maximum);
}

uint32_t slot_word(const uint8_t* s) {
  return (uint32_t{s[0]} << 24) | (uint32_t{s[1]} << 16) | (uint32_t{s[2]} << 8) | s[3];
}

// The slot held for peer index i where the state keeps one per peer.
const uint8_t* peer_slot(uint8_t* base, uint32_t property, uint32_t i) {
  // The arrays have one entry per peer index, so the bound must come before either lookup. Null
  // also means that the property keeps no per-peer values, and get_value_for_peer then falls back
  // to the shared one.
  if (i >= kPeerIndexLimit) return nullptr;
  if (const uint32_t e = PropertySyncAs(base, property, SyncKind::kFromEachPeer))
    return View<SyncFromEachPeerState>(base, e).values[i];
  if (const uint32_t e = PropertySyncAs(base, property, SyncKind::kToEachPeer))
    return View<SyncToEachPeerState>(base, e).values[i];
  return nullptr;
}

bool per_peer_state(uint8_t* base, uint32_t property) {
  return PropertySyncAs(base, property, SyncKind::kFromEachPeer) || PropertySyncAs(base, property, SyncKind::kToEachPeer);
}

// With per-peer values there is no single answer in the record, so the property's own virtual
// getter is asked for this console's entry. Its result is returned as it comes; the word flag
// matters only for the shared value.
uint32_t get_value(PPCContext& ctx, uint8_t* base, uint32_t property, bool word) {
  if (per_peer_state(base, property)) {
    const uint32_t own = slots::NetSessionObjectGetAlias.Call(ctx, base);
    return CallVirtual(ctx, base, property, kPropertyValueForPeerSlot, {own});
  }
  const uint8_t* v = View<Property>(base, property).value.bytes;
  return word ? slot_word(v) : v[0];
}

uint32_t get_value_for_peer(uint8_t* base, uint32_t property, uint32_t peer, bool word) {
  const uint32_t i = static_cast<uint32_t>(Peer(base, peer).record_index.get());
  const uint8_t* v = peer_slot(base, property, i);
  if (v == nullptr) v = View<Property>(base, property).value.bytes;
  return word ? slot_word(v) : v[0];
}

// Works only on properties that send each peer its own value; others are left unchanged. One byte
// of the slot is compared and written, so this does not serve word values.
void set_for_peer(PPCContext& ctx, uint8_t* base, uint32_t property, uint32_t v, uint32_t peer) {
  const uint32_t e = PropertySyncAs(base, property, SyncKind::kToEachPeer);
  if (e == 0) return;
  const uint32_t i = static_cast<uint32_t>(Peer(base, peer).record_index.get());
  if (i >= kPeerIndexLimit) return;
  uint8_t& slot = View<SyncToEachPeerState>(base, e).values[i][0];
  if (slot == static_cast<uint8_t>(v)) return;
  slot = static_cast<uint8_t>(v);
  // The peer-specific handler gets the peer whose entry changed, where store_if_changed calls the
  // general one.
  CallVirtual(ctx, base, property, kPropertyPeerChangedSlot, {peer});
  slots::PropertyMarkDirty.Call(ctx, base, property);
}

}  // namespace

// Brings a record to its unlinked state. Zero links mean "not on the dirty list", so a record
// still on that list must not be initialised again: its neighbours would keep pointing at it. With
// no definition, the setters that check limits refuse every value until PropertyLinkInit supplies
// one.
TB_GUEST_SIGNED_FUNCTION(PropertyRecordInit, uint32_t p_address, uint32_t kind) {
  auto& p = View<Property>(base, p_address);
  p.class_word = kPropertyBaseClass;
  p.value.class_word = kPropertyValueClass;
  p.value.kind = kind;
  p.owner_ref = 0;
  p.definition = 0;
  p.scope = 0;
  p.sync_state = 0;
  p.early = p.suspended = p.spare34 = p.announce_pending = 0;
  p.announcement = 0;
  p.dirty_next = 0;
  p.dirty_previous = 0;
  p.spare48 = 0;
}

// Must follow PropertyRecordInit, which would zero the scope, definition and owner again. The
// value, sync state and dirty links stay as they are.
TB_GUEST_SIGNED_FUNCTION(PropertyLinkInit, uint32_t p_address, uint32_t scope, uint32_t definition, uint32_t owner_ref) {
  auto& p = View<Property>(base, p_address);
  p.scope = scope;
  p.definition = definition;
  p.owner_ref = owner_ref;
  p.early = 0;
  p.suspended = 0;
  p.announce_pending = 0;
}

// Needs no definition, as there are no limits to check. The low byte is stored as given, not
// reduced to 0 or 1: 2 stays 2, and 0x100 becomes 0.
TB_GUEST_SIGNED_FUNCTION(PropertySetBool, uint32_t property, uint32_t value) {
  store_if_changed(ctx, base, property, value & 0xFF, false);
}

TB_GUEST_SIGNED_FUNCTION(PropertySetInt8, uint32_t property, uint32_t value) {
  const uint32_t v = value & 0xFF;
  if (!int8_in_limits(base, property, v)) return;
  store_if_changed(ctx, base, property, v, false);
}

// The same byte is judged unsigned here: 200 is within limits of 0 to 250, while PropertySetInt8
// would see it as -56.
TB_GUEST_SIGNED_FUNCTION(PropertySetUInt8, uint32_t property, uint32_t value) {
  const uint32_t v = value & 0xFF;
  const ByteDefinition* d = byte_definition(base, property);
  if (!d || v < d->minimum || v > d->maximum) return;
  store_if_changed(ctx, base, property, v, false);
}

// The limits are stored as unsigned words and must be read back as signed; a minimum of 0xFFFFFFFF
// is -1 here. An out-of-range value is dropped, not clamped.
TB_GUEST_SIGNED_FUNCTION(PropertySetInt32, uint32_t property, int32_t v) {
  const WordDefinition* d = word_definition(base, property);
  if (!d || v < static_cast<int32_t>(d->minimum.get()) || v > static_cast<int32_t>(d->maximum.get())) return;
  store_if_changed(ctx, base, property, static_cast<uint32_t>(v), true);
}

TB_GUEST_SIGNED_FUNCTION(PropertySetUInt32, uint32_t property, uint32_t v) {
  const WordDefinition* d = word_definition(base, property);
  if (!d || v < d->minimum || v > d->maximum) return;
  store_if_changed(ctx, base, property, v, true);
}

// No limits are checked on this path; PropertySetInt8ForPeer adds the check before the same store.
TB_GUEST_SIGNED_FUNCTION(PropertySetByteForPeer, uint32_t property, uint32_t value, uint32_t peer) {
  set_for_peer(ctx, base, property, value, peer);
}

TB_GUEST_SIGNED_FUNCTION(PropertySetInt8ForPeer, uint32_t property, uint32_t value, uint32_t peer) {
  const uint32_t v = value & 0xFF;
  if (!int8_in_limits(base, property, v)) return;
  set_for_peer(ctx, base, property, v, peer);
}

// A shared byte comes back zero-extended, so a stored int8 of -2 reads as 254 and the caller must
// restore the sign.
TB_GUEST_SIGNED_FUNCTION(PropertyGetByte, uint32_t property) { return get_value(ctx, base, property, false); }
TB_GUEST_SIGNED_FUNCTION(PropertyGetWord, uint32_t property) { return get_value(ctx, base, property, true); }
// For a property without per-peer values, or a peer with no valid index, this gives the shared
// value.
TB_GUEST_SIGNED_FUNCTION(PropertyGetByteForPeer, uint32_t property, uint32_t peer) {
  return get_value_for_peer(base, property, peer, false);
}
TB_GUEST_SIGNED_FUNCTION(PropertyGetWordForPeer, uint32_t property, uint32_t peer) {
  return get_value_for_peer(base, property, peer, true);
}

// For a value sent to all peers, the sync state tracks what each peer holds, which can differ from
// the current value. The virtual call is made on that state, not on the property.
TB_GUEST_SIGNED_FUNCTION(PropertyPeerHeldByte, uint32_t property, uint32_t peer) {
  const uint32_t i = static_cast<uint32_t>(Peer(base, peer).record_index.get());
  const uint32_t a = PropertySyncAs(base, property, SyncKind::kToAll);
  // A peer without an index has no entry; it is taken to hold the own value.
  if (a != 0 && i < kPeerIndexLimit) return CallVirtual(ctx, base, a, kSyncUInt8GetSlot, {i});
  return View<Property>(base, property).value.bytes[0];
}

TB_GUEST_SIGNED_FUNCTION(PropertyMarkDirty, uint32_t property) {
  auto& p = View<Property>(base, property);
  const uint32_t head = Load32(base, kPropertyDirtyHead);
  // A property alone on the list has both links zero, so the comparison with the head is what
  // recognises it. Marking A, then B, gives B, A; marking A again stops at its previous link. Code
  // that unlinks a property must zero both links, or it could not be queued again.
  if (p.dirty_next != 0 || p.dirty_previous != 0 || head == property) return;
  p.dirty_next = head;
  if (head != 0) View<Property>(base, head).dirty_previous = property;
  Store32(base, kPropertyDirtyHead, property);
}

TB_GUEST_SIGNED_FUNCTION(PropertyValueDiffers, uint32_t a_address, uint32_t b_address) {
  const auto& a = View<PropertyValue>(base, a_address);
  const auto& b = View<PropertyValue>(base, b_address);
  const uint32_t kind = a.kind;
  // Different kinds count as different, and so do kinds from kValueNone up, even when a value is
  // compared with itself.
  uint32_t differs = 1;
  if (kind == b.kind && kind < kValueNone) {
    switch (kind) {
      case kValueBool:
      case kValueInt8:
      case kValueUInt8: differs = a.bytes[0] != b.bytes[0]; break;
      case kValueFloat: {
        const double x = std::bit_cast<float>(slot_word(a.bytes)), y = std::bit_cast<float>(slot_word(b.bytes));
        // Floats are compared as numbers, not as bits: 0.0 and -0.0 are equal although their words
        // differ, and a NaN differs from everything, itself included.
        differs = !(x == y);
        break;
      }
      default: differs = slot_word(a.bytes) != slot_word(b.bytes); break;
    }
  }
  return differs;
}
