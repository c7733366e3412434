// The ordered stream's base class, its history and copies, the order and
// generation tests, and the replication switch.
#include "net_replication/ordered_messages.h"

#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "net_replication/net_replication.h"
#include "net_records/ordered_queue.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"
#include "net_transport/property_core.h"
#include "net_transport/property_sync.h"
#include "net_records/net_object_records.h"

using namespace tb;

namespace {

// OrderedMessage starts with the NetMessage header, so one guest address serves both views: the
// header's list links and connection are read through NetMessage, the number and chain links
// through here.
OrderedMessage& ordered(uint8_t* base, uint32_t m) { return View<OrderedMessage>(base, m); }
MessageList& history(uint8_t* base) { return View<MessageList>(base, kOrderHistory); }

uint32_t lobby_manager(uint8_t* base) { return Load32(base, kLobbyManagerInstance); }
// Only the low byte of the guest's result is tested, as the bool it returns need not fill the
// whole register.
bool property_true(PPCContext& ctx, uint8_t* base, uint32_t property) {
  return (CallVirtual(ctx, base, property, kPropertyValueSlot) & 0xFF) != 0;
}

// The stream may stop only once no master has a live copy.
bool copies_alive(uint8_t* base) {
  // The walk covers the masters in the history, not the copies. A master's next_copy falls to 0
  // when its last copy is destructed, since OrderedMessageDestruct joins the neighbours; that is
  // what makes this turn false.
  for (uint32_t m = history(base).first; m != 0; m = View<NetMessage>(base, m).next)
    if (ordered(base, m).next_copy != 0 || ordered(base, m).previous_copy != 0) return true;
  return false;
}

// Two tests in turn: the all-peers test on the wanted property, then the running property as held
// for each peer, which must equal `running`. No manager gives 0. If every peer is skipped, nothing
// disagrees and the answer is 1.
uint32_t agreement(PPCContext& ctx, uint8_t* base, bool running) {
  const uint32_t manager = lobby_manager(base);
  if (manager == 0) return 0;
  if (slots::AllPeersPropertyTest.Call(ctx, base, manager + kReplicationWantedProperty) == 0) return 0;
  bool agreed = true;
  ForEachLivePeer(ctx, base, 0, [&](uint32_t peer) {
    // This return leaves only the lambda. After the first disagreement the walk still visits the
    // remaining peers, but asks them nothing.
    if (!agreed || Peer(base, peer).flag_a == 0) return;
    if (property_true(ctx, base, peer + kPeerExemptProperty)) return;
    const bool on = (CallVirtual(ctx, base, manager + kReplicationRunningProperty, kPropertyValueForPeerSlot, {peer}) &
                     0xFF) != 0;
    if (on != running) agreed = false;
  });
  return agreed ? 1 : 0;
}

}  // namespace

namespace tb {

void NetRefClear(uint8_t* base, uint32_t ref) {
  auto& r = View<NetRef>(base, ref);
  r.kind = 0;
  r.handle_class = kPropertyValueClass;
  // The index for "no object" is a word in guest memory, not a constant here, so a test for an
  // empty reference has to compare with that same word.
  r.index = Load32(base, kInvalidIdWord);
  r.target = 0;
  r.last = -1;
}

void NetRefToObject(PPCContext& ctx, uint8_t* base, uint32_t ref, uint32_t object) {
  // The object's first word is the address of its function table, with four bytes to a slot; the
  // type comes from calling that slot, so it follows the object's actual class.
  const uint32_t type = CallGuestAddress(ctx, base, Load32(base, Load32(base, object) + 4 * kNetObjectSlotGetType), {object});
  auto& r = View<NetRef>(base, ref);
  r.kind = type;
  r.handle_class = kPropertyValueClass;
  r.index = View<NetRef>(base, object + netobject::kSelf).index;
  r.target = 0;
  r.last = -1;
}

// handle_class is left as it was, so a destination that has never been set up needs it written
// separately, as NetRefCopySelf does.
void NetRefCopy(uint8_t* base, uint32_t to, uint32_t from) {
  const NetRef& f = View<NetRef>(base, from);
  auto& t = View<NetRef>(base, to);
  t.kind = f.kind.get();
  t.index = f.index.get();
  t.target = f.target.get();
  t.last = f.last.get();
}

void NetRefCopySelf(uint8_t* base, uint32_t ref, uint32_t object) {
  View<NetRef>(base, ref).handle_class = kPropertyValueClass;
  NetRefCopy(base, ref, object + netobject::kSelf);
}

}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(OrderedMessageConstruct, uint32_t m) {
  MessageHeaderDefaults(base, m, Load32(base, SharedWorldClassWordAt(kClassOrderedBase)));
  // This value lies outside 0..1023 and so cannot be mistaken for a real number.
  // OrderHistoryAppend replaces it on a master, OrderedCopyFrom or OrderNumberRead on other
  // messages.
  ordered(base, m).order_number = 0xFFFFFFFFu;
  ordered(base, m).next_copy = 0;
  ordered(base, m).previous_copy = 0;
}

// Takes the message out of the middle or either end of its chain. With master M, then B, then A,
// destructing B leaves M.next_copy = A and A.previous_copy = M. The base release comes last, after
// the links have been used.
TB_GUEST_SIGNED_FUNCTION(OrderedMessageDestruct, uint32_t m) {
  auto& o = ordered(base, m);
  // From here on the message counts as the plain ordered base, so an operation called through its
  // class word no longer reaches a derived class.
  o.header.class_word = Load32(base, SharedWorldClassWordAt(kClassOrderedBase));
  const uint32_t next = o.next_copy, previous = o.previous_copy;
  if (next != 0) ordered(base, next).previous_copy = previous;
  if (previous != 0) ordered(base, previous).next_copy = next;
  o.next_copy = 0;
  o.previous_copy = 0;
  slots::NetMessageRelease.Call(ctx, base, m);
}

TB_GUEST_SIGNED_FUNCTION(OrderedMessageDestroy, uint32_t m, uint32_t flags) {
  slots::OrderedMessageDestruct.Call(ctx, base, m);
  if (flags & 1) slots::PoolFreeDefault.Call(ctx, base, m);
}

TB_GUEST_SIGNED_FUNCTION(OrderNumberWrite, uint32_t arg1, uint32_t arg2) {
  // The mask keeps the value within the ten bits written. A message not yet numbered would go out
  // as 1023, so a master must pass through OrderHistoryAppend before its copies are made.
  slots::BitStreamWrite.Call(ctx, base, arg2, ordered(base, arg1).order_number & (kOrderNumbers - 1), kOrderNumberBits);
}

TB_GUEST_SIGNED_FUNCTION(OrderNumberRead, uint32_t m, uint32_t arg2) {
  ordered(base, m).order_number = slots::BitStreamRead.Call(ctx, base, arg2, kOrderNumberBits);
}

// Copies take over the master's number instead of drawing their own, so one change has the same
// place in the order at every peer.
TB_GUEST_SIGNED_FUNCTION(OrderedCopyFrom, uint32_t arg1,
                         uint32_t arg2) { ordered(base, arg1).order_number = ordered(base, arg2).order_number.get(); }

// Evicts at most one old master, links the new one at the tail and gives it the next number.
// Appending at the tail keeps `first` the oldest, which the eviction relies on.
TB_GUEST_SIGNED_FUNCTION(OrderHistoryAppend, uint32_t m) {
  auto& count = View<be<int32_t>>(base, kOrderHistoryCount);
  // The test comes before the append, so the history settles at 513: with a count of 512 nothing
  // goes and it becomes 513; with 513 one is evicted and the append brings it back to 513.
  if (count > kOrderHistoryKeep) {
    const uint32_t oldest = history(base).first;
    count = count - 1;
    if (oldest != 0) {
      // Removal must precede destruction, because the list's links are stored in the message
      // itself.
      slots::OrderedQueueRemove.Call(ctx, base, kOrderHistory, oldest);
      DestroyMessage(ctx, base, oldest);
    }
  }
  auto& h = history(base);
  auto& n = View<NetMessage>(base, m);
  n.previous = h.last.get();
  n.next = 0;
  if (h.last != 0)
    View<NetMessage>(base, h.last).next = m;
  else
    h.first = m;
  h.last = m;
  h.count = h.count + 1;
  ordered(base, m).order_number = Load32(base, kOrderNext);
  n.list = kOrderHistory;
  // The counter wraps from 1023 to 0, matching the ten bits on the wire and the modulo in
  // OrderCheck and OrderAdvance.
  Store32(base, kOrderNext, (Load32(base, kOrderNext) + 1) % kOrderNumbers);
  count = count + 1;
}

// Makes a message of the master's own class through its class id, fills it by the copy operation
// and inserts it directly behind the master. The newest copy therefore stands first: with M, A in
// the chain, cloning M gives M, B, A.
TB_GUEST_FUNCTION(OrderedMessageClone) {
  const uint32_t master = ctx.r3.u32;
  const uint32_t id = CallMessageOp(ctx, base, master, kMessageOpClassId);
  const uint32_t copy = slots::NetHandlerCall.Call(ctx, base, id);
  if (copy != 0) {
    CallMessageOp(ctx, base, copy, kMessageOpCopyFrom, {master});
    auto& c = ordered(base, copy);
    auto& m = ordered(base, master);
    // The master's old next_copy has to be read before it is overwritten below, or the earlier
    // copies would drop out of the chain.
    c.next_copy = m.next_copy.get();
    if (c.next_copy != 0) ordered(base, c.next_copy).previous_copy = copy;
    c.previous_copy = master;
    m.next_copy = copy;
  }
  ctx.r3.u64 = copy;
}

TB_GUEST_FUNCTION(OrderedSendToPeers) {
  const uint32_t master = ctx.r3.u32;
  ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
    // Either flag is enough. A peer with neither gets no copy.
    if (PeerReplicationReady(base, peer) == 0 && PeerHistorySynced(base, peer) == 0) return;
    const uint32_t copy = CallGuest(ctx, base, slots::OrderedMessageClone, {master});
    if (copy == 0) return;
    slots::NetMessageSetDelivery.Call(ctx, base, copy, 300, static_cast<int32_t>(-1));
    slots::NetMessageQueue.Call(ctx, base, copy, static_cast<uint32_t>(Peer(base, peer).connection.get()));
  });
}

TB_GUEST_SIGNED_FUNCTION(OrderCheck, uint32_t m) {
  const uint32_t own = slots::NetSessionObjectGet.Call(ctx, base);
  // Until this console's own session object is ready, everything is reported as early, so messages
  // are held and not dropped.
  if (own == 0 || PeerReplicationReady(base, own) == 0) {
    return 1;
  }
  const int32_t connection = View<NetMessage>(base, m).connection;
  const uint32_t peer = ConnectionIndexValid(base, connection)
                            ? slots::SlotPeerGet.Call(ctx, base, static_cast<uint32_t>(connection))
                            : 0;
  // Nothing can number a message from a connection without a peer.
  if (peer == 0) {
    return 3;
  }
  // Unsigned subtraction and the modulo give the forward distance across the wrap. Expecting 1020,
  // number 3 gives 7, which is early; number 1019 gives 1023, which is stale. A distance of
  // exactly 512 still counts as early.
  const uint32_t d = (ordered(base, m).order_number - PeerExpectedOrder(base, peer)) % kOrderNumbers;
  return d == 0 ? 0 : d <= kOrderWindow ? 1 : 2;
}

// Steps the expected number by one and never looks at the message's own number, so it must be
// called once for each message that was due, in order. A second call for the same message would
// make the next one look stale.
TB_GUEST_SIGNED_FUNCTION(OrderAdvance, uint32_t arg1) {
  const int32_t connection = View<NetMessage>(base, arg1).connection;
  if (!ConnectionIndexValid(base, connection)) return;
  const uint32_t peer = slots::SlotPeerGet.Call(ctx, base, static_cast<uint32_t>(connection));
  if (peer != 0) PeerExpectedOrder(base, peer) = (PeerExpectedOrder(base, peer) + 1) % kOrderNumbers;
}

TB_GUEST_SIGNED_FUNCTION(GenerationCompare, uint32_t g, uint32_t object) {
  // 0 means the same generation. The result wraps and is never negative: 1 against the object's 15
  // gives 2, while 15 against 0 gives 15, one step behind.
  return (g - Load32(base, object + netobject::kGeneration)) % kGenerations;
}

TB_GUEST_SIGNED_FUNCTION(OrderHistoryClear) {
  Store8(base, kReplicationActive, 0);
  // The head is read afresh each time round, so the loop ends only because the removal takes the
  // head off the list. kOrderNext is not touched; OrderHistoryReset does that.
  while (const uint32_t m = history(base).first) {
    slots::OrderedQueueRemove.Call(ctx, base, kOrderHistory, m);
    DestroyMessage(ctx, base, m);
  }
  Store32(base, kOrderHistoryCount, 0);
}

TB_GUEST_SIGNED_FUNCTION(OrderHistoryReset) {
  Store32(base, kOrderNext, 0);
  TB_CALL(OrderHistoryClear);
}

// ---- The switch -------------------------------------------------------------

TB_GUEST_SIGNED_FUNCTION(BoolPropertySetOn) {
  const uint32_t manager = lobby_manager(base);
  if (manager != 0 && !property_true(ctx, base, manager + kReplicationWantedProperty))
    slots::PropertySetBool.Call(ctx, base, manager + kReplicationWantedProperty, static_cast<uint32_t>(1));
}

// Withdraws the wish; the stream stays active until SessionFlagsFromFrame finds no live copies.
TB_GUEST_SIGNED_FUNCTION(BoolPropertySetOff) {
  const uint32_t manager = lobby_manager(base);
  if (manager != 0 && property_true(ctx, base, manager + kReplicationWantedProperty))
    slots::PropertySetBool.Call(ctx, base, manager + kReplicationWantedProperty, static_cast<uint32_t>(0));
}

// Brings the active byte and the running property into line with the wish. Starting is immediate.
// Stopping waits: while a copy is alive nothing changes, and the next call tests again.
TB_GUEST_SIGNED_FUNCTION(SessionFlagsFromFrame) {
  const uint32_t manager = lobby_manager(base);
  if (manager == 0) return;
  const uint32_t wanted = manager + kReplicationWantedProperty;
  // A property not yet bound to its state has nothing to say.
  if (View<Property>(base, wanted).sync_state == 0) return;
  const bool active = Load8(base, kReplicationActive) != 0;
  if (property_true(ctx, base, wanted)) {
    if (active) return;
    Store8(base, kReplicationActive, 1);
    slots::PropertySetBool.Call(ctx, base, manager + kReplicationRunningProperty, static_cast<uint32_t>(1));
  } else if (active && !copies_alive(base)) {
    Store8(base, kReplicationActive, 0);
    slots::PropertySetBool.Call(ctx, base, manager + kReplicationRunningProperty, static_cast<uint32_t>(0));
  }
}

// Answers 1 only while the stream is active and still wanted. It therefore drops to 0 as soon as
// the wish is withdrawn, although the active byte stays set until the last copies are gone.
TB_GUEST_SIGNED_FUNCTION(PlayerObjectStep) {
  const uint32_t manager = lobby_manager(base);
  return Load8(base, kReplicationActive) != 0 && manager != 0 &&
                 property_true(ctx, base, manager + kReplicationWantedProperty)
             ? 1
             : 0;
}

// Not the opposite of the B step: without a manager, when the all-peers test fails or when peers
// differ, both give 0.
TB_GUEST_SIGNED_FUNCTION(LobbyAgreementStepA) { return agreement(ctx, base, true); }
TB_GUEST_SIGNED_FUNCTION(LobbyAgreementStepB) { return agreement(ctx, base, false); }
