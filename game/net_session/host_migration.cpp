// Host migration: the election step every frame, the quorum check that ends
// a game too few consoles are left in, the new host's record of the peers'
// address switches and the commit that ends the session change, where the
// players are told their host has gone.
#include <vector>

#include "lobby_control/lobby_control.h"
#include "net_transport/property_sync.h"
#include "net_records/properties.h"
#include "net_records/session_record.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/session_members.h"
#include "matchmaking/session_requests.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player.h"
#include "net_transport/net_objects.h"
#include "net_replication/net_replication.h"
#include "net_replication/peer_flag_notify.h"
#include "net_records/peer_table.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_state.h"
#include "net_session/online_state.h"
#include "net_session/join_exchange.h"
#include "net_session/session_start.h"
#include "net_core/link_upkeep.h"
#include "net_core/peer_records.h"
#include "net_session/peer_removal.h"
#include "net_session/hosting.h"
#include "net_transport/system_link.h"
#include "net_transport/property_core.h"
#include "image_constants.h"
#include "render_text/render_text.h"
#include "rex/logging.h"

using namespace tb;

namespace {

// Moves a running game to a new host through a small state machine kept in host_migration of the
// net state. In states 1 and 3 HostMigrationStep looks for a peer that claims the game and accepts
// it, which leads to 5; in state 2 this console is the claimant and gathers accepts, then goes to
// 4 and calls BecomeHost. MigrationMembershipApply matches the local peers and players to the id
// lists it is given. MigrationCommit, once MigrationQuorumCheck passes, retires the old session
// record and returns the state to 0.
uint32_t mig_property_value(PPCContext& ctx, uint8_t* base, uint32_t peer, uint32_t k) {
  return CallVirtual(ctx, base, PeerProperty(peer, k), kPropertyValueSlot);
}

// A peer counts for the election when its connect step returns 0, its flag_c is set and its drop
// property reads 0. The tests short-circuit, so the property is read last, and for no peer that
// failed the first two.
bool mig_usable(PPCContext& ctx, uint8_t* base, uint32_t peer) {
  return slots::PeerConnectStep.Call(ctx, base, peer) == 0 && Peer(base, peer).flag_c != 0 &&
         mig_property_value(ctx, base, peer, kPeerDropProperty) == 0;
}

float mig_now_seconds(PPCContext& ctx, uint8_t* base) {
  // The routine leaves its result in f1, so it is read from the context straight after the call,
  // before another call can overwrite it.
  slots::NetTimeElapsedSeconds.Call(ctx, base);
  return static_cast<float>(ctx.f1.f64);
}

bool mig_timed_out(PPCContext& ctx, uint8_t* base) {
  return mig_now_seconds(ctx, base) - LoadF32(base, kPhaseStamp) > kMigrationTimeoutSeconds;
}

// Copies the walk into a vector first, because several callers remove peers inside their loop and
// must not do that while the live list itself is being walked.
std::vector<uint32_t> mig_live_peers(PPCContext& ctx, uint8_t* base, uint32_t mode) {
  std::vector<uint32_t> out;
  ForEachLivePeer(ctx, base, mode, [&](uint32_t p) { out.push_back(p); });
  return out;
}

// The two session records take turns. Any value other than record A, 0 included, gives A.
uint32_t mig_other_record(uint32_t current) { return current == kSessionRecordA ? kSessionRecordB : kSessionRecordA; }

// The game goes on under its new host, and its players are told their host
// has gone, in the words and the box the front end tells it in; the game
// itself says nothing.
constexpr uint32_t kHostLostText = 40368, kNetworkEventStyle = 1;

void mig_tell_new_host(PPCContext& ctx, uint8_t* base) {
  const uint32_t owner = slots::LobbyManagerGet.Call(ctx, base);
  const uint32_t own = slots::NetSessionObjectGet.Call(ctx, base);
  uint32_t players = 0;
  ForEachLivePeer(ctx, base, 0, [&](uint32_t) { ++players; });
  rex::GetLogger("net")->info("TBLINK the host was lost: {} hosts the game now, {} consoles go on",
                              owner != 0 && owner != own ? PeerLogName(base, owner) : std::string("this console"),
                              players);
  slots::PostTimedMessage.Call(ctx, base, kHostLostText, uint8_t{0}, kNetworkEventStyle, ImageFloat(base, kConst30B4));
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(HostMigrationStep) {
  auto& state = NetState(base);
  const uint32_t s = state.host_migration;
  // The states that wait for another console's claim. The accept is written on the claimant's
  // record, and a console in state 2 reads that same property on its own object, once per peer.
  if (s == 1 || s == 3) {
    // Every claimant is accepted; the last one in the walk stays the aux record.
    for (uint32_t x : mig_live_peers(ctx, base, 1)) {
      if (!mig_usable(ctx, base, x) || mig_property_value(ctx, base, x, kPeerHostElectProperty) == 0) continue;
      slots::LobbyAuxSet.Call(ctx, base, x);
      state.host_migration = 5;
      StoreF32(base, kPhaseStamp, mig_now_seconds(ctx, base));
      slots::PropertySetBool.Call(ctx, base, PeerProperty(x, kPeerHostAcceptProperty), static_cast<uint32_t>(1));
    }
    // The state is read again here because the loop above may have moved it to 5, in which case
    // neither branch applies and the order check is skipped.
    if (state.host_migration == 1) {
      bool waiting = false;
      for (uint32_t x : mig_live_peers(ctx, base, 1))
        if (mig_usable(ctx, base, x) && mig_property_value(ctx, base, x, kPeerMigrationProperty) == 0) waiting = true;
      // State 1 holds back the order check while a usable peer still shows a migration property of
      // 0, but no longer than the timeout, so one silent console cannot stall the election. State
      // 3 runs the check without this wait.
      if (waiting && !mig_timed_out(ctx, base)) return;
      TB_CALL(PeerOrderCheck);
    } else if (state.host_migration == 3) {
      TB_CALL(PeerOrderCheck);
    }
    return;
  }
  if (s != 2) return;
  const uint32_t own = slots::NetSessionObjectGet.Call(ctx, base);
  const uint32_t accept = PeerProperty(own, kPeerHostAcceptProperty);
  auto accepted = [&](uint32_t x) { return CallVirtual(ctx, base, accept, kPropertyValueForPeerSlot, {x}) != 0; };
  // Unusable peers do not hold up the claimant. With A accepted, B usable but silent and C's
  // flag_c at 0, the wait is for B alone; after the timeout the loop below removes both B and C.
  bool waiting = false;
  for (uint32_t x : mig_live_peers(ctx, base, 1))
    if (mig_usable(ctx, base, x) && !accepted(x)) waiting = true;
  if (waiting && !mig_timed_out(ctx, base)) return;
  // Leaving state 2 before the removals keeps the next step from gathering accepts and becoming
  // host a second time.
  state.host_migration = 4;
  for (uint32_t x : mig_live_peers(ctx, base, 1))
    if (!accepted(x) || Peer(base, x).flag_c == 0 || mig_property_value(ctx, base, x, kPeerDropProperty) != 0 ||
        slots::PeerConnectStep.Call(ctx, base, x) != 0)
      slots::PeerRemove.Call(ctx, base, x, uint8_t{0});
  TB_CALL(BecomeHost);
}

TB_GUEST_SIGNED_FUNCTION(MigrationQuorumCheck) {
  // Mode 0 takes in this console's own record too, so a count of 1 means that it is alone.
  int32_t count = 0;
  for (uint32_t x : mig_live_peers(ctx, base, 0))
    if (mig_usable(ctx, base, x)) ++count;
  auto& state = NetState(base);
  // More than half lost ends the game, and so does fewer than two left: a
  // console whose only peer was the lost host keeps no game of one.
  if (count < 2 || count * 2 < static_cast<int32_t>(static_cast<uint32_t>(state.migration_peers))) {
    // With migration_peers at 5, two usable consoles give 4 < 5 and end the game as a failed
    // change, while three give 6 and go on. Exactly half is enough: 2 of 4 passes. A count below 2
    // is reported as the host being gone whatever the earlier number was.
    slots::NetEventFlagSet.Call(ctx, base, count < 2 ? kFlagHostGone : kFlagSessionChangeFailed);
    TB_CALL(NetSessionReset);
    return 0;
  }
  return 1;
}

TB_GUEST_SIGNED_FUNCTION(AddressSwitchAckApply, int32_t connection) {
  if (connection < 0) return;
  const uint32_t peer = slots::SlotPeerGet.Call(ctx, base, static_cast<uint32_t>(connection));
  // Only a peer whose switch was sent moves on to switched, so an acknowledgement that comes early
  // or twice changes nothing.
  if (peer != 0 && Peer(base, peer).hand_over_state == kHandOverSwitchSent) Peer(base, peer).hand_over_state = kHandOverSwitched;
}

TB_GUEST_SIGNED_FUNCTION(MigrationCommit) {
  // A failed check has already raised the event and reset the session, so nothing below may run on
  // that state.
  if (slots::MigrationQuorumCheck.Call(ctx, base) == 0) return;
  auto& state = NetState(base);
  const uint32_t current = Load32(base, kCurrentSessionRecordPtr);
  // BecomeHost moves the current pointer to the second record when the first is in use, so after
  // it current is the new session and other the one being left. The old one is closed before the
  // new one is opened, and is given up only after connect no longer points at it.
  const uint32_t other = mig_other_record(current);
  if (SessionAt(base, other).state != kSessionNone) slots::SessionSetOpen.Call(ctx, base, other, uint8_t{0});
  slots::SessionSetOpen.Call(ctx, base, current, uint8_t{1});
  state.connect = current;
  if (SessionAt(base, other).state != kSessionNone) slots::SessionDeleteRequest.Call(ctx, base, other);
  state.online_phase = 0;
  state.host_migration = 0;
  slots::LobbyAuxSet.Call(ctx, base, 0u);
  const uint32_t own = slots::NetSessionObjectGet.Call(ctx, base);
  // State 1 takes a nonzero value here as a peer being ready. Left set, it would end that wait at
  // once in the next migration.
  if (own != 0) slots::PropertySetUInt8.Call(ctx, base, PeerProperty(own, kPeerMigrationProperty), 0u);
  slots::LobbyHandlersPendingSet.Call(ctx, base);
  mig_tell_new_host(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(MigrationMembershipApply, uint32_t peer_count, uint32_t peer_ids, uint32_t object_count,
                         uint32_t object_ids) {
  // The counts are capped before the lists are read, so at most kMembershipListMax words are
  // loaded from either one.
  const uint32_t peers = peer_count < kMembershipListMax ? peer_count : kMembershipListMax;
  const uint32_t objects = object_count < kMembershipListMax ? object_count : kMembershipListMax;
  auto listed = [&](uint32_t list, uint32_t n, uint32_t id) {
    for (uint32_t i = 0; i < n; ++i)
      if (Load32(base, list + 4 * i) == id) return true;
    return false;
  };
  // A mismatch means this console cannot take up the listed game: its own peer or player is not
  // listed, or a listed id has no record here. With ids 3 and 7 listed and live peers 3 and 5,
  // peer 3 is flagged, 5 is removed if it is not local, and the missing 7 sets the mismatch.
  bool mismatch = false;
  for (uint32_t x : mig_live_peers(ctx, base, 0)) {
    if (listed(peer_ids, peers, Peer(base, x).id_entry.key)) {
      slots::PeerFlagSet.Call(ctx, base, x, uint8_t{1});
      slots::PeerFlagSetAndNotify.Call(ctx, base, x, uint8_t{1});
    } else if (Peer(base, x).local != 0) {
      mismatch = true;
    } else {
      slots::PeerRemove.Call(ctx, base, x, uint8_t{0});
    }
  }
  for (uint32_t i = 0; i < peers && !mismatch; ++i)
    if (slots::PeerFindById.Call(ctx, base, Load32(base, peer_ids + 4 * i)) == 0) mismatch = true;
  // The players are collected before the loop below, which may tear some of them down.
  std::vector<uint32_t> players;
  ForEachNetObject(ctx, base, 0, kNetObjectTypePlayer, [&](uint32_t o) { players.push_back(o); });
  for (uint32_t o : players) {
    if (listed(object_ids, objects, Load32(base, o + netplayer::kHandleIndex)))
      CallVirtual(ctx, base, o, kNetObjectConfirmSlot, {1});
    else if (slots::NetObjectIsLocal.Call(ctx, base, o) != 0)
      mismatch = true;
    else
      slots::NetObjectTeardown.Call(ctx, base, o);
  }
  for (uint32_t i = 0; i < objects && !mismatch; ++i)
    if (slots::NetObjectMapFind.Call(ctx, base, Load32(base, object_ids + 4 * i)) == 0) mismatch = true;
  if (mismatch) {
    // The event and the pending mark come after both passes, so removals and confirmations already
    // made are not taken back.
    NetState(base).pending = 1;
    slots::NetEventFlagSet.Call(ctx, base, kFlagSessionChangeFailed);
  }
}
