// The replica handshake: descriptions of the players exchanged when a peer
// is admitted, and the reset-and-acknowledge cycle that confirms it.
#include "net_core/replica_handshake.h"

#include <vector>

#include "net_records/properties.h"
#include "net_core/lobby_manager.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_transport/net_objects.h"
#include "net_replication/replica_messages.h"
#include "net_replication/peer_flag_notify.h"
#include "net_transport/net_messages.h"
#include "net_transport/property_core.h"
#include "net_transport/property_sync.h"
#include "net_records/peer_slots.h"

using namespace tb;

namespace {

constexpr uint32_t kHandshakeResendMs = 300;

// Asks the property object itself through its virtual value slot, so callers see the property's
// own answer and not a field read from the record.
uint32_t value(PPCContext& ctx, uint8_t* base, uint32_t peer, uint32_t k) {
  return CallVirtual(ctx, base, PeerProperty(peer, k), kPropertyValueSlot);
}
// The same question put on behalf of one other member: the answer is property k of peer as it
// stands for other, so swapping the two peers asks a different thing.
uint32_t seen_by(PPCContext& ctx, uint8_t* base, uint32_t peer, uint32_t k, uint32_t other) {
  return CallVirtual(ctx, base, PeerProperty(peer, k), kPropertyValueForPeerSlot, {other});
}

// Copies the walk's result first, so the messages and property writes of the loops below happen
// after the walk over the live peers has ended.
std::vector<uint32_t> members(PPCContext& ctx, uint8_t* base, uint32_t mode) {
  std::vector<uint32_t> out;
  ForEachLivePeer(ctx, base, mode, [&](uint32_t p) { out.push_back(p); });
  return out;
}

// A message that cannot be had is skipped; the other of its pair still goes.
void send_objects(PPCContext& ctx, uint8_t* base, uint32_t described, int32_t cycle, uint32_t to) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, kReplicaMessageSize);
  if (m == 0) return;
  slots::PeerObjectsMessageInit.Call(ctx, base, m, described, static_cast<uint32_t>(cycle));
  slots::NetMessageSetDelivery.Call(ctx, base, m, static_cast<int32_t>(kHandshakeResendMs),
                                    static_cast<int32_t>(0xFFFFFFFFu));
  slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(Peer(base, to).connection));
}

// Counterpart of send_objects: it names a peer and its cycle, and carries a counter word the
// caller picks from the peer that will receive it.
void send_resend(PPCContext& ctx, uint8_t* base, uint32_t named, int32_t cycle, uint32_t word, uint32_t to) {
  const uint32_t m = slots::AllocFromPoolZero.Call(ctx, base, kResendMessageSize);
  if (m == 0) return;
  slots::NetObjectBaseInit.Call(ctx, base, m, named, static_cast<uint32_t>(cycle), word);
  slots::NetMessageSetDelivery.Call(ctx, base, m, static_cast<int32_t>(kHandshakeResendMs),
                                    static_cast<int32_t>(0xFFFFFFFFu));
  slots::NetMessageQueue.Call(ctx, base, m, static_cast<uint32_t>(Peer(base, to).connection));
}

// The cycle is the low byte read as signed: 5 stays 5, 0xFF becomes -1. Callers treat a negative
// value as no cycle to work with.
int32_t cycle_of(PPCContext& ctx, uint8_t* base, uint32_t peer) {
  return static_cast<int8_t>(value(ctx, base, peer, kPeerCycleProperty) & 0xFF);
}

}  // namespace

// Admits p once. A peer with the invalid id or with flag_a already set is left alone, and each
// member already admitted must agree in both directions, p for q and q for p. One zero answer ends
// the call with nothing changed, so it can simply be called again. With no other admitted member,
// p passes at once.
TB_GUEST_SIGNED_FUNCTION(ReplicaCreateSend, uint32_t p) {
  auto& peer = Peer(base, p);
  if (peer.id_entry.key == Load32(base, kInvalidIdWord) || peer.flag_a != 0) return;
  for (uint32_t q : members(ctx, base, 0)) {
    if (q == p || Peer(base, q).flag_a == 0) continue;
    if (seen_by(ctx, base, p, kPeerAdmitProperty, q) == 0 || seen_by(ctx, base, q, kPeerAdmitProperty, p) == 0) return;
  }
  peer.flag_a = 1;
  // Members with a cycle already under way learn of the newcomer: r gets p's description under r's
  // own cycle number, and p gets the matching message naming r. Members with flag_c set or
  // counter_advanced still pending are passed over.
  for (uint32_t r : members(ctx, base, 1)) {
    const auto& rec = Peer(base, r);
    const int32_t v = cycle_of(ctx, base, r);
    if (rec.flag_a == 0 || rec.flag_c != 0 || rec.counter_advanced != 0 || v < 0) continue;
    send_objects(ctx, base, p, v, r);
    send_resend(ctx, base, r, v, peer.counter_word, p);
  }
}

// Runs one of two phases per call, chosen by counter_advanced. The first waits until the old
// answers are back to zero and then sends the descriptions; the second waits until they are all
// non-zero and decides the outcome. Exempt peers take part in neither.
TB_GUEST_SIGNED_FUNCTION(ReplicaSyncPass, uint32_t p) {
  if (value(ctx, base, p, kPeerExemptIndex) != 0) return;
  auto& peer = Peer(base, p);
  if (peer.counter_advanced != 0 && cycle_of(ctx, base, p) >= 0) {
    if (slots::AllPeersPropertyTest.Call(ctx, base, PeerProperty(p, kPeerCycleProperty)) == 0) return;
    // Any non-zero answer still belongs to the state before this cycle, so sending waits for a
    // later call.
    for (uint32_t q : members(ctx, base, 0)) {
      if (Peer(base, q).flag_a == 0) continue;
      if (seen_by(ctx, base, p, kPeerSeenProperty, q) != 0 || seen_by(ctx, base, q, kPeerHeldProperty, p) != 0) return;
    }
    // Cleared before the sends, so the next call goes on to the second phase and does not send
    // everything again.
    peer.counter_advanced = 0;
    const int32_t v = cycle_of(ctx, base, p);
    for (uint32_t q : members(ctx, base, 0)) {
      if (q == p) continue;
      // A local member needs no message to itself: p's seen property is set here directly. For a
      // remote one, p gets its description and the member is sent the message naming p.
      if (Peer(base, q).local != 0) {
        send_objects(ctx, base, q, v, p);
        slots::PropertySetInt8.Call(ctx, base, PeerProperty(p, kPeerSeenProperty), 1u);
        peer.counter_clear = 1;
      } else if (Peer(base, q).flag_a != 0 && value(ctx, base, q, kPeerExemptIndex) == 0) {
        send_objects(ctx, base, q, v, p);
        send_resend(ctx, base, p, v, Peer(base, q).counter_word, q);
      }
    }
    return;
  }
  if (peer.flag_c != 0) return;
  // Both answers must be non-zero for each admitted member except p. Answers 1 and 1 confirm p, 1
  // and 2 take the PeerSlotNumberSet path, and 1 and 0 leave p waiting.
  bool ok = true, any2 = false;
  for (uint32_t q : members(ctx, base, 0)) {
    if (q == p || Peer(base, q).flag_a == 0) continue;
    if (seen_by(ctx, base, p, kPeerSeenProperty, q) == 0 || seen_by(ctx, base, q, kPeerHeldProperty, p) == 0) {
      ok = false;
      break;
    }
    if (seen_by(ctx, base, p, kPeerSeenProperty, q) == 2) any2 = true;
  }
  if (!ok) return;
  if (any2)
    slots::PeerSlotNumberSet.Call(ctx, base, p);
  else
    slots::PeerFlagSetAndNotify.Call(ctx, base, p, uint8_t{1});
}

// Sets flag_b and never clears it, so later calls return at once. Players outside the session do
// not count, and with no player in the session the flag is set straight away.
TB_GUEST_SIGNED_FUNCTION(PeerListUpdateStep, uint32_t p) {
  if (Peer(base, p).flag_b != 0) return;
  bool ready = true;
  ForEachNetObject(ctx, base, 0, kNetObjectTypePlayer, [&](uint32_t o) {
    // The walk cannot be stopped from inside, so after the first refusal the remaining objects are
    // passed over without being asked.
    if (!ready || Load8(base, o + netplayer::kInSession) == 0) return;
    if (CallVirtual(ctx, base, o + kNetPlayerReadyProperty, kPropertyValueForPeerSlot, {p}) == 0) ready = false;
  });
  if (ready) Peer(base, p).flag_b = 1;
}
