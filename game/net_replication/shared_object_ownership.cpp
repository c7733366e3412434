// How the peers agree on a shared object's owner: the applies of the
// request, reply, announcement, take and take reply, the announcement sent
// to a peer that just took part, what a leaving peer does to each object,
// and the lock. Every reference from the wire (object, owner peer id,
// arrival connection) goes through the maps; one that names nothing ends
// the apply.
#include "game_pools/pools.h"
#include "net_records/properties.h"
#include "net_records/peer_table.h"
#include "net_replication/shared_objects.h"
#include "net_transport/net_messages.h"
#include "net_transport/net_transport.h"
#include "net_transport/transport_state.h"
#include "net_records/net_object_records.h"

using namespace tb;

namespace {

// Settles which peer owns a shared object as messages arrive and peers leave. An apply finds the
// object from the message's reference and the peer from its connection or id, then checks the
// object's state and sequence to tell a current message from a stale one. Changes go through a few
// helpers: the owner is set by a virtual call, the state by so_set_state, and pending messages are
// dropped by so_purge. Sequence 0 stands for "none yet", and an owner of 0 for no owner.
bool so_own_local(uint8_t* base, uint32_t object) {
  const uint32_t owner = Shared(base, object).owner;
  return owner != 0 && Peer(base, owner).local != 0;
}

// A peer's bit in one of the object's per-peer sets; an index outside the
// 64 peers has no bit.
void so_set_bit(uint8_t* base, uint8_t* bits, uint32_t peer, bool on) {
  const int32_t index = Peer(base, peer).record_index;
  if (index >= 0 && index < static_cast<int32_t>(kPeerIndexLimit)) SetPeerBit(bits, static_cast<uint32_t>(index), on);
}

// State changes belong here because leaving the waiting state must lower the global count of
// waiting objects. Setting waiting again changes nothing, and entering it does not raise the count
// here.
void so_set_state(uint8_t* base, uint32_t object, uint32_t state) {
  auto& o = Shared(base, object);
  if (o.state == kSharedWaiting && state != kSharedWaiting)
    Store32(base, kSharedObjectsWaitingCount, Load32(base, kSharedObjectsWaitingCount) - 1);
  o.state = state;
}

// The object's pending owned messages deleted; each destructor unlinks itself.
void so_purge(PPCContext& ctx, uint8_t* base, uint32_t object) {
  // The head is read afresh on each pass, since a destroyed message has left the list and its
  // links can no longer be followed.
  for (uint32_t m = Shared(base, object).messages; m != 0; m = Shared(base, object).messages) {
    DestroyMessage(ctx, base, m);
    if (Shared(base, object).messages == m) break;  // a destructor that did not unlink
  }
}

// The owner is changed through the object's class so that each kind of object can react. Passing
// peer 0 leaves it without an owner but still with a sequence.
void so_set_owner(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t peer, uint32_t sequence) {
  CallVirtual(ctx, base, object, kSharedObjectSetOwnerSlot, {peer, sequence});
}

// Delivery (300, -1) on a connection; an allocation that failed sends nothing.
void so_send(PPCContext& ctx, uint8_t* base, uint32_t m, int32_t connection) {
  if (m == 0) return;
  slots::NetMessageSetDelivery.Call(ctx, base, m, static_cast<int32_t>(kPropertyResendMs),
                                    static_cast<int32_t>(0xFFFFFFFFu));
  slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(connection));
}

void so_announce_to(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t peer) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, static_cast<uint32_t>(sizeof(OwnershipAnnounceMessage)));
  // Tested before the init, which may clear the peer's announce bit; a failed allocation therefore
  // leaves that bit as it was.
  if (m == 0) return;
  slots::OwnershipAnnounceInit.Call(ctx, base, m, object, peer);
  so_send(ctx, base, m, Peer(base, peer).connection);
}

// The excluded peer is the other side of the exchange, which learns of the change from the
// exchange itself.
void so_announce_to_others(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t excluded) {
  ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
    if (Peer(base, peer).flag_c != 0 && peer != excluded) so_announce_to(ctx, base, object, peer);
  });
}

uint32_t so_lookup(PPCContext& ctx, uint8_t* base, uint32_t ref) {
  return slots::ObjectIdMapLookup.Call(ctx, base, ref);
}
uint32_t so_arrival_peer(PPCContext& ctx, uint8_t* base, uint32_t m) {
  return slots::SlotPeerGet.Call(ctx, base, static_cast<uint32_t>(View<NetMessage>(base, m).connection.get()));
}

// A reply to the connection a message came on, its reference copied.
uint32_t so_reply_create(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t class_word, uint32_t ref_from) {
  const uint32_t r = slots::AllocFromPoolZero.Call(ctx, base, size);
  if (r == 0) return 0;
  std::memset(rex::GuestToHost(base, r), 0, size);
  MessageHeaderDefaults(base, r, class_word);
  // Both reply classes are expected to have their reference at offset 40. A class with another
  // layout could not be built with this helper.
  View<SharedObjectRef>(base, r + 40) = View<SharedObjectRef>(base, ref_from);
  return r;
}

// Leaving state 4 or 5 because another peer's take wins.
void so_give_way(PPCContext& ctx, uint8_t* base, uint32_t object) {
  so_set_state(base, object, kSharedIdle);
  so_purge(ctx, base, object);
  // Asks for an unlock, but SharedObjectLockSet still stores 1 if the object is pinned and owned
  // here.
  slots::SharedObjectLockSet.Call(ctx, base, object, uint8_t{0});
}

// The take's answer by the object's state: 1 accepted, 0 refused.
uint32_t so_take_answer(PPCContext& ctx, uint8_t* base, uint32_t object, const OwnershipTakeMessage& t, uint32_t sender) {
  auto& o = Shared(base, object);
  const uint32_t a = t.sequence;
  switch (o.state) {
    case kSharedPendingOther:
    case kSharedOwnerGone:
    case kSharedRequestOut: {
      // With a request out, the sequence that counts is the one asked for; in the other two states
      // it is the object's own. If it is 0 there is nothing to defend and the take is accepted at
      // once.
      const uint32_t h = o.state == kSharedRequestOut ? o.asked_sequence.get() : o.sequence.get();
      if (h == 0) {
        so_give_way(ctx, base, object);
        return 1;
      }
      if (a == 0 || !SequenceNewer(a, h)) return 0;
      so_give_way(ctx, base, object);
      // The object is left without an owner but at the taker's sequence, so later messages are
      // measured against that. For example, holding 10 and yielding to a newer 12 leaves owner 0
      // and sequence 12.
      so_set_owner(ctx, base, object, 0, a);
      return 1;
    }
    case kSharedWaiting:
    case kSharedTakeOut: {
      if (t.flag != 0) return 0;
      const uint32_t h = o.state == kSharedWaiting ? o.sequence.get() : o.asked_sequence.get();
      // Two zeros count as equal, and a nonzero sequence beats a zero one. A take with 0 against a
      // held 5 is neither equal nor newer, so it is refused.
      const bool equal = (a == 0 && h == 0) || (a != 0 && h != 0 && SequenceDifference(a, h) == 0);
      const bool newer = a != 0 && (h == 0 || SequenceNewer(a, h));
      if (equal) {
        const uint32_t local = slots::NetSessionObjectGetAlias.Call(ctx, base);
        // Breaks a tie so that just one side yields: the lower peer id wins. If peers 3 and 7 take
        // at the same sequence, 7 sees sender 3 and gives way, while 3 sees sender 7 and refuses.
        // Without a local peer there is nothing to compare, and the take is refused.
        if (local == 0 || Peer(base, sender).id_entry.key >= Peer(base, local).id_entry.key) return 0;
      } else if (!newer) {
        return 0;
      }
      so_give_way(ctx, base, object);
      return 1;
    }
    default: return 1;
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(OwnershipAnnounceInit, uint32_t m, uint32_t object, uint32_t peer) {
  // Links the message to the object first; it also sets the base class word, so the announcement's
  // own class has to be written after it.
  slots::SharedObjectMessageInit.Call(ctx, base, m, object);
  auto& a = View<OwnershipAnnounceMessage>(base, m);
  a.base.header.class_word = kAnnounceMessageClass;
  a.ref.kind = 0;
  a.ref.id = ImageWord(base, kInvalidIdWord);
  a.ref.flag = 0;
  a.cleared_bit = 0;
  CallGuestAddress(ctx, base, Load32(base, Shared(base, object).class_word + kSharedObjectRefSlot),
                   {m + static_cast<uint32_t>(offsetof(OwnershipAnnounceMessage, ref)), object});
  auto& o = Shared(base, object);
  auto& b = View<OwnershipAnnounceMessage>(base, m);
  b.word = static_cast<int32_t>(o.announced_word.get());
  b.owner_id = o.owner != 0 ? Peer(base, o.owner).id_entry.key.get() : ImageWord(base, kInvalidIdWord);
  b.sequence = o.sequence;
  b.block = 0;
  // Only the owner's side tracks who still has to be told. The peer's bit is cleared now, and
  // cleared_bit remembers this so that the destructor can undo it.
  if (so_own_local(base, object) && peer != 0) {
    so_set_bit(base, o.announce, peer, false);
    b.cleared_bit = 1;
  }
  return m;
}

TB_GUEST_SIGNED_FUNCTION(OwnershipAnnounceDestroy, uint32_t m) {
  auto& a = View<OwnershipAnnounceMessage>(base, m);
  a.base.header.class_word = kAnnounceMessageClass;
  if (a.cleared_bit != 0) {
    const uint32_t object = so_lookup(ctx, base, m + uint32_t{offsetof(OwnershipAnnounceMessage, ref)});
    // The peer is marked for another announcement only if the object is still owned here at the
    // sequence this message carried. After a change of either, the message is out of date and the
    // bit is left alone. This reads the message's reference and connection, so it must come before
    // the base destructor.
    if (object != 0 && so_own_local(base, object) && Shared(base, object).sequence == a.sequence) {
      if (const uint32_t peer = so_arrival_peer(ctx, base, m)) so_set_bit(base, Shared(base, object).announce, peer, true);
    }
  }
  if (const uint32_t block = View<OwnershipAnnounceMessage>(base, m).block) {
    slots::GameFree.Call(ctx, base, block);
    View<OwnershipAnnounceMessage>(base, m).block = 0;
  }
  slots::SharedObjectMessageDestroy.Call(ctx, base, m);
}

// Announces a locally owned object to one remote peer. An object whose reference has the invalid
// id is skipped, as the receiver could not look it up.
TB_GUEST_SIGNED_FUNCTION(PeerFlagMessageSend, uint32_t object, uint32_t peer) {
  if (Peer(base, peer).local != 0 || !so_own_local(base, object)) return;
  // The reference lives in a guest frame because the virtual call that fills it takes a guest
  // address, not a host one.
  GuestFrame frame(ctx, sizeof(SharedObjectRef));
  const uint32_t ref = frame.locals();
  CallGuestAddress(ctx, base, Load32(base, Shared(base, object).class_word + kSharedObjectRefSlot), {ref, object});
  if (View<SharedObjectRef>(base, ref).id == ImageWord(base, kInvalidIdWord)) return;
  if (Load8(base, peer + 136) != 0 && Peer(base, peer).lobby_owner == 0) so_announce_to(ctx, base, object, peer);
}

TB_GUEST_FUNCTION(OwnershipAnnounceApply) {
  const uint32_t m = ctx.r3.u32;
  const auto& a = View<OwnershipAnnounceMessage>(base, m);
  const uint32_t owner = slots::PeerFindById.Call(ctx, base, static_cast<uint32_t>(a.owner_id));
  const uint32_t object = so_lookup(ctx, base, m + uint32_t{offsetof(OwnershipAnnounceMessage, ref)});
  ctx.r3.u64 = 1;
  if (owner == 0 || object == 0) return;
  const auto& o = Shared(base, object);
  const uint32_t sequence = View<OwnershipAnnounceMessage>(base, m).sequence;
  // An object with sequence 0 accepts any announcement. Otherwise the sequence must be 1 to 126
  // steps ahead, or equal while the owner is unknown. Holding 20 with an owner, a repeat of 20 is
  // dropped; holding 20 without one, it fills the owner in.
  bool accept = o.sequence == 0;
  if (!accept) {
    const int32_t d = SequenceDifference(sequence, o.sequence);
    accept = (d >= 1 && d <= 126) || (d == 0 && o.owner == 0);
  }
  if (accept) {
    so_set_owner(ctx, base, object, owner, sequence);
    so_set_state(base, object, kSharedIdle);
    // An accepted announcement settles the matter, so whatever this peer still had pending for the
    // object is dropped.
    so_purge(ctx, base, object);
  }
  ctx.r3.u64 = 1;
}

TB_GUEST_SIGNED_FUNCTION(OwnershipRequestApply, uint32_t m) {
  const uint32_t requester = so_arrival_peer(ctx, base, m);
  if (requester == 0) {
    return 1;
  }
  const uint32_t offered = View<OwnershipRequestMessage>(base, m).sequence;
  const uint32_t object = so_lookup(ctx, base, m + uint32_t{offsetof(OwnershipRequestMessage, ref)});
  // Result codes: 3 the object is unknown here, 2 it is not owned here or the sequences differ, 1
  // it is locked, 0 it is granted. Ownership is tested before the lock, so a lock on an object
  // owned elsewhere does not count.
  uint32_t result = 3;
  if (object != 0) {
    if (!so_own_local(base, object) || Shared(base, object).sequence != offered) result = 2;
    else if (Shared(base, object).lock != 0) result = 1;
    else result = 0;
  }
  if (result == 0) {
    // Ownership moves before the reply goes out, at the next sequence. The requester takes the
    // same step from the number it asked with, so both sides reach the same sequence without
    // sending it.
    so_set_owner(ctx, base, object, requester, SequenceStep(Shared(base, object).sequence));
    so_announce_to_others(ctx, base, object, requester);
  }
  const uint32_t r = so_reply_create(ctx, base, sizeof(OwnershipReplyMessage), kReplyMessageClass,
                                  m + uint32_t{offsetof(OwnershipRequestMessage, ref)});
  if (r != 0) {
    // The sequence is echoed as offered, not as stepped, because the requester matches it against
    // the one it asked with.
    View<OwnershipReplyMessage>(base, r).sequence = offered;
    View<OwnershipReplyMessage>(base, r).result = result;
  }
  so_send(ctx, base, r, View<NetMessage>(base, m).connection);
  return 1;
}

TB_GUEST_FUNCTION(OwnershipReplyApply) {
  const uint32_t m = ctx.r3.u32;
  const uint32_t object = so_lookup(ctx, base, m + uint32_t{offsetof(OwnershipReplyMessage, ref)});
  const uint32_t peer = so_arrival_peer(ctx, base, m);
  const uint32_t sequence = View<OwnershipReplyMessage>(base, m).sequence, result = View<OwnershipReplyMessage>(base, m).result;
  ctx.r3.u64 = 1;
  if (object == 0 || peer == 0 || result > 3) return;
  const auto& o = Shared(base, object);
  // Both tests are made before the switch, since the branches change the state, owner and sequence
  // they depend on. Pending means this answers the request that is out; owner_match means the
  // answering peer is still the known owner at that sequence.
  const bool pending = o.state == kSharedRequestOut && o.asked_peer == peer && o.asked_sequence == sequence;
  const bool owner_match = o.owner == peer && o.sequence == sequence;
  switch (result) {
    case 0:
      // A grant is taken up even if no request is pending any more, because the other side has
      // already given the object away. If the owner or sequence has changed since, only the
      // request is closed.
      if (owner_match) {
        const uint32_t local = slots::NetSessionObjectGetAlias.Call(ctx, base);
        so_set_owner(ctx, base, object, local, SequenceStep(Shared(base, object).sequence));
        so_announce_to_others(ctx, base, object, peer);
        so_set_state(base, object, kSharedIdle);
        so_purge(ctx, base, object);
      } else if (pending) {
        so_set_state(base, object, kSharedIdle);
        so_purge(ctx, base, object);
      }
      break;
    case 1:
      if (pending) {
        so_set_state(base, object, kSharedIdle);
        so_purge(ctx, base, object);
        if (owner_match) slots::SharedObjectLockSet.Call(ctx, base, object, uint8_t{0});
      }
      break;
    case 2:
      if (pending && owner_match) {
        // The peer says it is not the owner, so the owner is cleared and the sequence kept. The
        // pending messages stay, unlike in the other branches that end a request.
        so_set_owner(ctx, base, object, 0, sequence);
        so_set_state(base, object, kSharedOwnerGone);
      } else if (pending) {
        so_set_state(base, object, kSharedIdle);
        so_purge(ctx, base, object);
      }
      break;
    default:
      if (pending) {
        so_set_state(base, object, kSharedIdle);
        so_purge(ctx, base, object);
      }
      break;
  }
  ctx.r3.u64 = 1;
}

TB_GUEST_SIGNED_FUNCTION(OwnershipTakeApply, uint32_t m) {
  const uint32_t sender = so_arrival_peer(ctx, base, m);
  if (sender == 0) {
    return 1;
  }
  const OwnershipTakeMessage t = View<OwnershipTakeMessage>(base, m);
  // Defaults for an object unknown here: nothing to object to, so the take is accepted and its own
  // sequence is reported back.
  uint32_t answer = 1, reported = t.sequence;
  const uint32_t object = so_lookup(ctx, base, m + uint32_t{offsetof(OwnershipTakeMessage, ref)});
  if (object != 0) {
    // Read before so_take_answer, which can replace the object's sequence with the taker's; the
    // reply should report what was held when the take arrived.
    reported = Shared(base, object).sequence;
    if (so_own_local(base, object)) {
      answer = 0;
      // A refusal alone would not tell the sender who owns the object, so the announcement goes
      // out with it.
      so_announce_to(ctx, base, object, sender);
    } else {
      answer = so_take_answer(ctx, base, object, t, sender);
    }
  }
  const uint32_t r = so_reply_create(ctx, base, sizeof(OwnershipTakeReplyMessage), kTakeReplyMessageClass,
                                  m + uint32_t{offsetof(OwnershipTakeMessage, ref)});
  if (r != 0) {
    auto& tr = View<OwnershipTakeReplyMessage>(base, r);
    tr.sequence = t.sequence;
    tr.accepted = static_cast<uint8_t>(answer);
    tr.held = reported;
  }
  so_send(ctx, base, r, View<NetMessage>(base, m).connection);
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(OwnershipTakeReplyApply, uint32_t m) {
  const uint32_t object = so_lookup(ctx, base, m + uint32_t{offsetof(OwnershipTakeReplyMessage, ref)});
  const uint32_t peer = so_arrival_peer(ctx, base, m);
  const auto& r = View<OwnershipTakeReplyMessage>(base, m);
  uint32_t result = 1;
  if (object == 0 || peer == 0) return result;
  auto& o = Shared(base, object);
  // Replies to an earlier take carry another sequence and are ignored, as are those arriving after
  // the take has ended.
  if (o.state != kSharedTakeOut || o.asked_sequence != r.sequence) return result;
  // One refusal is enough to mark the take as refused, and a later acceptance does not clear it.
  // This function only gathers answers and does not finish the take.
  if (r.accepted == 0) o.refused = 1;
  so_set_bit(base, o.answered, peer, true);
  const uint32_t c = o.reported, f = r.held;
  // A stored 0 means nothing was reported yet, so the first held value is taken as it is. Later
  // on, a held value of 0 changes nothing.
  if (c == 0) {
    o.reported = f;
  } else if (f != 0) {
    const uint32_t e = static_cast<int32_t>(f) >= static_cast<int32_t>(c) ? f - c - 1 : f - c + 254;
    if (e <= 253) o.reported = f;
  }
  return result;
}

// The peer's record must still be valid during this call, because its index selects the bits
// changed below.
TB_GUEST_SIGNED_FUNCTION(SharedObjectPeerRemoved, uint32_t object, uint32_t peer) {
  if (Shared(base, object).owner == peer) {
    // The sequence stays the same when the owner leaves, so a later claim is still compared with
    // the last known one.
    so_set_owner(ctx, base, object, 0, Shared(base, object).sequence);
    if (Shared(base, object).wait_on_leave != 0 && slots::NetSessionActiveGet.Call(ctx, base) != 0 &&
        Shared(base, object).state == kSharedIdle)
      so_set_state(base, object, kSharedOwnerGone);
  }
  auto& o = Shared(base, object);
  // The peer that was asked can no longer reply, so the request is closed here instead of being
  // left out.
  if (o.state == kSharedRequestOut && o.asked_peer == peer) {
    so_set_state(base, object, kSharedIdle);
    so_purge(ctx, base, object);
  }
  auto& p = Shared(base, object);
  // A leaving peer counts as having answered, so that a running take does not keep waiting for it.
  // It is not counted as a refusal.
  if (p.state == kSharedTakeOut) so_set_bit(base, p.answered, peer, true);
  so_set_bit(base, p.present, peer, false);
  so_set_bit(base, p.query, peer, false);
}

// An object that is pinned and owned here stays locked: a call with 0 stores and returns 1.
// Callers that need the real outcome should use the returned value.
TB_GUEST_SIGNED_FUNCTION(SharedObjectLockSet, uint32_t object, uint8_t stored) {
  if (so_own_local(base, object) && Shared(base, object).pinned != 0) stored = 1;
  Shared(base, object).lock = stored;
  return stored;
}
