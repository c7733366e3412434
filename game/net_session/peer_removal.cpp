// A peer taken out of the game: its network objects torn down, the lobby
// handlers, replica lists and property owners told, its record and slot
// freed, then its leave announced or its connection closed quietly with its
// ids given back. A sender that never got a peer id is only let go.
#include "lobby_control/lobby_control.h"
#include "lobby_control/lobby_cycle.h"
#include "net_transport/lobby_handlers.h"
#include "net_records/properties.h"
#include "matchmaking/matchmaking.h"
#include "net_records/net_player_table.h"
#include "matchmaking/voice_talkers.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_transport/net_objects.h"
#include "net_replication/lobby_link_messages.h"
#include "net_replication/net_replication.h"
#include "net_replication/player_motion.h"
#include "net_replication/shared_objects.h"
#include "net_session/net_setup.h"
#include "net_transport/net_state.h"
#include "net_session/peer_removal.h"
#include "net_records/peer_slots.h"
#include "net_core/game_session.h"
#include "net_core/peer_records.h"
#include "net_session/transport_classes.h"
#include "net_transport/transport_state.h"

#include "rex/logging.h"

using namespace tb;
using namespace tb::netplayer;

namespace {

constexpr uint32_t kPlayerClassId = 2;
constexpr uint32_t kReleaseSlotA = 12, kReleaseSlotB = 16;
// Limit on the player ids remembered for the leave notice or the tracked list. Players past the
// fourth are still torn down, but their ids are not collected.
constexpr uint32_t kCollectedIds = 4;

// The id is shifted up by one so that 0 can mean no id: network id 0 gives 1, and network id 7
// gives 8. The invalid id is compared with the value held in guest memory, not with a constant.
uint64_t unique_id(const uint8_t* base, uint32_t object) {
  const uint32_t id = uint32_t(View<NetPlayer>(base, object).network_id.get());
  return id == Load32(base, kInvalidIdWord) ? 0 : uint64_t{static_cast<uint32_t>(id + 1)};
}

// The 64-bit id goes whole into r4, the second argument register, after SetArguments has placed
// the first argument.
void call_with_u64(PPCContext& ctx, uint8_t* base, rex::GuestFunctionSlot& slot, uint32_t first, uint64_t second) {
  SetArguments(ctx, {first});
  ctx.r4.u64 = second;
  slot.Call(ctx, base);
}

// The player branch must run before the two release operations at the end, because it still reads
// the object's user, ids and owner. Objects of other classes get the release operations alone.
void teardown(PPCContext& ctx, uint8_t* base, uint32_t object) {
  if (CallVirtual(ctx, base, object, kNetRecordClassIdSlot) == kPlayerClassId) {
    const bool local = (slots::NetObjectIsLocal.Call(ctx, base, object) & 0xFF) != 0;
    const int32_t user = static_cast<int32_t>(View<NetPlayer>(base, object).user_word.get());
    // A negative user word means no local user, so the flag and the user's lists are touched only
    // for 0 and above.
    if (local && user >= 0) slots::NetUserFlagSet.Call(ctx, base, static_cast<uint32_t>(user), uint8_t{0});
    slots::RemotePlayerHitApply.Call(ctx, base, object);
    if (const uint64_t id = unique_id(base, object)) {
      // The other players are gathered first, so the list removals do not run inside the object
      // walk. The departing player is left out, as its own lists are cleared separately below.
      std::vector<uint32_t> others;
      ForEachNetObject(ctx, base, 2, kNetObjectTypePlayer, [&](uint32_t o) {
        if (o != object) others.push_back(o);
      });
      // Each remaining player's user drops the departing id from both of its lists.
      for (uint32_t o : others) {
        const uint32_t their_user = View<NetPlayer>(base, o).user_word.get();
        slots::UserListIdRemove.Call(ctx, base, their_user, id);
        call_with_u64(ctx, base, slots::UserListIdRemoveB, their_user, id);
      }
      if (local && user >= 0) slots::UserListsClear.Call(ctx, base, static_cast<uint32_t>(user));
    }
    const uint64_t user_id = View<NetPlayer>(base, object).user_id.get();
    // The game session is left only outside system link play and only for a player with a user id.
    if (NetState(base).system_link == 0 && user_id != 0)
      slots::SessionLeaveIfActive.Call(ctx, base, kGameSessionRecord, user_id);
    const uint32_t owner = View<NetRecord>(base, object).owner.get();
    // This unlinks the object from its owner's child list, so a caller walking that list must
    // fetch the next entry before the teardown.
    if (owner != 0) slots::ChildListRemove.Call(ctx, base, owner, object);
  }
  CallVirtual(ctx, base, object, kReleaseSlotA);
  CallVirtual(ctx, base, object, kReleaseSlotB);
}

// This only raises the request in the connection's slot and closes nothing itself. A negative
// index means the peer has no connection, and nothing is done.
void close_connection(uint8_t* base, PPCContext& ctx, int32_t connection) {
  if (connection < 0) return;
  const uint32_t slot = slots::ConnectionSlotAddr.Call(ctx, base, static_cast<uint32_t>(connection));
  View<ConnectionSlot>(base, slot).close_request = 1;
}

// A sender that never got a peer id (its join was refused, or never came)
// took no part in the game: nothing of it is torn down or announced, its
// record is only given back and its connection closed.
void let_go(PPCContext& ctx, uint8_t* base, uint32_t peer) {
  // Read before the record is cleared, since the close at the end still needs it.
  const int32_t connection = Peer(base, peer).connection;
  rex::GetLogger("net")->debug("TBLINK a sender that was never admitted is let go (connection {})", connection);
  slots::PeerRecordClear.Call(ctx, base, peer);
  slots::SlotRelease.Call(ctx, base, peer);
  close_connection(base, ctx, connection);
}

// With announce set, the leave notice gets the connection, the peer id and the player ids. Without
// it, the connection is asked to close and the ids are given back here. Supervision announces live
// peers and removes the others quietly.
void remove_peer(PPCContext& ctx, uint8_t* base, uint32_t peer, bool announce) {
  const uint32_t peer_id = Peer(base, peer).id_entry.key;
  if (peer_id == kPeerIdInvalid) {
    let_go(ctx, base, peer);
    return;
  }
  rex::GetLogger("net")->info("TBLINK {} is removed from the game", PeerLogName(base, peer));
  // The selector and connection are copied now because both endings use them after the record has
  // been cleared and its slot released.
  const uint8_t selector = Peer(base, peer).id_list_selector;
  const int32_t connection = Peer(base, peer).connection;
  uint32_t ids[kCollectedIds] = {};
  uint32_t collected = 0;
  {
    GuestFrame frame(ctx, sizeof(ChildListIterator));
    const uint32_t it = frame.locals();
    uint32_t object = slots::ListIterBegin.Call(ctx, base, it, peer);
    // A peer owns no more players than the table holds: a list that runs
    // on past them loops, and the walk stops.
    for (uint32_t n = 0; object != 0; ++n) {
      // The test comes before the teardown, so exactly kNetPlayerCount players are handled before
      // the walk gives up. The rest of the removal still goes on.
      if (n == kNetPlayerCount) {
        rex::GetLogger("net")->error("TBLINK the players of peer {} loop or pass {}; the rest are not torn down", peer_id,
                                     kNetPlayerCount);
        break;
      }
      // The next player and the network id are both taken before the teardown, which unlinks and
      // releases this object.
      const uint32_t next = slots::ListIterNext.Call(ctx, base, it);
      if (collected < kCollectedIds) ids[collected++] = uint32_t(View<NetPlayer>(base, object).network_id.get());
      teardown(ctx, base, object);
      object = next;
    }
  }
  // This catches objects of any type that still name the peer as owner after its child list is
  // done. They are gathered first because a teardown would disturb the walk.
  std::vector<uint32_t> owned;
  ForEachNetObject(ctx, base, 1, kNetObjectTypeAny, [&](uint32_t o) {
    if (View<NetRecord>(base, o).owner.get() == peer) owned.push_back(o);
  });
  for (uint32_t o : owned) teardown(ctx, base, o);
  slots::LobbyHandlersPeerRemoved.Call(ctx, base, peer);
  slots::TrackedObjectsForgetPeer.Call(ctx, base, peer);
  // The shared objects are the lobby's other property owners.
  for (uint32_t o = Load32(base, slots::SharedObjectListAddr.Call(ctx, base)); o != 0;) {
    // The link is read before the call, so the walk goes on even if the object leaves the list
    // while being told.
    const uint32_t next = Shared(base, o).next;
    slots::SharedObjectPeerRemoved.Call(ctx, base, o, peer);
    o = next;
  }
  // The record is cleared only after the handlers, tracked objects and shared objects have been
  // told, as they are given the peer's address.
  slots::PeerRecordClear.Call(ctx, base, peer);
  slots::SlotRelease.Call(ctx, base, peer);
  if (announce) {
    GuestFrame frame(ctx, 16);
    const uint32_t list = frame.locals();
    // The ids are copied into guest memory because the notice takes a guest address. All four
    // words are written, unused ones as 0, and the collected count tells how many are real.
    for (uint32_t i = 0; i < kCollectedIds; ++i) Store32(base, list + 4 * i, ids[i]);
    slots::PeerLeaveNotify.Call(ctx, base, static_cast<int32_t>(connection), peer_id, static_cast<int32_t>(collected),
                                list, selector);
    return;
  }
  close_connection(base, ctx, connection);
  // Only this quiet path gives the peer id back directly, with the selector saved earlier, and
  // then adds the collected player ids to the tracked list.
  if (peer_id != Load32(base, kInvalidIdWord)) slots::PeerIdRelease.Call(ctx, base, peer_id, selector);
  for (uint32_t i = 0; i < collected; ++i) slots::TrackedIdAdd.Call(ctx, base, ids[i]);
}

}  // namespace

std::string tb::PeerLogName(uint8_t* base, uint32_t peer) {
  const PeerRecord& p = Peer(base, peer);
  std::string text = "peer " + std::to_string(p.id_entry.key.get());
  // The index is checked before the connection is looked up, so a peer without a valid connection
  // is named by its id alone.
  if (ConnectionIndexValid(base, p.connection)) {
    // The address is printed from its highest byte down to its lowest.
    const uint32_t a = Connection(base, p.connection).address.address;
    text += " (" + std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
            std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255) + ")";
  }
  return text;
}

TB_GUEST_SIGNED_FUNCTION(NetPlayerUniqueId, uint32_t object) { return unique_id(base, object); }
// The per-frame upkeep also uses this for single objects marked for removal, when no peer is
// leaving.
TB_GUEST_SIGNED_FUNCTION(NetObjectTeardown, uint32_t object) { teardown(ctx, base, object); }
TB_GUEST_SIGNED_FUNCTION(PeerRemove, uint32_t arg1, uint8_t arg2) { remove_peer(ctx, base, arg1, arg2 != 0); }
