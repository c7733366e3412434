/*
 * Carries a console from the loss of its host to a new order among the peers, and clears a network
 * game away. SessionStartStep takes the start word, host_migration, from idle or again to begun
 * and writes an order class into this console's peer record; PeerOrderCheck later compares rank
 * keys and turns the word into first or not first. Both stamp the time of the change.
 * NetSessionReset puts the word back to idle, after which a new start counts its peers afresh. The
 * slot configuration and the service lookup stand apart from this and return without effect until
 * what they need is there.
 */
#include "net_session/session_start.h"

#include <vector>

#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "players/player_identity.h"
#include "net_records/net_player_table.h"
#include "net_records/session_record.h"
#include "net_records/peer_table.h"
#include "net_replication/ordered_messages.h"
#include "net_records/net_object_records.h"
#include "net_replication/net_replication.h"
#include "net_replication/shared_objects.h"
#include "net_session/discovery.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_state.h"
#include "net_records/peer_slots.h"
#include "lobby_control/lobby_cycle.h"
#include "net_transport/lobby_handlers.h"
#include "consolelib/net_qos.h"
#include "net_core/game_session.h"
#include "net_session/online_state.h"
#include "net_core/link_upkeep.h"
#include "net_core/peer_records.h"
#include "net_session/peer_removal.h"
#include "net_transport/system_link.h"
#include "net_transport/property_core.h"
#include "net_transport/net_objects.h"
#include "net_records/net_player.h"
#include "matchmaking/session_members.h"
#include "matchmaking/net_player_objects.h"
#include "rex/logging.h"

using namespace tb;

namespace {

constexpr uint32_t kNetObjectOwnerId = 104, kNetObjectOwnerOp = 20;
constexpr uint32_t kOwnerTracked = 2;

// A property is an object of its own: its first word points to its class table, and the routine at
// kPropertyValueSlot in that table is called with the property as its argument.
uint32_t property_value(PPCContext& ctx, uint8_t* base, uint32_t property) {
  return CallGuestAddress(ctx, base, Load32(base, Load32(base, property) + kPropertyValueSlot), {property});
}

void stamp_phase(PPCContext& ctx, uint8_t* base) {
  SetArguments(ctx, {});
  TB_CALL(NetTimeElapsedSeconds);
  // The elapsed time comes back in f1 as a double and is stored as a 32-bit float.
  StoreF32(base, kPhaseStamp, static_cast<float>(ctx.f1.f64));
}

// SessionStartStep writes a class from 1 to 4, so an order class of 0 marks a peer whose class has
// not been set here yet. Such a peer neither outranks this console nor is given an elected value.
bool eligible(PPCContext& ctx, uint8_t* base, uint32_t peer) {
  return (property_value(ctx, base, peer + kPeerOrderClassProperty) & 0xFF) != 0 &&
         slots::PeerConnectStep.Call(ctx, base, peer) == 0 && Peer(base, peer).flag_c != 0 &&
         (property_value(ctx, base, peer + kPeerExcusedProperty) & 0xFF) == 0;
}

// Every record on the peer list but this console's, whatever its state,
// gathered before f runs: a removal puts the record on the free list, whose
// link the walk would follow next and, through a record freed twice, never
// leave.
void for_each_remote_peer(PPCContext& ctx, uint8_t* base, const std::function<void(uint32_t)>& f) {
  std::vector<uint32_t> peers;
  {
    GuestFrame frame(ctx, sizeof(SlotIterator));
    const uint32_t iterator = frame.locals();
    auto& it = View<SlotIterator>(base, iterator);
    it.class_word = kSlotIteratorClass;
    it.all_states = 1;
    slots::SafeIterFirst.Call(ctx, base, iterator, static_cast<uint32_t>(1));
    // The size test ends the walk after kPeerRecords entries even if the list's links lead back
    // into it.
    while (it.current != 0 && peers.size() < kPeerRecords) {
      peers.push_back(it.current);
      slots::SafeIterNext.Call(ctx, base, iterator);
    }
    it.class_word = kSlotIteratorBaseClass;
  }
  for (const uint32_t peer : peers) f(peer);
}

// The record's end operation gives its session up: left in use, a console
// that joined could not host the next game.
void game_record_close(PPCContext& ctx, uint8_t* base, uint32_t record) {
  if (record == 0 || SessionAt(base, record).state == kSessionNone) return;
  // CallVirtual takes a byte offset, hence the slot number times the 4 bytes of a table entry.
  CallVirtual(ctx, base, record, 4 * kSlotEnd);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(SessionStartStep) {
  const uint32_t own = slots::NetSessionObjectGet.Call(ctx, base);
  // Without an own record, or with its flag_c at 0, the start is refused through the pending and
  // event flags, and the start word stays as it was.
  if (own == 0 || Peer(base, own).flag_c == 0) {
    slots::NetPendingFlagSet.Call(ctx, base);
    slots::NetEventFlagSet.Call(ctx, base, kStartRefusedFlag);
    return;
  }
  const uint32_t start = NetState(base).host_migration;
  if (start == kStartIdle) {
    // Every record, this console's too, as the quorum check counts them: a
    // console whose only peer was the lost host keeps no game of its own.
    uint32_t peers = 0;
    ForEachLivePeer(ctx, base, 0, [&](uint32_t) { ++peers; });
    // Counted only when starting from idle. A start from kStartAgain keeps the earlier number: if
    // 4 were counted and one has left since, it still reads 4.
    NetState(base).migration_peers = peers;
    rex::GetLogger("net")->info("TBLINK the host is lost: the consoles left choose a new host");
  } else if (start != kStartAgain) {
    return;
  }
  slots::LobbyHandlersRun.Call(ctx, base);
  NetState(base).online_phase = 0;
  slots::LobbyAuxSet.Call(ctx, base, 0u);
  // This is what makes the step run once: later calls find kStartBegun, neither idle nor again,
  // and return early.
  NetState(base).host_migration = kStartBegun;
  stamp_phase(ctx, base);
  // The first test that holds wins, from 4 downwards: a console with both the C and the B property
  // set gets 3, and one with none gets 1.
  uint32_t order_class = 1;
  if (slots::LobbyStateMismatchTest.Call(ctx, base) & 0xFF)
    order_class = 4;
  else if (property_value(ctx, base, own + kPeerClassCProperty) & 0xFF)
    order_class = 3;
  else if (property_value(ctx, base, own + kPeerClassBProperty) & 0xFF)
    order_class = 2;
  slots::PropertySetUInt8.Call(ctx, base, own + kPeerOrderClassProperty, order_class);
  slots::LobbyPendingWordSet.Call(ctx, base);
}

TB_GUEST_FUNCTION(PeerOrderCheck) {
  if ((slots::MigrationQuorumCheck.Call(ctx, base) & 0xFF) == 0) return;
  const uint32_t own = slots::NetSessionObjectGet.Call(ctx, base);
  const uint32_t own_key = slots::PeerHostRankKey.Call(ctx, base, own);
  // Only an eligible peer with a strictly smaller key displaces this console. With an own key of
  // 20, peers at 25 and 31 leave it first, an eligible peer at 12 does not, and an ineligible one
  // at 12 is passed over. With no eligible peer it is first.
  bool first = true;
  ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
    if (eligible(ctx, base, peer) && static_cast<uint32_t>(slots::PeerHostRankKey.Call(ctx, base,
                                                                                       peer)) < own_key) first = false;
  });
  if (!first) {
    slots::LobbyAuxSet.Call(ctx, base, 0u);
    NetState(base).host_migration = kStartNotFirst;
    stamp_phase(ctx, base);
    return;
  }
  NetState(base).host_migration = kStartFirst;
  stamp_phase(ctx, base);
  // The elected property on this console's own record holds a value for each peer; the eligible
  // ones get 1. The branch for a console that is not first writes none.
  ForEachLivePeer(ctx, base, 1, [&](uint32_t peer) {
    if (eligible(ctx, base, peer)) slots::PropertySetByteForPeer.Call(ctx, base, own + kPeerElectedProperty, 1u, peer);
  });
}

TB_GUEST_SIGNED_FUNCTION(SessionSlotConfigRefresh) {
  const uint32_t record = Load32(base, kCurrentSessionRecordPtr);
  const uint32_t match = Load32(base, kLobbyManagerInstance);
  // Needs a current record whose state word at 8 and byte at 16 are both set, and a lobby manager
  // to read the match properties from.
  if (record == 0 || match == 0 || Load32(base, record + 8) == 0 || Load8(base, record + 16) == 0) return;
  const uint32_t is_private = property_value(ctx, base, match + kMatchPrivateProperty) != 0 ? 1 : 0;
  const uint32_t limit = property_value(ctx, base, match + kMatchPlayerLimitProperty) & 0xFF;
  const uint32_t slot_word = property_value(ctx, base, match + kMatchSlotWordProperty);
  slots::SessionSlotConfigSet.Call(ctx, base, record, is_private, 0u, 0u, 0u, limit, slot_word);
}

TB_GUEST_SIGNED_FUNCTION(QosServiceLookupStart, uint32_t lookup) {
  const uint32_t slot = slots::FindOnlinePlayerSlot.Call(ctx, base);
  if (slot == 0 || (slots::IsPlayerSlotOnline.Call(ctx, base, slot) & 0xFF) == 0) return;
  if (Load8(base, lookup + 4) != 0) return;
  // The started byte is set only when the call returns 0, so a failed start is tried again on the
  // next call. No event is passed, so nothing signals when the result at +8 is ready.
  if (CallGuest(ctx, base, slots::__imp__XNetQosServiceLookup, {0, 0, lookup + 8}) == 0) Store8(base, lookup + 4, 1);
}

// The order matters: remote peers go first, then the net objects, then the sessions, and this
// console's own id last, since its objects must be torn down while it still has one.
TB_GUEST_SIGNED_FUNCTION(NetSessionReset) {
  for_each_remote_peer(ctx, base, [&](uint32_t peer) { slots::PeerRemove.Call(ctx, base, peer, uint8_t{0}); });
  const uint32_t own = slots::NetSessionObjectGet.Call(ctx, base);
  if (own != 0) slots::LobbyManagerSetActive.Call(ctx, base, own, uint8_t{1});
  {
    GuestFrame frame(ctx, sizeof(NetObjectQuery));
    const uint32_t q = frame.locals();
    auto& query = View<NetObjectQuery>(base, q);
    query.class_word = kNetObjectQueryClass;
    query.current = 0;
    query.filter = 0;
    slots::NetObjectQueryFirst.Call(ctx, base, q, 1u, 0u, kNetObjectTypeAny);
    while (const uint32_t object = View<NetObjectQuery>(base, q).current) {
      // The id is read, and handed to TrackedIdAdd where the class operation answers
      // kOwnerTracked, before the teardown of the object it is read from.
      const uint32_t owner = View<NetRecord>(base, object).object_id.get();
      if (owner != kPeerIdInvalid &&
          CallGuestAddress(ctx, base, Load32(base, Load32(base, object) + kNetObjectOwnerOp), {object}) == kOwnerTracked)
        slots::TrackedIdAdd.Call(ctx, base, owner);
      slots::NetObjectTeardown.Call(ctx, base, object);
      slots::NetObjectQueryNext.Call(ctx, base, q);
    }
    View<NetObjectQuery>(base, q).class_word = kNetObjectQueryBaseClass;
  }
  // The list is cleared of this console's own objects too, each torn down
  // as a removed peer's are while its record still reads as this console's:
  // kept, the players of the game just ended held their numbers and this
  // console's lobby, hosted or joined next, numbered its player past them.
  std::vector<uint32_t> own_objects;
  // Gathered first and torn down afterwards, so that the walk does not run over a list the
  // teardown is changing.
  ForEachNetObject(ctx, base, 2, kNetObjectTypeAny, [&](uint32_t o) { own_objects.push_back(o); });
  for (uint32_t o : own_objects) slots::NetObjectTeardown.Call(ctx, base, o);
  const uint32_t current = Load32(base, kCurrentSessionRecordPtr);
  game_record_close(ctx, base, current);
  game_record_close(ctx, base, current == kSessionRecordA ? kSessionRecordB : kSessionRecordA);
  NetState(base).connect = 0;
  // StatsSessionInfoGet goes by the same word to pick the game session's record; at 0 that record
  // is left alone.
  if (Load32(base, kSessionClosingWord) != 0) slots::SessionStateSetClosing.Call(ctx, base, kGameSessionRecord);
  slots::SharedObjectsDeleteAll.Call(ctx, base);
  // An own record whose id is already invalid is neither released nor deactivated. The id and its
  // list selector are read before PeerDeactivate touches the record.
  if (own != 0 && Peer(base, own).id_entry.key != kPeerIdInvalid) {
    slots::PeerIdRelease.Call(ctx, base, static_cast<uint32_t>(Peer(base, own).id_entry.key),
                              Peer(base, own).id_list_selector);
    slots::PeerDeactivate.Call(ctx, base, own);
  }
  TB_CALL(OrderHistoryClear);
  slots::LobbyHandlersRun.Call(ctx, base);
  // Handlers run once before the mode changes and are notified after it, so the notification goes
  // out with mode already 0.
  NetState(base).mode = 0;
  slots::LobbyHandlersNotify.Call(ctx, base);
  auto& state = NetState(base);
  state.online_phase = 0;
  state.host_migration = kStartIdle;
  state.byte8f = 0;
  slots::PlayersStartFlagClearAll.Call(ctx, base);
  slots::LobbyModeEnter.Call(ctx, base);
}
