// What a property's peers hold: the outstanding marks of values on their
// way, the value messages still queued, the held-value tests the lobby waits
// on, and the receiving side of values and announcements.
#include <cstring>

#include "net_transport/property_core.h"
#include "net_transport/property_sync.h"
#include "net_transport/property_walks.h"
#include "net_records/properties.h"
#include "net_transport/transport_state.h"
#include "rex/logging.h"

using namespace tb;

namespace {

// The state whose outstanding bits count: SyncToAll, else SyncToEachPeer.
uint8_t* outstanding_bits(uint8_t* base, uint32_t property) {
  if (const uint32_t a = PropertySyncAs(base, property, SyncKind::kToAll))
    return View<SyncToAllState>(base, a).outstanding;
  if (const uint32_t e = PropertySyncAs(base, property, SyncKind::kToEachPeer))
    return View<SyncToEachPeerState>(base, e).outstanding;
  // A property that syncs to one destination, or that is just received, has no bit table. Callers
  // take null as no peer being outstanding, and some use it to tell the one-destination case
  // apart.
  return nullptr;
}

// A peer of 0 comes back from PeerIndexOf as kPeerIndexLimit, so the range test answers false
// before PeerBit is reached.
bool peer_outstanding(uint8_t* base, uint32_t property, uint32_t peer) {
  const uint8_t* bits = outstanding_bits(base, property);
  const uint32_t i = PeerIndexOf(base, peer);
  return bits != nullptr && i < kPeerIndexLimit && PeerBit(bits, i);
}

// Answers the stored byte itself, or 0 without a one-destination state, so test it for non-zero
// and not for 1.
uint8_t one_outstanding(uint8_t* base, uint32_t property) {
  const uint32_t o = PropertySyncAs(base, property, SyncKind::kToOne);
  return o != 0 ? View<SyncToOneState>(base, o).outstanding : 0;
}

// The value message of the property queued on a connection, or 0.
uint32_t find_queued(PPCContext& ctx, uint8_t* base, uint32_t property, int32_t connection) {
  if (!ConnectionIndexValid(base, connection)) return 0;
  GuestFrame frame(ctx, 8);
  const uint32_t it = frame.locals();
  // The iterator has to live in guest memory because the queue routines take its guest address.
  // Its first word names the connection and its second starts at 0.
  Store32(base, it, static_cast<uint32_t>(connection));
  Store32(base, it + 4, 0);
  for (uint32_t m = slots::ConnectionQueueIterBegin.Call(ctx, base, it); m != 0;
       m = slots::QueueIterNext.Call(ctx, base, it)) {
    // The class id must match before the message is viewed as a PropertyValueMessage; in another
    // class the property field would be read from a different layout.
    if (CallMessageOp(ctx, base, m, kMessageOpClassId) == kPropertyValueClassId &&
        View<PropertyValueMessage>(base, m).property == property)
      return m;
  }
  return 0;
}

// Both peers need flag_a set unless the property's early field is non-zero. When own is 0, early
// alone can let the property through.
bool takes_part(uint8_t* base, uint32_t property, uint32_t peer, uint32_t own) {
  const bool both = Peer(base, peer).flag_a != 0 && own != 0 && Peer(base, own).flag_a != 0;
  return both || View<Property>(base, property).early != 0;
}

// Decides whether a peer already has the value meant for it. A local peer does at once; any other
// needs a valid index, no outstanding mark, and a recorded value equal to the wanted one. Sync
// kinds other than to-all and to-each-peer answer false.
bool holds_value(PPCContext& ctx, uint8_t* base, uint32_t property, uint32_t peer) {
  const uint32_t own = slots::NetSessionObjectGetAlias.Call(ctx, base);
  if (!takes_part(base, property, peer, own)) return false;
  const uint32_t i = PeerIndexOf(base, peer);
  if (const uint32_t a = PropertySyncAs(base, property, SyncKind::kToAll)) {
    if (Peer(base, peer).local != 0) return true;
    if (peer_outstanding(base, property, peer) || i >= kPeerIndexLimit) return false;
    return CallVirtual(ctx, base, a, kSyncEqualsSlot, {i, property + kPropertyValueAt}) != 0;
  }
  if (const uint32_t e = PropertySyncAs(base, property, SyncKind::kToEachPeer)) {
    if (Peer(base, peer).local != 0) return true;
    if (peer_outstanding(base, property, peer) || i >= kPeerIndexLimit) return false;
    // Each peer has its own wanted value here, so values[i] is compared with held[i] and the
    // property's shared value plays no part.
    const auto& s = View<SyncToEachPeerState>(base, e);
    return std::memcmp(s.values[i], s.held[i], 4) == 0;
  }
  return false;
}

// The sender is derived from the connection the message came in on. An invalid connection gives 0,
// which the receivers below turn into an ignored message.
uint32_t sender_of(PPCContext& ctx, uint8_t* base, uint32_t message) {
  const int32_t connection = View<NetMessage>(base, message).connection;
  if (!ConnectionIndexValid(base, connection)) return 0;
  return slots::SlotPeerGet.Call(ctx, base, static_cast<uint32_t>(connection));
}

// 1..127 ahead of the last accepted sequence: newer.
bool newer(uint8_t sequence, uint8_t last) {
  // The subtraction wraps in eight bits: with last 250 and sequence 3 the distance is 9, so 3 is
  // newer; with last 3 and sequence 250 it is 247, so 250 is old. A repeat gives 0 and is refused,
  // as is a distance of exactly 128.
  const uint8_t d = static_cast<uint8_t>(sequence - last);
  return d >= 1 && d <= 127;
}

// Whether a received value lies within its definition's limits. Owners may
// use a value as a table index, and the sender's setter is no guarantee.
bool within_limits(uint8_t* base, uint32_t definition, const PropertyValue& v) {
  if (definition == 0) return false;
  const uint8_t b = v.bytes[0];
  // Joins the bytes highest first, whatever the host's byte order: 00 00 01 2C becomes 300.
  const uint32_t w = (uint32_t{v.bytes[0]} << 24) | (uint32_t{v.bytes[1]} << 16) | (uint32_t{v.bytes[2]} << 8) | v.bytes[3];
  // The definition's first word identifies its class, which settles width and sign. The byte FF
  // counts as -1 under the signed class and as 255 under the unsigned one.
  switch (Load32(base, definition)) {
    case kInt8DefinitionClass: {
      const auto& d = View<ByteDefinition>(base, definition);
      return static_cast<int8_t>(b) >= static_cast<int8_t>(d.minimum) && static_cast<int8_t>(b) <= static_cast<int8_t>(d.maximum);
    }
    case kUInt8DefinitionClass: {
      const auto& d = View<ByteDefinition>(base, definition);
      return b >= d.minimum && b <= d.maximum;
    }
    case kInt32DefinitionClass: {
      const auto& d = View<WordDefinition>(base, definition);
      return static_cast<int32_t>(w) >= static_cast<int32_t>(d.minimum.get()) &&
             static_cast<int32_t>(w) <= static_cast<int32_t>(d.maximum.get());
    }
    case kUInt32DefinitionClass: {
      const auto& d = View<WordDefinition>(base, definition);
      return w >= d.minimum && w <= d.maximum;
    }
    // Definitions of other classes have no range tested here, so their values pass.
    default: return true;
  }
}

// True means the value was counted as a drop and logged, and the caller must return without
// storing it.
bool drop_out_of_limits(uint8_t* base, uint32_t property, const PropertyValue& v) {
  if (within_limits(base, View<Property>(base, property).definition, v)) return false;
  ++PropertyDrops().out_of_limits;
  rex::GetLogger("net")->debug("A property value outside its limits was dropped");
  return true;
}

// Answers 1 when the message is finished with, applied or dropped, and 0 only while the property
// is suspended. The suspension test comes before the limit check and before the sequence is
// stored, so the same message still counts as newer when it is offered again.
uint32_t receive_value(PPCContext& ctx, uint8_t* base, uint32_t property, uint32_t message) {
  auto& m = View<PropertyValueMessage>(base, message);
  uint32_t owner_state = PropertySyncAs(base, property, SyncKind::kFromOwner);
  // The first state found wins: owner, then per peer, then the alternate owner form, which shares
  // the owner branch. Leaving this at 0 once an owner state is found keeps the two branches apart.
  const uint32_t each = owner_state ? 0 : PropertySyncAs(base, property, SyncKind::kFromEachPeer);
  if (!owner_state && !each) owner_state = PropertySyncAs(base, property, SyncKind::kFromOwnerAlt);
  if (owner_state) {
    auto& o = View<SyncOwnerState>(base, owner_state);
    const uint32_t sender = sender_of(ctx, base, message);
    // Only the recorded owner may change the value. A sender of 0 is tested separately so that it
    // cannot match an owner field that is also 0.
    if (sender == 0 || sender != o.owner) return 1;
    if (!newer(m.sequence, o.sequence)) return 1;
    if (View<Property>(base, property).suspended != 0) return 0;
    if (drop_out_of_limits(base, property, m.value)) return 1;
    o.sequence = m.sequence;
    auto& p = View<Property>(base, property);
    p.value.kind = m.value.kind;
    std::memcpy(p.value.bytes, m.value.bytes, 4);
    // Runs after sequence, kind and bytes are stored, so the called routine sees the new value.
    CallVirtual(ctx, base, property, kPropertyReceivedSlot);
    return 1;
  }
  if (each) {
    const uint32_t i = PeerIndexOf(base, sender_of(ctx, base, message));
    if (i >= kPeerIndexLimit) return 1;
    auto& f = View<SyncFromEachPeerState>(base, each);
    if (!newer(m.sequence, f.sequence[i])) return 1;
    if (View<Property>(base, property).suspended != 0) return 0;
    if (drop_out_of_limits(base, property, m.value)) return 1;
    // Each peer has its own sequence, so one sender's numbering cannot make another's messages
    // look old. The value goes into the peer's table entry and the property's own value stays as
    // it was.
    f.sequence[i] = m.sequence;
    std::memcpy(f.values[i], m.value.bytes, 4);
    CallVirtual(ctx, base, property, kPropertyPeerReceivedSlot);
  }
  return 1;
}

// Sets the sender's entry directly, with no sequence or suspension test. Nothing happens while the
// pending byte is 0, when the sender has no valid index, or when the value breaks its limits.
// Owner-received properties have no branch here.
void receive_announcement(PPCContext& ctx, uint8_t* base, uint32_t property, uint32_t message) {
  if (Load8(base, kLobbyHandlersPending) == 0) return;
  const uint32_t i = PeerIndexOf(base, sender_of(ctx, base, message));
  if (i >= kPeerIndexLimit) return;
  const auto& m = View<PropertyAnnounceMessage>(base, message);
  if (drop_out_of_limits(base, property, m.value)) return;
  if (const uint32_t a = PropertySyncAs(base, property, SyncKind::kToAll)) {
    // The store must precede the comparison, which then shows whether the announced value matches
    // the current one. If a peer announces 2 while the property is 5, the property is marked
    // dirty.
    CallVirtual(ctx, base, a, kSyncStoreSlot, {i, message + kMessageValueAt});
    if (CallVirtual(ctx, base, a, kSyncEqualsSlot, {i, property + kPropertyValueAt}) == 0)
      slots::PropertyMarkDirty.Call(ctx, base, property);
  } else if (const uint32_t f = PropertySyncAs(base, property, SyncKind::kFromEachPeer)) {
    std::memcpy(View<SyncFromEachPeerState>(base, f).values[i], m.value.bytes, 4);
  } else if (const uint32_t e = PropertySyncAs(base, property, SyncKind::kToEachPeer)) {
    // Writing both tables makes held and wanted agree, so holds_value sees no difference for this
    // peer. Updating held alone could leave an older wanted value standing against it.
    auto& s = View<SyncToEachPeerState>(base, e);
    std::memcpy(s.held[i], m.value.bytes, 4);
    std::memcpy(s.values[i], m.value.bytes, 4);
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PropertyPeerOutstandingTest, uint32_t arg1,
                         uint32_t arg2) { return peer_outstanding(base, arg1, arg2) ? 1 : 0; }

// Takes a peer index, unlike PropertyPeerOutstandingTest, which takes a peer record. An index out
// of range is ignored.
TB_GUEST_SIGNED_FUNCTION(PropertyPeerOutstandingSet, uint32_t arg1, uint32_t i, uint8_t arg3) {
  uint8_t* bits = outstanding_bits(base, arg1);
  if (bits != nullptr && i < kPeerIndexLimit) SetPeerBit(bits, i, arg3 != 0);
}

TB_GUEST_SIGNED_FUNCTION(PropertyOneOutstandingTest, uint32_t arg1) { return one_outstanding(base, arg1); }

TB_GUEST_SIGNED_FUNCTION(PropertyOneOutstandingSet, uint32_t arg1, uint8_t arg2) {
  if (const uint32_t o = PropertySyncAs(base, arg1, SyncKind::kToOne)) View<SyncToOneState>(base, o).outstanding = arg2;
}

// With a bit table, one mark in any of its eight bytes is enough and the answer is 0 or 1.
// Otherwise the one-destination byte is returned as stored.
TB_GUEST_SIGNED_FUNCTION(PropertyAnyOutstandingTest, uint32_t property) {
  if (const uint8_t* bits = outstanding_bits(base, property)) {
    uint8_t any = 0;
    for (int b = 0; b < 8; ++b) any |= bits[b];
    return any != 0 ? 1 : 0;
  }
  return one_outstanding(base, property);
}

TB_GUEST_SIGNED_FUNCTION(PropertyOutstandingClear, uint32_t property, uint32_t message) {
  const auto& m = View<PropertyValueMessage>(base, message);
  if (outstanding_bits(base, property) != nullptr) {
    // The peer index comes from the message, not from its connection. The signed cast makes
    // 0xFFFFFFFF read as -1, so a message without a peer index clears no bit.
    if (m.header.connection != -1 && static_cast<int32_t>(m.peer_index.get()) >= 0)
      slots::PropertyPeerOutstandingSet.Call(ctx, base, property, static_cast<uint32_t>(m.peer_index), uint8_t{0});
  } else if (PropertySyncAs(base, property, SyncKind::kToOne)) {
    slots::PropertyOneOutstandingSet.Call(ctx, base, property, uint8_t{0});
  }
}

// Testing the mark first means the queue is walked only for a peer with a value on its way. It
// also stops a peer of 0 before its connection is read.
TB_GUEST_SIGNED_FUNCTION(PropertyQueuedValueFind, uint32_t property, uint32_t peer) {
  return outstanding_bits(base, property) != nullptr && peer_outstanding(base, property, peer)
             ? find_queued(ctx, base, property, Peer(base, peer).connection)
             : 0;
}

TB_GUEST_SIGNED_FUNCTION(PropertyQueuedValueFindOne, uint32_t property) {
  const uint32_t o = PropertySyncAs(base, property, SyncKind::kToOne);
  uint32_t found = 0;
  if (o != 0 && one_outstanding(base, property) != 0) {
    // The destination can be 0 even while the mark is set, so it is tested before its connection
    // is read.
    const uint32_t d = View<SyncToOneState>(base, o).destination;
    if (d != 0) found = find_queued(ctx, base, property, Peer(base, d).connection);
  }
  return found;
}

TB_GUEST_SIGNED_FUNCTION(PropertyQueuedValueCancel, uint32_t property, uint32_t peer) {
  if (outstanding_bits(base, property) == nullptr) return;
  const uint32_t m = slots::PropertyQueuedValueFind.Call(ctx, base, property, peer);
  if (m != 0) DestroyMessage(ctx, base, m);
}

TB_GUEST_SIGNED_FUNCTION(PropertyQueuedValueCancelOne, uint32_t property) {
  if (!PropertySyncAs(base, property, SyncKind::kToOne)) return;
  const uint32_t m = slots::PropertyQueuedValueFindOne.Call(ctx, base, property);
  if (m != 0) DestroyMessage(ctx, base, m);
}

TB_GUEST_SIGNED_FUNCTION(PropertyPeerHoldsValue, uint32_t property,
                         uint32_t peer) { return holds_value(ctx, base, property, peer) ? 1 : 0; }

// A local destination counts as synced at once; any other needs a clear mark and sent bytes equal
// to the property's current four. No destination gives 0. A property received from each peer has
// nothing to send and answers 1.
TB_GUEST_SIGNED_FUNCTION(PropertyOneSyncedTest, uint32_t property) {
  uint32_t result = 0;
  if (const uint32_t o = PropertySyncAs(base, property, SyncKind::kToOne)) {
    const auto& s = View<SyncToOneState>(base, o);
    const uint32_t d = s.destination;
    const uint32_t own = slots::NetSessionObjectGetAlias.Call(ctx, base);
    if (d != 0 && takes_part(base, property, d, own)) {
      if (Peer(base, d).local != 0) result = 1;
      else if (s.outstanding == 0) result = std::memcmp(s.sent, View<Property>(base, property).value.bytes, 4) == 0;
    }
  } else if (PropertySyncAs(base, property, SyncKind::kFromEachPeer)) {
    result = 1;
  }
  return result;
}

TB_GUEST_SIGNED_FUNCTION(AllPeersSyncedTest, uint32_t property) {
  bool all = true;
  // Each call overwrites all, so the result relies on the walk ending when the callback answers
  // false. If the callback never runs, the answer stays true.
  WalkLivePeers(ctx, base, 0, [&](uint32_t peer) { return all = holds_value(ctx, base, property, peer); });
  return all ? 1u : 0u;
}

TB_GUEST_SIGNED_FUNCTION(AllPeersPropertyTest, uint32_t property) {
  bool all = true;
  WalkLivePeers(ctx, base, 0, [&](uint32_t peer) {
    // Peers without flag_a, and those whose exempt property reads non-zero, are passed over:
    // answering true continues the walk and leaves all unchanged.
    if (Peer(base, peer).flag_a == 0) return true;
    if (CallVirtual(ctx, base, peer + kPeerExemptProperty, kPropertyValueSlot) != 0) return true;
    return all = holds_value(ctx, base, property, peer);
  });
  return all ? 1u : 0u;
}

TB_GUEST_SIGNED_FUNCTION(PropertyReceiveValue, uint32_t property,
                         uint32_t message) { return receive_value(ctx, base, property, message); }

// Answers 1 on every path, even when the announcement was ignored, so it never asks for the
// message to be offered again.
TB_GUEST_SIGNED_FUNCTION(PropertyReceiveAnnouncement, uint32_t arg1, uint32_t arg2) {
  receive_announcement(ctx, base, arg1, arg2);
  return 1;
}

// Returns a peer index to the definition's default value, with its sequence and outstanding mark
// cleared where the state has them. This keeps a record that is used again from inheriting what
// the previous peer held or sent.
TB_GUEST_FUNCTION(PropertyPeerReset) {
  const uint32_t property = ctx.r3.u32, peer = ctx.r4.u32;
  const uint32_t i = PeerIndexOf(base, peer);
  if (i >= kPeerIndexLimit) return;
  const uint32_t d = View<Property>(base, property).definition;
  const uint32_t fallback = d + kDefinitionDefaultAt;
  const uint32_t fallback_word = View<PropertyValue>(base, fallback).word;
  if (const uint32_t a = PropertySyncAs(base, property, SyncKind::kToAll)) {
    CallVirtual(ctx, base, a, kSyncSeqClearSlot, {i});
    CallVirtual(ctx, base, a, kSyncStoreSlot, {i, fallback});
    SetPeerBit(View<SyncToAllState>(base, a).outstanding, i, false);
    // The peer is now recorded as holding the default. If the current value differs, the property
    // must be marked dirty for that difference to be dealt with.
    if (slots::PropertyValueDiffers.Call(ctx, base, property + kPropertyValueAt, fallback) == 1)
      slots::PropertyMarkDirty.Call(ctx, base, property);
  } else if (const uint32_t f = PropertySyncAs(base, property, SyncKind::kFromEachPeer)) {
    auto& s = View<SyncFromEachPeerState>(base, f);
    // After this, newer accepts sequences 1 to 127 from the peer; 0 itself would count as a
    // repeat.
    s.sequence[i] = 0;
    Store32(base, f + kEachPeerValuesAt + 4 * i, fallback_word);
  } else if (const uint32_t e = PropertySyncAs(base, property, SyncKind::kToEachPeer)) {
    auto& s = View<SyncToEachPeerState>(base, e);
    // Wanted and held both take the default, so they compare equal and the property is not marked
    // dirty.
    Store32(base, e + kToEachValuesAt + 4 * i, fallback_word);
    Store32(base, e + kToEachHeldAt + 4 * i, fallback_word);
    s.sequence[i] = 0;
    SetPeerBit(s.outstanding, i, false);
  }
}

TB_GUEST_FUNCTION(LobbyHandlerApplyValue) {
  const uint32_t handler = ctx.r3.u32, message = ctx.r4.u32;
  // The handler looks the property up by the owner data inside the message and the definition it
  // names. When none is found the message is answered with 1, finished, so it is not kept waiting
  // for a property.
  const uint32_t property = CallVirtual(ctx, base, handler, kHandlerFindSlot,
                                        {message + kMessageOwnerAt,
                                         View<PropertyValueMessage>(base, message).definition});
  ctx.r3.u64 = property == 0 ? 1 : slots::PropertyReceiveValue.Call(ctx, base, property, message);
}

// Opens the gate that receive_announcement tests: while this byte is 0, announcements are ignored.
TB_GUEST_SIGNED_FUNCTION(LobbyHandlersPendingSet) { Store8(base, kLobbyHandlersPending, 1); }
TB_GUEST_SIGNED_FUNCTION(LobbyHandlersPendingGet) { return Load8(base, kLobbyHandlersPending); }

TB_GUEST_SIGNED_FUNCTION(LobbyHandlersPrepare) {
  // A domain without a handler has 0 in its table entry and is skipped.
  for (uint32_t d = 0; d < kLobbyDomains; ++d)
    if (const uint32_t h = Load32(base, kLobbyHandlerTable + 4 * d)) CallVirtual(ctx, base, h, kHandlerPrepareSlot);
}

TB_GUEST_SIGNED_FUNCTION(LobbyHandlerBaseInit, uint32_t arg1) { Store32(base, arg1, kLobbyHandlerBaseClass); }
