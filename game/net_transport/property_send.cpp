// The per-frame property send: for each peer the send step serves, the dirty
// list is walked, announcements go to owners and values to peers that lack
// them, and properties whose work is done leave the list.
#include <cstring>

#include "net_transport/property_core.h"
#include "net_transport/property_messages.h"
#include "net_transport/property_send.h"
#include "net_transport/property_sync.h"
#include "net_transport/property_walks.h"
#include "net_records/properties.h"
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"

using namespace tb;

namespace {

// Walks the dirty list once for the peer it is given and brings that peer up to date on each
// property. PropertySyncToPeer checks connection, scope and readiness, handles a pending
// announcement, then picks one of three senders by sync kind. A sender compares the current value
// with the queued message, or with what was last sent if none is queued, and on a difference
// queues a new message under the next sequence number. A property stays on the list until its
// announcement, its outstanding messages and its sync state are all settled.
void queue(PPCContext& ctx, uint8_t* base, uint32_t m, int32_t connection) {
  slots::NetMessageSetDelivery.Call(ctx, base, m, static_cast<int32_t>(kPropertyResendMs),
                                    static_cast<int32_t>(0xFFFFFFFF));
  slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(connection));
}

// Gives the one peer at the other end of a from-owner or to-one property. The to-all and to-each
// kinds have no single owner and give 0, which makes announce do nothing for them.
uint32_t owner_peer(uint8_t* base, uint32_t property) {
  if (const uint32_t o = PropertySyncAs(base, property, SyncKind::kFromOwner)) return View<SyncOwnerState>(base, o).owner;
  if (const uint32_t o = PropertySyncAs(base, property, SyncKind::kToOne)) return View<SyncToOneState>(base, o).destination;
  if (const uint32_t o = PropertySyncAs(base, property, SyncKind::kFromOwnerAlt)) return View<SyncOwnerState>(base, o).owner;
  return 0;
}

void announce(PPCContext& ctx, uint8_t* base, uint32_t property, uint32_t peer, bool in_scope) {
  auto& p = View<Property>(base, property);
  // Leaving scope cancels the announcement altogether: the pending flag is dropped along with any
  // message already made.
  if (!in_scope) {
    p.announce_pending = 0;
    if (const uint32_t m = p.announcement) {
      DestroyMessage(ctx, base, m);
      View<Property>(base, property).announcement = 0;
    }
    return;
  }
  // One announcement at a time. PropertyAnnounceMessageDelete clears this field when the message
  // goes away.
  if (p.announcement != 0) return;
  const uint32_t owner = owner_peer(base, property);
  if (owner == 0 || owner != peer) return;
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, uint32_t{sizeof(PropertyAnnounceMessage)});
  // announce_pending is still set, so the property stays on the dirty list and a later tick tries
  // again.
  if (m == 0) return;
  slots::PropertyAnnounceMessageInit.Call(ctx, base, m, property, property + kPropertyValueAt);
  queue(ctx, base, m, Peer(base, peer).connection);
  View<Property>(base, property).announcement = m;
}

// Compares the four raw bytes whatever the value's kind, so it tests for identical bits rather
// than numeric equality.
bool same_word(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 4) == 0; }

uint32_t new_value_message(PPCContext& ctx, uint8_t* base) {
  return slots::AllocFromPoolZero.Call(ctx, base, uint32_t{sizeof(PropertyValueMessage)});
}

// A queued message still carrying the current value: nothing to do. One
// with an older value is replaced.
bool keep_queued(PPCContext& ctx, uint8_t* base, uint32_t m, uint32_t property) {
  // Compares against the property's shared value, so it suits only the to-all and to-one kinds;
  // send_to_each makes its own comparison with the peer's value.
  if (slots::PropertyValueDiffers.Call(ctx, base, m + kMessageValueAt, property + kPropertyValueAt) == 0)
    return true;
  DestroyMessage(ctx, base, m);
  return false;
}

void send_to_all(PPCContext& ctx, uint8_t* base, uint32_t property, uint32_t peer, uint32_t a) {
  const uint32_t i = PeerIndexOf(base, peer);
  // The index picks an entry in per-peer arrays, so a peer without a usable one is skipped.
  if (i >= kPeerIndexLimit) return;
  const uint32_t value = property + kPropertyValueAt;
  // A queued message decides alone; the stored copy is consulted only when none is queued. If 5 is
  // queued and the value becomes 7, the message with 5 is destroyed and 7 goes out under the next
  // number.
  if (const uint32_t m = slots::PropertyQueuedValueFind.Call(ctx, base, property, peer)) {
    if (keep_queued(ctx, base, m, property)) return;
  } else if (CallVirtual(ctx, base, a, kSyncEqualsSlot, {i, value}) != 0) {
    return;
  }
  CallVirtual(ctx, base, a, kSyncSeqBumpSlot, {i});
  const uint32_t m = new_value_message(ctx, base);
  if (m == 0) {
    // Undone, so the next frame tries again with the same number.
    uint8_t& s = View<SyncToAllState>(base, a).sequence[i];
    // The cast makes the undo exact across the wrap: a bump from 255 gives 0, and 0 - 1 stores 255
    // again.
    s = static_cast<uint8_t>(s - 1);
    return;
  }
  const uint32_t sequence = CallVirtual(ctx, base, a, kSyncSeqGetSlot, {i}) & 0xFF;
  slots::PropertyValueMessageInit.Call(ctx, base, m, property, value, static_cast<uint8_t>(sequence), i);
  queue(ctx, base, m, Peer(base, peer).connection);
  // The mark keeps finished from dropping the property while the message is in flight. It is set
  // after any replaced message was destroyed, because PropertyValueMessageDestroy clears
  // outstanding marks.
  slots::PropertyPeerOutstandingSet.Call(ctx, base, property, i, uint8_t{1});
  // The value is recorded when it is queued, not when it arrives, so the next tick sees no
  // difference and does not send it twice.
  CallVirtual(ctx, base, a, kSyncStoreSlot, {i, value});
}

void send_to_one(PPCContext& ctx, uint8_t* base, uint32_t property, uint32_t peer, uint32_t o) {
  // The tick runs for each peer served, but this kind has a single destination, so for the others
  // there is nothing to do.
  if (View<SyncToOneState>(base, o).destination != peer) return;
  if (const uint32_t m = slots::PropertyQueuedValueFindOne.Call(ctx, base, property)) {
    if (keep_queued(ctx, base, m, property)) return;
  } else if (same_word(View<Property>(base, property).value.bytes, View<SyncToOneState>(base, o).sent)) {
    return;
  }
  auto& s = View<SyncToOneState>(base, o);
  // Counted up before the allocation, so a failure has to take it back; otherwise each failed try
  // would use up a number.
  s.sequence = static_cast<uint8_t>(s.sequence + 1);
  const uint32_t m = new_value_message(ctx, base);
  if (m == 0) {
    View<SyncToOneState>(base, o).sequence = static_cast<uint8_t>(View<SyncToOneState>(base, o).sequence - 1);
    return;
  }
  slots::PropertyValueMessageInit.Call(ctx, base, m, property, property + kPropertyValueAt,
                                       View<SyncToOneState>(base, o).sequence, static_cast<uint32_t>(Peer(base, peer).record_index.get()));
  queue(ctx, base, m, Peer(base, peer).connection);
  slots::PropertyOneOutstandingSet.Call(ctx, base, property, uint8_t{1});
  std::memcpy(View<SyncToOneState>(base, o).sent, View<Property>(base, property).value.bytes, 4);
}

void send_to_each(PPCContext& ctx, uint8_t* base, uint32_t property, uint32_t peer, uint32_t e) {
  const uint32_t i = PeerIndexOf(base, peer);
  if (i >= kPeerIndexLimit) return;
  if (const uint32_t m = slots::PropertyQueuedValueFind.Call(ctx, base, property, peer)) {
    // This kind holds a separate value for each peer, so the queued message is compared with
    // values[i] rather than the property's own value.
    if (same_word(View<PropertyValueMessage>(base, m).value.bytes, View<SyncToEachPeerState>(base, e).values[i])) return;
    DestroyMessage(ctx, base, m);
  } else if (same_word(View<SyncToEachPeerState>(base, e).held[i], View<SyncToEachPeerState>(base, e).values[i])) {
    return;
  }
  uint8_t& sequence = View<SyncToEachPeerState>(base, e).sequence[i];
  sequence = static_cast<uint8_t>(sequence + 1);
  const uint32_t m = new_value_message(ctx, base);
  if (m == 0) {
    uint8_t& s = View<SyncToEachPeerState>(base, e).sequence[i];
    s = static_cast<uint8_t>(s - 1);
    return;
  }
  // values[i] is four bare bytes, so the raw form is used and the kind is borrowed from the
  // property. For peer index 3 the bytes start 12 past kToEachValuesAt.
  slots::PropertyValueMessageInitRaw.Call(ctx, base, m, property,
                                          static_cast<uint32_t>(View<Property>(base, property).value.kind),
                                          e + kToEachValuesAt + 4 * i, View<SyncToEachPeerState>(base, e).sequence[i], i);
  queue(ctx, base, m, Peer(base, peer).connection);
  slots::PropertyPeerOutstandingSet.Call(ctx, base, property, i, uint8_t{1});
  auto& s = View<SyncToEachPeerState>(base, e);
  std::memcpy(s.held[i], s.values[i], 4);
}

bool finished(PPCContext& ctx, uint8_t* base, uint32_t property) {
  // Unfinished work is tested first. A property without sync state, or of a from-owner kind, has
  // no values to send from here, so it is done as soon as nothing is pending or outstanding.
  if (View<Property>(base, property).announce_pending != 0) return false;
  if (slots::PropertyAnyOutstandingTest.Call(ctx, base, property) != 0) return false;
  if (View<Property>(base, property).sync_state == 0) return true;
  if (PropertySyncAs(base, property, SyncKind::kToAll) || PropertySyncAs(base, property, SyncKind::kToEachPeer))
    return slots::AllPeersSyncedTest.Call(ctx, base, property) != 0;
  if (PropertySyncAs(base, property, SyncKind::kToOne))
    return slots::PropertyOneSyncedTest.Call(ctx, base, property) != 0;
  return true;
}

}  // namespace

TB_GUEST_FUNCTION(PropertySyncToPeer) {
  const uint32_t property = ctx.r3.u32, peer = ctx.r4.u32;
  // A peer without a connection has nowhere to be sent to.
  if (!ConnectionIndexValid(base, Peer(base, peer).connection)) return;
  const uint32_t scope = View<Property>(base, property).scope;
  // Only the low byte of the scope test's result carries the answer, so the upper bits are masked
  // off.
  const bool in_scope = CallVirtual(ctx, base, scope, kScopeTestSlot, {property, peer}) & 0xFF;
  // Runs before the scope and suspended checks below, because announce must also see a peer that
  // is out of scope to cancel its message, and a suspended property may still announce.
  if (Load8(base, kLobbyHandlersPending) != 0 && View<Property>(base, property).announce_pending != 0)
    announce(ctx, base, property, peer, in_scope);
  const auto& p = View<Property>(base, property);
  if (!in_scope || p.suspended != 0) return;
  // Values normally wait until both this console's session object and the peer have flag_a set; a
  // property with early set skips that wait.
  if (p.early == 0) {
    const uint32_t own = slots::NetSessionObjectGetAlias.Call(ctx, base);
    if (own == 0 || Peer(base, own).flag_a == 0 || Peer(base, peer).flag_a == 0) return;
  }
  if (const uint32_t a = PropertySyncAs(base, property, SyncKind::kToAll)) send_to_all(ctx, base, property, peer, a);
  else if (const uint32_t o = PropertySyncAs(base, property, SyncKind::kToOne)) send_to_one(ctx, base, property, peer, o);
  else if (const uint32_t e = PropertySyncAs(base, property, SyncKind::kToEachPeer)) send_to_each(ctx, base, property, peer, e);
}

TB_GUEST_SIGNED_FUNCTION(LobbyPropertyTick, uint32_t peer) {
  for (uint32_t property = Load32(base, kPropertyDirtyHead); property != 0;) {
    // Read before any work, since unlinking the property would otherwise lose the way to the rest
    // of the list.
    const uint32_t next = View<Property>(base, property).dirty_next;
    CallGuest(ctx, base, slots::PropertySyncToPeer, {property, peer});
    // The test covers all peers, not just this one, so a to-all property is not dropped after the
    // first peer is served while others still lack the value.
    if (finished(ctx, base, property)) UnlinkDirty(base, property);
    property = next;
  }
}
